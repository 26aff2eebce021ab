/*
 * Supplies the wording for two recovery errors, rejects text that is blank after trimming, and
 * resets an outdated engine error to idle.
 */
#include "Writing/VoiceRecovery.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString message(const EmptyDraftError &)
{
    return u"nothing came back. try again."_s;
}

QString message(const TranscriptionTimeoutError &)
{
    return u"speech recognition timed out. try again."_s;
}

namespace VoiceRecovery {

std::expected<QString, EmptyDraftError> nonEmpty(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(EmptyDraftError{});
    return trimmed;
}

EngineState clearingStaleError(const EngineState &state, const QDateTime &cutOff,
                               const std::optional<QString> &commandId)
{
    // An error updated exactly at cutOff still counts as stale. The command must match as well, so
    // a commandId of nullopt does not clear an error that belongs to some command.
    const bool isStale = state.phase == EnginePhase::error && state.updatedAt <= cutOff &&
                         state.activeCommandID == commandId;
    if (!isStale)
        return state;
    return EngineState(EnginePhase::idle, std::nullopt, state.sessionExpiresAt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, state.updatedAt);
}

} // namespace VoiceRecovery

} // namespace talmora
