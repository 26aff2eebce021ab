/*
 * Lets a test drive the operation pipeline, the meeting and the gesture's clock by hand. The test
 * sets public fields before a call and reads them after it, and several calls are recorded as text
 * or counted. Control also runs outwards: a phase change calls into the model, and moving the
 * clock runs the waiting callbacks, both inside the test's own call. The model is a bare pointer,
 * so it must stay alive while phases change.
 */
#pragma once

#include "Desktop/DictationGesture.h"
#include "Meeting/AppModelMeeting.h"
#include "Model/AppModel.h"
#include "Shell/AppOperations.h"
#include "support/Gate.h"

#include <QStringList>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace talmora::test {

// The operation pipeline as the shell sees it: the phase, id and kind the test sets, the calls
// it receives. A start that the test allows begins a new operation, as the controller would;
// every phase change reaches the model, whose capture state the shell follows.
class FakeAppOperations final : public AppOperations
{
public:
    Operations::Phase phase() const override { return m_phase; }
    std::optional<QUuid> id() const override { return m_id; }
    std::optional<OperationKind> kind() const override { return m_kind; }
    std::optional<QString> resultText() const override { return result; }

    void stopListening() override { calls.append(QStringLiteral("stopListening")); }
    void cancel() override
    {
        // Only the phase goes back to rest; the id and kind of the cancelled operation stay
        // readable.
        calls.append(QStringLiteral("cancel"));
        setPhase(Operations::Phase::atRest);
    }
    void toggleDictation() override { calls.append(QStringLiteral("toggleDictation")); }
    void startDictation(bool command) override
    {
        calls.append(command ? QStringLiteral("startCommand") : QStringLiteral("startDictation"));
        // The call is recorded even when nothing starts. In a phase other than atRest, a second
        // start leaves the current id and kind alone.
        if (startsOperations && m_phase == Operations::Phase::atRest)
            begin(command ? OperationKind::command : OperationKind::dictation,
                  Operations::Phase::preparing);
    }
    void insertAgain() override { calls.append(QStringLiteral("insertAgain")); }
    void transformSelection(bool palette) override
    {
        calls.append(palette ? QStringLiteral("transformInPalette")
                             : QStringLiteral("transformInQuickPanel"));
    }
    void closeTransform() override { calls.append(QStringLiteral("closeTransform")); }

    void begin(OperationKind kind, Operations::Phase phase)
    {
        // Id and kind are set before the phase, because setPhase calls the model, which can then
        // already read the new operation's values.
        m_id = QUuid::createUuid();
        m_kind = kind;
        setPhase(phase);
    }
    void setPhase(Operations::Phase phase)
    {
        m_phase = phase;
        if (model)
            model->operationStateChanged(phase);
    }

    AppModel *model = nullptr;
    bool startsOperations = true;
    std::optional<QString> result;
    QStringList calls;

private:
    Operations::Phase m_phase = Operations::Phase::atRest;
    std::optional<QUuid> m_id;
    std::optional<OperationKind> m_kind;
};

// A meeting with or without unsaved work; its exit save waits until the test releases it.
class FakeMeeting final : public AppModelMeeting
{
public:
    void close() override { ++closes; }
    void discard() override {}
    void reloadForAccount() override {}
    void sharingChanged() override {}
    bool hasUnsavedWork() const override { return unsavedWork; }
    QCoro::Task<bool> saveForExit() override
    {
        ++saves;
        // saveSucceeds is read only after the wait, so a test can still change the outcome
        // meanwhile. A failed save leaves unsavedWork as it was.
        co_await qCoro(&release, &Gate::opened);
        if (saveSucceeds)
            unsavedWork = false;
        co_return saveSucceeds;
    }
    std::optional<QString> problem() const override { return problemText; }

    // Lets a waiting save finish.
    void finishSave() { release.open(); }

    bool unsavedWork = false;
    bool saveSucceeds = true;
    std::optional<QString> problemText;
    int saves = 0;
    int closes = 0;
    Gate release;
};

// The gesture's clock, moved by hand.
class ManualClock final : public DictationGesture::Clock
{
public:
    double uptime() const override { return now; }
    std::unique_ptr<Task> start(double delay, std::function<void()> wake) override
    {
        auto alive = std::make_shared<bool>(true);
        m_pending.push_back({now + delay, std::move(wake), alive});
        return std::make_unique<Handle>(alive);
    }
    void advance(double seconds)
    {
        const double until = now + seconds;
        for (;;) {
            // Repeated on each pass, since the callback just run may have dropped the handle of
            // another entry.
            std::erase_if(m_pending, [](const Pending &pending) { return !*pending.alive; });
            const auto due = std::ranges::min_element(m_pending, {}, &Pending::at);
            if (due == m_pending.end() || due->at > until)
                break;
            // Copied and erased before the call: wake may call start, which can reallocate
            // m_pending and leave due dangling.
            const Pending pending = *due;
            m_pending.erase(due);
            // A timer started inside the callback counts from the due time. In advance(1) from
            // 1000, a callback at 1000.3 that starts one of 0.5 sees it run at 1000.8, in the same
            // advance.
            now = pending.at;
            pending.wake();
        }
        now = until;
    }

    double now = 1000;

private:
    struct Pending
    {
        double at;
        std::function<void()> wake;
        std::shared_ptr<bool> alive;
    };
    struct Handle final : Task
    {
        explicit Handle(std::shared_ptr<bool> alive) : alive(std::move(alive)) {}
        // Dropping the handle cancels the wait; the entry itself stays queued until advance next
        // sweeps. The shared flag lets handle and entry go in either order.
        ~Handle() override { *alive = false; }
        std::shared_ptr<bool> alive;
    };
    std::vector<Pending> m_pending;
};

} // namespace talmora::test
