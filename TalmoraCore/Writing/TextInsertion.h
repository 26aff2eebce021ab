#pragma once

#include <QString>

#include <optional>

// How a finished text joins the text already around the cursor.
namespace talmora::TextInsertion {

// True when text inserted after before starts a sentence: at the very start, after a line
// break, or after ".", "?" or "!" (spaces and tabs in between do not count).
bool startsSentence(const std::optional<QString> &before);

// The trimmed text with the space or line feed it needs in front and the space it needs
// behind; empty when the text is blank.
QString join(const QString &text, const std::optional<QString> &before,
             const std::optional<QString> &after, bool newLine);

// The text as it goes in after before with no other change than the space it needs in front
// by join()'s rule; unchanged when it is empty or starts with a space or a line break.
QString withSpaceBefore(const QString &text, const std::optional<QString> &before);

// All capitals with allCaps; otherwise a capital first character when either of the other two
// asks for it.
QString capitalized(const QString &text, bool allCaps, bool sentenceStart, bool capitalizeFirst);

// True when text ends with a space that follows a letter, a number or a closing mark.
bool endsWithWordAndSpace(const std::optional<QString> &text);

} // namespace talmora::TextInsertion
