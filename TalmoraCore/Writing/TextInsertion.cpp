/*
 * Works out the spacing and capitals of a text from the characters on either side of the cursor.
 * join() trims the text and then asks three helpers about a line feed, a space in front and a
 * space behind; withSpaceBefore() reuses the middle one and leaves the rest of the text alone. A
 * missing neighbour text is treated like an empty one. No state is kept, so the functions can be
 * called in any order.
 */
#include "Writing/TextInsertion.h"

#include "Vocabulary/TextCharacters.h"

namespace talmora::TextInsertion {

namespace {

bool isOneOf(QStringView character, std::u16string_view set)
{
    // A character of several code units, such as a quote with a combining mark, matches no set.
    return character.size() == 1 && set.find(character.front().unicode()) != set.npos;
}

constexpr std::u16string_view sentenceEnds = u".?!";
// The slash keeps "and/" and "or" together as "and/or".
constexpr std::u16string_view openersWithoutSpaceAfter = u"([{\"'\u201C\u2018/";
constexpr std::u16string_view openersWithSpaceBefore = u"\"'\u201C\u2018(";
constexpr std::u16string_view closers = u")]}\"'\u201D\u2019";

bool isLineBreak(QStringView character)
{
    return characters::isLineBreak(characters::firstScalar(character));
}

bool isWhitespace(QStringView character)
{
    return characters::isWhitespace(characters::firstScalar(character));
}

// Line breaks stay, unlike with trimmed(), because startsSentence() must still see them. The
// result is a view into the given text and must not outlive it.
QStringView withoutSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.sliced(start, end - start);
}

bool needsLineFeedBefore(const std::optional<QString> &before, bool newLine)
{
    if (!newLine || !before)
        return false;
    const QStringView last = characters::last(*before);
    return !last.isEmpty() && !isLineBreak(last);
}

bool needsSpaceBefore(QStringView text, const std::optional<QString> &before)
{
    if (!before || before->isEmpty())
        return false;
    const QStringView last = characters::last(*before);
    if (isWhitespace(last) || isLineBreak(last) || isOneOf(last, openersWithoutSpaceAfter))
        return false;
    const QStringView first = characters::first(text);
    // Punctuation attaches to the word before it, so ", then" after "Hi" gets no space, but an
    // opening mark does: "(see" after "Hi" becomes " (see".
    return !characters::isPunctuation(characters::firstScalar(first)) ||
           isOneOf(first, openersWithSpaceBefore);
}

bool needsSpaceAfter(QStringView text, const std::optional<QString> &after)
{
    if (isLineBreak(characters::last(text)))
        return false;
    // With nothing behind the cursor a space is still added, so that the next word can follow
    // directly.
    if (!after || after->isEmpty())
        return true;
    const QStringView first = characters::first(*after);
    return !isWhitespace(first) && !isLineBreak(first) &&
           !characters::isPunctuation(characters::firstScalar(first));
}

} // namespace

bool startsSentence(const std::optional<QString> &before)
{
    if (!before)
        return true;
    const QStringView trimmed = withoutSpacesAndTabs(*before);
    if (trimmed.isEmpty())
        return true;
    // Only the very last character counts: "Done. " starts a sentence, but "(Done.)" does not, as
    // it ends in a bracket.
    const QStringView last = characters::last(trimmed);
    return isLineBreak(last) || isOneOf(last, sentenceEnds);
}

QString join(const QString &text, const std::optional<QString> &before,
             const std::optional<QString> &after, bool newLine)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    QString joined;
    // A line feed replaces the space, never joins it. When newLine is set but the text before is
    // empty or already ends in a break, neither is added.
    if (needsLineFeedBefore(before, newLine))
        joined += u'\n';
    else if (needsSpaceBefore(trimmed, before))
        joined += u' ';
    joined += trimmed;
    if (needsSpaceAfter(trimmed, after))
        joined += u' ';
    return joined;
}

QString withSpaceBefore(const QString &text, const std::optional<QString> &before)
{
    if (text.isEmpty())
        return text;
    const QStringView first = characters::first(text);
    if (isWhitespace(first) || isLineBreak(first) || !needsSpaceBefore(text, before))
        return text;
    return u' ' + text;
}

QString capitalized(const QString &text, bool allCaps, bool sentenceStart, bool capitalizeFirst)
{
    if (allCaps)
        return text.toUpper();
    if (!sentenceStart && !capitalizeFirst)
        return text;
    const QStringView first = characters::first(text);
    // The capital can be longer than the original, as "ß" becomes "SS", so the rest is cut by the
    // original's size.
    return first.toString().toUpper() + text.sliced(first.size());
}

bool endsWithWordAndSpace(const std::optional<QString> &text)
{
    if (!text || !text->endsWith(u' '))
        return false;
    // Only one space is taken off, so "word " passes while a second trailing space makes the
    // result false.
    const QStringView before = characters::last(QStringView(*text).chopped(1));
    if (before.isEmpty())
        return false;
    const char32_t scalar = characters::firstScalar(before);
    return characters::isAlphabetic(scalar) || characters::hasNumericType(scalar) ||
           isOneOf(before, closers);
}

} // namespace talmora::TextInsertion
