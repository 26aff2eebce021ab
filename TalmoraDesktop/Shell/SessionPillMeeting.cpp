/*
 * Presents a meeting session through the pill's own interface. Reads and commands go down to the
 * session, and the session's change signals come up as the pill's signals of the same name. No
 * value is cached, so a slot that reads back after a signal gets the session's current value. The
 * session is held by reference and must outlive the reads and commands made here.
 */
#include "Shell/SessionPillMeeting.h"

#include "Meeting/MeetingSession.h"

namespace talmora {

SessionPillMeeting::SessionPillMeeting(MeetingSession &session, QObject *parent)
    : PillMeeting(parent), m_session(session)
{
    connect(&session, &MeetingSession::phaseChanged, this, &PillMeeting::phaseChanged);
    connect(&session, &MeetingSession::problemChanged, this, &PillMeeting::problemChanged);
    connect(&session, &MeetingSession::sinceChanged, this, &PillMeeting::sinceChanged);
    connect(&session, &MeetingSession::hearsSystemAudioChanged, this,
            &PillMeeting::hearsSystemAudioChanged);
}

PillMeeting::Phase SessionPillMeeting::phase() const
{
    // There is no default case, so a compiler that checks enum switches can point out a phase
    // added to the session but not mapped here. The return after the switch answers for a value
    // outside the enum.
    switch (m_session.phase()) {
    case MeetingSession::Phase::idle:
        return Phase::idle;
    case MeetingSession::Phase::starting:
        return Phase::starting;
    case MeetingSession::Phase::recording:
        return Phase::recording;
    case MeetingSession::Phase::writing:
        return Phase::writing;
    }
    return Phase::idle;
}

std::optional<QString> SessionPillMeeting::problem() const
{
    return m_session.problem();
}

void SessionPillMeeting::setProblem(const std::optional<QString> &problem)
{
    m_session.setProblem(problem);
}

std::optional<QDateTime> SessionPillMeeting::since() const
{
    return m_session.since();
}

bool SessionPillMeeting::hearsSystemAudio() const
{
    return m_session.hearsSystemAudio();
}

void SessionPillMeeting::start()
{
    m_session.start();
}

void SessionPillMeeting::stop(const std::optional<QString> &reason)
{
    m_session.stop(reason);
}

void SessionPillMeeting::cancel()
{
    m_session.cancel();
}

} // namespace talmora
