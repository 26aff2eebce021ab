#pragma once

#include <QString>

#include <optional>

namespace talmora {

// The text a recognition ended with, and whether the engine confirmed it as final.
struct TranscriptFinish
{
    QString text;
    bool complete = false;

    friend bool operator==(const TranscriptFinish &, const TranscriptFinish &) = default;
};

namespace TranscriptRecovery {

// What survives the end of a recognition: a confirmed text as it is; an unconfirmed one only
// when it holds words and the caller is not strict. Nothing means the caller fails with
// TranscriptionTimeoutError.
std::optional<TranscriptFinish> finish(const QString &text, bool complete, bool strict);

} // namespace TranscriptRecovery

} // namespace talmora
