#include "ChoiceViews/ModelWatch.h"

#include "Model/MacModel.h"

#include <QMenu>

#include <memory>

namespace talmora {

void watchModel(MacModel &model, QObject *receiver, const std::function<void()> &refresh)
{
    // Sent before the change is made: the views look once it is done.
    QObject::connect(&model, &MacModel::changed, receiver, refresh, Qt::QueuedConnection);
    for (void (MacModel::*signal)() :
         {&MacModel::styleIDChanged, &MacModel::shapeIDChanged, &MacModel::casingChanged,
          &MacModel::punctuationChanged, &MacModel::targetLanguageChanged,
          &MacModel::spokenLanguageChanged, &MacModel::processingModeChanged,
          &MacModel::polishChanged, &MacModel::busyChanged, &MacModel::captureStateChanged,
          &MacModel::cloudSpeechChanged, &MacModel::sessionChanged, &MacModel::consentChanged,
          &MacModel::deletingChanged, &MacModel::undoDraftChanged,
          &MacModel::showingTransformChanged, &MacModel::recoveryChanged,
          &MacModel::hintDismissedChanged, &MacModel::automaticInsertionChanged})
        QObject::connect(&model, signal, receiver, refresh);
}

void watchDraftEmptiness(MacModel &model, QObject *receiver, const std::function<void()> &refresh)
{
    auto wasEmpty = std::make_shared<bool>(model.draft().isEmpty());
    QObject::connect(&model, &MacModel::draftChanged, receiver, [&model, wasEmpty, refresh] {
        const bool empty = model.draft().isEmpty();
        if (empty == *wasEmpty)
            return;
        *wasEmpty = empty;
        refresh();
    });
}

void clearMenu(QMenu &menu)
{
    menu.clear();
    qDeleteAll(menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
}

} // namespace talmora
