#include "ChoiceViews/ModelWatch.h"

#include "Model/AppModel.h"

#include <QMenu>

#include <memory>

namespace talmora {

namespace {

// One refresh on the next turn of the event loop for any number of changes before it. The model
// publishes a change while the operation that made it goes on (a dictation's text may be on its
// way into another application), so the views' work waits until the model is done, and a burst
// of changes costs one look. `changed` is sent before its change is made, which this also covers.
class CoalescedRefresh : public QObject
{
public:
    CoalescedRefresh(QObject *receiver, std::function<void()> refresh)
        : QObject(receiver), m_refresh(std::move(refresh))
    {
    }

    void request()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                m_refresh();
            },
            Qt::QueuedConnection);
    }

private:
    std::function<void()> m_refresh;
    bool m_pending = false;
};

} // namespace

void watchModel(AppModel &model, QObject *receiver, const std::function<void()> &refresh)
{
    auto *coalesced = new CoalescedRefresh(receiver, refresh);
    const auto request = [coalesced] { coalesced->request(); };
    QObject::connect(&model, &AppModel::changed, coalesced, request);
    for (void (AppModel::*signal)() :
         {&AppModel::styleIDChanged, &AppModel::shapeIDChanged, &AppModel::casingChanged,
          &AppModel::punctuationChanged, &AppModel::targetLanguageChanged,
          &AppModel::spokenLanguageChanged, &AppModel::processingModeChanged,
          &AppModel::polishChanged, &AppModel::busyChanged, &AppModel::captureStateChanged,
          &AppModel::cloudSpeechChanged, &AppModel::sessionChanged, &AppModel::consentChanged,
          &AppModel::deletingChanged, &AppModel::undoDraftChanged,
          &AppModel::showingTransformChanged, &AppModel::hintDismissedChanged,
          &AppModel::automaticInsertionChanged})
        QObject::connect(&model, signal, coalesced, request);
}

void watchDraftEmptiness(AppModel &model, QObject *receiver, const std::function<void()> &refresh)
{
    auto wasEmpty = std::make_shared<bool>(model.draft().isEmpty());
    QObject::connect(&model, &AppModel::draftChanged, receiver, [&model, wasEmpty, refresh] {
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
