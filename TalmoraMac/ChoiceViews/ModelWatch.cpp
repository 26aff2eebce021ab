#include "ChoiceViews/ModelWatch.h"

#include "Model/MacModel.h"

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

void watchModel(MacModel &model, QObject *receiver, const std::function<void()> &refresh)
{
    auto *coalesced = new CoalescedRefresh(receiver, refresh);
    const auto request = [coalesced] { coalesced->request(); };
    QObject::connect(&model, &MacModel::changed, coalesced, request);
    for (void (MacModel::*signal)() :
         {&MacModel::styleIDChanged, &MacModel::shapeIDChanged, &MacModel::casingChanged,
          &MacModel::punctuationChanged, &MacModel::targetLanguageChanged,
          &MacModel::spokenLanguageChanged, &MacModel::processingModeChanged,
          &MacModel::polishChanged, &MacModel::busyChanged, &MacModel::captureStateChanged,
          &MacModel::cloudSpeechChanged, &MacModel::sessionChanged, &MacModel::consentChanged,
          &MacModel::deletingChanged, &MacModel::undoDraftChanged,
          &MacModel::showingTransformChanged, &MacModel::hintDismissedChanged,
          &MacModel::automaticInsertionChanged})
        QObject::connect(&model, signal, coalesced, request);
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
