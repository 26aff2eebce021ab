#pragma once

#include <QSet>
#include <QString>

// Finishes a text on the local route with code only: sentence capitals, a standalone "i",
// and the trailing full stop of minimal punctuation.
namespace talmora::LocalDraft {

// Abbreviations that do not end a sentence, lower-cased, each with its final ".".
const QSet<QString> &abbreviations();

// Capitals at the start, after a line feed, and after a sentence mark that is not part of an
// abbreviation; a lone lower-case "i" becomes "I". Capitals already there are never lowered.
QString sentenceCase(const QString &text);

} // namespace talmora::LocalDraft
