#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace talmora {

// The meeting session as the pill sees it: its phase and problem, which the pill mirrors, and
// the start, stop and cancel its meeting cards offer. The meeting session implements it and
// notifies every change of its published values.
class PillMeeting : public QObject
{
    Q_OBJECT

public:
    enum class Phase
    {
        idle,
        starting,
        recording,
        writing
    };
    Q_ENUM(Phase)

    using QObject::QObject;

    virtual Phase phase() const = 0;
    // What needs the user's attention; none when nothing does.
    virtual std::optional<QString> problem() const = 0;
    // The pill's "Dismiss" sets none.
    virtual void setProblem(const std::optional<QString> &problem) = 0;
    // When the current recording began.
    virtual std::optional<QDateTime> since() const = 0;
    // Sound from this computer's own output has been heard in the meeting.
    virtual bool hearsSystemAudio() const = 0;

    // Starts a meeting when idle; when it cannot, the phase stays idle and the problem says why.
    virtual void start() = 0;
    virtual void stop(const std::optional<QString> &reason) = 0;
    virtual void cancel() = 0;

Q_SIGNALS:
    void phaseChanged();
    void problemChanged();
    void sinceChanged();
    void hearsSystemAudioChanged();
};

} // namespace talmora
