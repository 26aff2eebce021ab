#pragma once

#include "Pill/PillMeeting.h"

namespace talmora {

class MeetingSession;

// The meeting session as the pill reads and drives it; passes on every change of the values
// the pill mirrors.
class SessionPillMeeting final : public PillMeeting
{
    Q_OBJECT

public:
    explicit SessionPillMeeting(MeetingSession &session, QObject *parent = nullptr);

    Phase phase() const override;
    std::optional<QString> problem() const override;
    void setProblem(const std::optional<QString> &problem) override;
    std::optional<QDateTime> since() const override;
    bool hearsSystemAudio() const override;

    void start() override;
    void stop(const std::optional<QString> &reason) override;
    void cancel() override;

private:
    MeetingSession &m_session;
};

} // namespace talmora
