#include "ChoiceViews/ModelWatch.h"

#include "Model/MacModel.h"

#include <QMenu>

namespace talmora {

void watchModel(MacModel &model, QObject *receiver, const std::function<void()> &refresh)
{
    for (void (MacModel::*signal)() : {&MacModel::changed,
                                       &MacModel::styleIDChanged,
                                       &MacModel::shapeIDChanged,
                                       &MacModel::casingChanged,
                                       &MacModel::punctuationChanged,
                                       &MacModel::targetLanguageChanged,
                                       &MacModel::spokenLanguageChanged,
                                       &MacModel::processingModeChanged,
                                       &MacModel::polishChanged,
                                       &MacModel::busyChanged,
                                       &MacModel::captureStateChanged,
                                       &MacModel::cloudSpeechChanged,
                                       &MacModel::sessionChanged,
                                       &MacModel::consentChanged,
                                       &MacModel::deletingChanged,
                                       &MacModel::draftChanged,
                                       &MacModel::undoDraftChanged,
                                       &MacModel::showingTransformChanged,
                                       &MacModel::recoveryChanged,
                                       &MacModel::hintDismissedChanged,
                                       &MacModel::automaticInsertionChanged})
        QObject::connect(&model, signal, receiver, refresh);
}

void clearMenu(QMenu &menu)
{
    menu.clear();
    qDeleteAll(menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
}

} // namespace talmora
