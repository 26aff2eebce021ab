#pragma once

#include "Desktop/InsertionDestination.h"
#include "Pill/PillMeeting.h"

#include <optional>

namespace talmora::test {

// The receipt of a confirmed insertion; the pill only asks whether there is one.
class FakeReceipt : public InsertionReceipt
{
public:
    std::shared_ptr<InsertionDestination> liveTarget() const override { return nullptr; }
    QCoro::Task<std::expected<void, InsertError>> undo() override { co_return {}; }
};

// A meeting whose phase and problem the test sets; each change notifies like the session's.
class FakePillMeeting : public PillMeeting
{
public:
    Phase phase() const override { return m_phase; }
    std::optional<QString> problem() const override { return m_problem; }
    void setProblem(const std::optional<QString> &problem) override
    {
        m_problem = problem;
        Q_EMIT problemChanged();
    }
    std::optional<QDateTime> since() const override { return m_since; }
    bool hearsSystemAudio() const override { return false; }
    void start() override { ++starts; }
    void stop(const std::optional<QString> &) override { ++stops; }
    void cancel() override { ++cancels; }

    void setPhase(Phase phase)
    {
        m_phase = phase;
        m_since = phase == Phase::recording ? std::optional(QDateTime::currentDateTimeUtc())
                                            : std::nullopt;
        Q_EMIT phaseChanged();
        Q_EMIT sinceChanged();
    }

    int starts = 0;
    int stops = 0;
    int cancels = 0;

private:
    Phase m_phase = Phase::idle;
    std::optional<QString> m_problem;
    std::optional<QDateTime> m_since;
};

} // namespace talmora::test
