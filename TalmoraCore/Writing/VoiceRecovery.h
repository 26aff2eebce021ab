#pragma once

#include "Shared/EngineState.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include <expected>
#include <optional>
#include <variant>

namespace talmora {

// A rewrite or a recovery that left nothing but whitespace.
struct EmptyDraftError
{
    friend bool operator==(const EmptyDraftError &, const EmptyDraftError &) = default;
};
QString message(const EmptyDraftError &error);

// A recognition that yielded no usable final text.
struct TranscriptionTimeoutError
{
    friend bool operator==(const TranscriptionTimeoutError &,
                           const TranscriptionTimeoutError &) = default;
};
QString message(const TranscriptionTimeoutError &error);

// What text survives the end of a recognition or an empty rewrite, and the messages for it.
namespace VoiceRecovery {

inline constexpr QLatin1StringView microphoneDropped{"microphone dropped. try again."};
inline constexpr QLatin1StringView noSpeech{"no speech detected."};
inline constexpr QLatin1StringView unfinished{
    "transcription didn't finish. recovered words are saved and were not rewritten."};

// The text trimmed of whitespace and line breaks, or EmptyDraftError when nothing is left.
std::expected<QString, EmptyDraftError> nonEmpty(const QString &text);

// An error the engine published for this command at or before cutOff, turned back into idle:
// only the session's expiry and the time of the state are kept. Any other state is returned
// as it is.
EngineState clearingStaleError(const EngineState &state, const QDateTime &cutOff,
                               const std::optional<QString> &commandId);

// The user-facing description of an error, or of whichever error a variant holds.
template <typename Error> QString describe(const Error &error)
{
    return message(error);
}

template <typename... Errors> QString describe(const std::variant<Errors...> &error)
{
    return std::visit([](const auto &held) { return describe(held); }, error);
}

} // namespace VoiceRecovery

} // namespace talmora
