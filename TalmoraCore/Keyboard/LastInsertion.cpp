/*
 * Locates previously inserted text around a cursor by comparing lists of characters, and decides
 * when typed text should lead back to the letters. The plan looks for an exact copy, while the
 * backward match also accepts typographic replacements. The character lists are views, so the
 * strings they were split from must outlive them.
 */
#include "Keyboard/LastInsertion.h"

#include "Vocabulary/TextCharacters.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace talmora {

namespace {

using Characters = QList<QStringView>;

bool endsWith(const Characters &text, const Characters &suffix)
{
    if (suffix.size() > text.size())
        return false;
    return std::equal(suffix.cbegin(), suffix.cend(), text.cend() - suffix.size());
}

// Characters of the joined text up to the end of the last occurrence of needle, or -1.
qsizetype endOfLastOccurrence(const Characters &text, const Characters &needle)
{
    for (qsizetype end = text.size(); end >= needle.size(); --end) {
        if (std::equal(needle.cbegin(), needle.cend(), text.cbegin() + (end - needle.size())))
            return end;
    }
    return -1;
}

bool is(QStringView character, char16_t c)
{
    return characters::isCharacter(character, c);
}

// How many unmatched inserted characters (ending at index i - 1) the document character x stands
// for: 1 for itself or a typographic quote, 2 for an em dash, 3 for an ellipsis; 0 for none.
qsizetype matchedBy(QStringView x, const Characters &inserted, qsizetype i)
{
    // Needs i of at least 1. The longer matches check i first, so the caller's subtraction cannot
    // take i below 0.
    const QStringView y = inserted[i - 1];
    if (x == y)
        return 1;
    if (is(y, u'\'') && (is(x, u'\u2019') || is(x, u'\u2018')))
        return 1;
    if (is(y, u'"') && (is(x, u'\u201C') || is(x, u'\u201D')))
        return 1;
    if (is(x, u'\u2014') && i >= 2 && is(inserted[i - 1], u'-') && is(inserted[i - 2], u'-'))
        return 2;
    if (is(x, u'\u2026') && i >= 3 && is(inserted[i - 1], u'.') && is(inserted[i - 2], u'.') &&
        is(inserted[i - 3], u'.'))
        return 3;
    return 0;
}

// End of the last occurrence of needle that has the cursor strictly inside it, or -1.
qsizetype endOfOccurrenceAround(const Characters &text, const Characters &needle, qsizetype cursor)
{
    // Ends are tried from the right. With a needle of 5 and the cursor at 10, ends 14 to 11
    // qualify; a needle of 1 has no inside, so nothing is tried.
    const qsizetype last = std::min(cursor + needle.size() - 1, text.size());
    for (qsizetype end = last; end > cursor && end - needle.size() < cursor; --end) {
        if (end >= needle.size() &&
            std::equal(needle.cbegin(), needle.cend(), text.cbegin() + (end - needle.size())))
            return end;
    }
    return -1;
}

} // namespace

std::optional<LastInsertion::Plan> LastInsertion::plan(const QString &inserted,
                                                       const std::optional<QString> &before,
                                                       const std::optional<QString> &after)
{
    if (inserted.isEmpty())
        return std::nullopt;
    const QString beforeText = before.value_or(QString());
    const Characters needle = characters::split(inserted);
    const Characters head = characters::split(beforeText);
    // Text directly before the cursor needs no move, and this wins over any copy further on.
    if (endsWith(head, needle))
        return Plan{0, needle.size()};

    const QString joined = beforeText + after.value_or(QString());
    const Characters text = characters::split(joined);
    // The caret inside one occurrence names it: a later copy of the same words is the user's.
    qsizetype end = endOfOccurrenceAround(text, needle, head.size());
    if (end < 0)
        end = endOfLastOccurrence(text, needle);
    if (end < 0)
        return std::nullopt;
    // A positive delta moves forward. For "hello" with "say hel" before and "lo you" after, the
    // end is 9 and the cursor 7, so the plan is move 2, delete 5.
    return Plan{end - head.size(), needle.size()};
}

std::optional<QString> LastInsertion::matchedText(const QString &inserted,
                                                  const std::optional<QString> &before)
{
    if (inserted.isEmpty() || !before || before->isEmpty())
        return std::nullopt;
    const Characters wanted = characters::split(inserted);
    const Characters document = characters::split(*before);
    qsizetype i = wanted.size();
    qsizetype b = document.size();
    while (i > 0) {
        if (b == 0)
            return std::nullopt;
        // Walking back from the cursor, one document character may consume several inserted ones.
        // For "wait..." against "so wait…", the ellipsis uses three and the letters one each,
        // which yields "wait…".
        const qsizetype used = matchedBy(document[b - 1], wanted, i);
        if (used == 0)
            return std::nullopt;
        --b;
        i -= used;
    }
    // Turns a character index into a UTF-16 offset through the view's address, since one character
    // can span several units.
    const qsizetype offset =
        b == document.size() ? before->size() : document[b].data() - before->constData();
    return before->sliced(offset);
}

bool LastInsertion::isPresent(const QString &inserted, const std::optional<QString> &before)
{
    return matchedText(inserted, before).has_value();
}

bool LayerSwitching::isNumberToken(QStringView text)
{
    static constexpr QStringView kSymbols = u"-+.,:/()$%#";
    bool numeric = false;
    for (const QStringView character : characters::split(text)) {
        if (characters::isNumber(character)) {
            numeric = true;
            continue;
        }
        if (character.size() != 1 || !kSymbols.contains(character.front()))
            return false;
    }
    // Symbols alone are not a number: "$" and empty text give false, "$3.50" gives true.
    return numeric;
}

bool LayerSwitching::returnsToLetters(const std::optional<QString> &textBefore)
{
    const QList<QStringView> pieces = QStringView(textBefore.value_or(QString())).split(u' ');
    // The answer is false just when the last two pieces are both number tokens: "10 20" stays,
    // "buy 20" returns. A trailing space makes the last piece empty, so it returns too.
    if (pieces.size() >= 2 && isNumberToken(pieces.last()))
        return !isNumberToken(pieces[pieces.size() - 2]);
    return true;
}

bool LayerSwitching::returnsToLettersAfter(QStringView typed)
{
    return typed == u"'" || typed == u"\u2019";
}

} // namespace talmora
