/*
 * Decides when a dictation command may take the place of one still pending, using only the
 * arguments passed in. canReplace() builds on the two tests before it.
 */
#include "Shared/CommandSlot.h"

#include "Shared/TalmoraConstants.h"

namespace talmora::CommandSlot {

bool isStopLike(DictationCommand::Kind kind)
{
    return kind == DictationCommand::Kind::stop || kind == DictationCommand::Kind::cancel;
}

bool isFresh(const DictationCommand &command, const QDateTime &now)
{
    // A future issue date gives a negative age, which passes the limit.
    const double age = double(command.issuedAt.msecsTo(now)) / 1000.0;
    return age <= TalmoraConstants::commandFreshness.count();
}

bool canReplace(const std::optional<DictationCommand> &pending, const DictationCommand &command,
                const QDateTime &now, bool force)
{
    // The order matters: pending must be known to hold a command before isFresh() reads it.
    if (force || !pending || !isFresh(*pending, now))
        return true;
    if (pending->kind == DictationCommand::Kind::start ||
        pending->kind == DictationCommand::Kind::replyScreenshot)
        return true;
    return isStopLike(command.kind);
}

bool isAcknowledged(const QString &commandID, const std::optional<QString> &acknowledgedID)
{
    // With nothing acknowledged yet, the comparison is false for any ID, even an empty one.
    return acknowledgedID == commandID;
}

} // namespace talmora::CommandSlot
