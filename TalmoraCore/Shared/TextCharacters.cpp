/*
 * Cuts UTF-16 text at grapheme cluster boundaries with Qt's boundary finder and classifies a
 * cluster through ICU character properties. The cutting functions return views into the caller's
 * text, so that text must outlive their results. The class tests expect a single cluster, such as
 * split returns, and answer false for an empty one.
 */
#include "Shared/TextCharacters.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace talmora::characters {

namespace {

// Joins a surrogate pair into one code point; an empty view gives 0, which is neither alphabetic
// nor numeric.
char32_t firstCodePoint(QStringView character)
{
    if (character.isEmpty())
        return 0;
    return character.toUcs4().value(0);
}

// Start of the last character, found from the end so long texts are not walked whole.
qsizetype lastStart(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.toEnd();
    // On empty text there is no earlier boundary and the finder returns -1, which becomes 0 so
    // that slicing stays in range.
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? 0 : start;
}

} // namespace

QList<QStringView> split(QStringView text)
{
    QList<QStringView> parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // toNextBoundary returns -1 past the end, which ends the loop; empty text gives no parts.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        parts.append(text.sliced(start, end - start));
        start = end;
    }
    return parts;
}

qsizetype count(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype total = 0;
    while (finder.toNextBoundary() > 0)
        ++total;
    return total;
}

QStringView first(QStringView text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    return text.first(finder.toNextBoundary());
}

QStringView last(QStringView text)
{
    return text.sliced(lastStart(text));
}

QStringView droppingLast(QStringView text)
{
    return text.first(lastStart(text));
}

QStringView suffix(QStringView text, qsizetype n)
{
    if (n <= 0)
        return text.last(0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.toEnd();
    qsizetype start = text.size();
    // Stops at 0 instead of asking for a boundary before it: n = 5 on "abc" steps to 2, 1, 0 and
    // returns the whole text.
    for (qsizetype taken = 0; taken < n && start > 0; ++taken)
        start = finder.toPreviousBoundary();
    return text.sliced(start);
}

bool isLetter(QStringView character)
{
    return u_hasBinaryProperty(UChar32(firstCodePoint(character)), UCHAR_ALPHABETIC);
}

bool isNumber(QStringView character)
{
    // Any numeric type counts, not just decimal digits, so "½" is a number.
    return u_getIntPropertyValue(UChar32(firstCodePoint(character)), UCHAR_NUMERIC_TYPE) !=
           U_NT_NONE;
}

bool isUppercase(QStringView character)
{
    if (character.isEmpty())
        return false;
    const QList<uint> codePoints = character.toUcs4();
    if (codePoints.size() == 1)
        return u_hasBinaryProperty(UChar32(codePoints.first()), UCHAR_UPPERCASE);
    // A composed character counts when upper-casing leaves it unchanged and it has case.
    const bool cased = std::ranges::any_of(
        codePoints, [](uint point) { return u_hasBinaryProperty(UChar32(point), UCHAR_CASED); });
    // "E" followed by U+0301 passes; with "e" the upper-casing changes the text, and a digit with
    // a mark has no case, so both fail.
    return cased && character.toString().toUpper() == character;
}

} // namespace talmora::characters
