/*
 * Completeness is tested first, so a confirmed text is returned even when it is blank or the
 * caller is strict.
 */
#include "Writing/TranscriptRecovery.h"

namespace talmora::TranscriptRecovery {

std::optional<TranscriptFinish> finish(const QString &text, bool complete, bool strict)
{
    if (complete)
        return TranscriptFinish{text, true};
    if (strict || text.trimmed().isEmpty())
        return std::nullopt;
    return TranscriptFinish{text, false};
}

} // namespace talmora::TranscriptRecovery
