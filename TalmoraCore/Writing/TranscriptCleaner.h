#pragma once

#include "Writing/VerbatimLiterals.h"

#include <QString>

namespace talmora {

// Tidies a dictated transcript: runs of spaces, hesitation words, stuttered words and phrases,
// doubled punctuation and stray spaces around punctuation. Literals are protected throughout.
class TranscriptCleaner
{
public:
    TranscriptCleaner() = delete;

    // Exactly VerbatimLiterals::cleanProtected.
    static QString clean(const QString &text);

private:
    friend QString VerbatimLiterals::cleanProtected(const QString &text);

    // The six passes in order, on text whose literals are already protected.
    static QString cleanPasses(const QString &text);
};

} // namespace talmora
