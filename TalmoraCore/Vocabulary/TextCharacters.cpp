/*
 * Splits UTF-16 text into user-perceived characters by ICU's grapheme rules and classifies
 * characters and scalars. Offsets and the limit of prefixLength are in UTF-16 units, while count
 * and the n of suffix are in characters. split, count and suffix build on boundaries; first, last
 * and prefixLength ask the thread's iterator for just the step they need. Returned views point
 * into the caller's text and must not outlive it.
 */
#include "Vocabulary/TextCharacters.h"

#include <QtGlobal>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace talmora::characters {

namespace {

// True when every unit is a character of its own. A carriage return rules this out because CR
// followed by LF forms one character.
bool isPlainAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || c == u'\r')
            return false;
    }
    return true;
}

// One character break iterator per thread: iterators keep position state, so they are never
// shared, and creating one per call costs more than the work it does on short texts.
icu::BreakIterator *characterIterator()
{
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // qFatal ends the process, so callers need no null check.
        if (U_FAILURE(status))
            qFatal("characters: no break iterator: %s", u_errorName(status));
        return created;
    }();
    return iterator.get();
}

// Points the thread's iterator at text for the life of this object, without copying it.
class CharacterCursor
{
public:
    // The iterator is shared within the thread: a second cursor made while this one is in use
    // would point it at another text.
    explicit CharacterCursor(QStringView text) : m_iterator(characterIterator())
    {
        UErrorCode status = U_ZERO_ERROR;
        // ICU reads the caller's units in place, so text must stay alive and unchanged as long as
        // the cursor.
        utext_openUChars(&m_text, text.utf16(), text.size(), &status);
        m_iterator->setText(&m_text, status);
    }
    ~CharacterCursor() { utext_close(&m_text); }
    CharacterCursor(const CharacterCursor &) = delete;
    CharacterCursor &operator=(const CharacterCursor &) = delete;

    icu::BreakIterator *operator->() const { return m_iterator; }

private:
    icu::BreakIterator *m_iterator;
    UText m_text = UTEXT_INITIALIZER;
};

int32_t breakClass(char32_t scalar)
{
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// Joins a surrogate pair that starts at index; an unpaired surrogate comes back as its own value.
// index must lie inside text.
char32_t scalarAt(QStringView text, qsizetype index)
{
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    return unit.unicode();
}

// The scalar that ends just before index, which must be at least 1.
char32_t scalarBefore(QStringView text, qsizetype index)
{
    const QChar unit = text[index - 1];
    if (unit.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[index - 2], unit);
    return unit.unicode();
}

} // namespace

// Starts with 0 and ends with the text's size, so n characters give n + 1 offsets and an empty
// text gives just 0. An "e" with a separate combining accent, followed by "a", gives 0, 2, 3.
QList<qsizetype> boundaries(QStringView text)
{
    QList<qsizetype> result;
    result.reserve(text.size() + 1);
    if (isPlainAscii(text)) {
        for (qsizetype i = 0; i <= text.size(); ++i)
            result.append(i);
        return result;
    }
    CharacterCursor cursor(text);
    for (int32_t at = cursor->first(); at != icu::BreakIterator::DONE; at = cursor->next())
        result.append(at);
    return result;
}

// The length of the longest run of whole characters that fits in limit units. For "ab" followed by
// "e" and a combining accent, limit 3 falls inside the last character and gives 2. The result is 0
// when even the first character does not fit.
qsizetype prefixLength(QStringView text, qsizetype limit)
{
    if (limit <= 0)
        return 0;
    if (text.size() <= limit)
        return text.size();
    // ICU moves an offset inside a surrogate pair to the pair's start before stepping back,
    // which would skip a whole character: start from the pair's start instead.
    if (text[limit].isLowSurrogate() && text[limit - 1].isHighSurrogate())
        --limit;
    CharacterCursor cursor(text);
    const auto at = static_cast<int32_t>(limit);
    return cursor->isBoundary(at) ? at : cursor->preceding(at);
}

QList<QStringView> split(QStringView text)
{
    const QList<qsizetype> starts = boundaries(text);
    QList<QStringView> parts;
    // boundaries returns at least one offset, so this is never negative.
    parts.reserve(starts.size() - 1);
    for (qsizetype i = 0; i + 1 < starts.size(); ++i)
        parts.append(text.sliced(starts[i], starts[i + 1] - starts[i]));
    return parts;
}

qsizetype count(QStringView text)
{
    return boundaries(text).size() - 1;
}

QStringView first(QStringView text)
{
    if (text.isEmpty())
        return text;
    CharacterCursor cursor(text);
    return text.first(cursor->following(0));
}

QStringView last(QStringView text)
{
    if (text.isEmpty())
        return text;
    CharacterCursor cursor(text);
    // The last boundary before the end is where the last character starts.
    return text.sliced(cursor->preceding(static_cast<int32_t>(text.size())));
}

QStringView droppingLast(QStringView text)
{
    return text.first(text.size() - last(text).size());
}

QStringView suffix(QStringView text, qsizetype n)
{
    const QList<qsizetype> starts = boundaries(text);
    const qsizetype characterCount = starts.size() - 1;
    // The inner max treats a negative n as 0 and the outer one caps n at the whole text. With
    // three characters, n = 2 starts at the second, n = 5 at the first, and n = 0 at the end,
    // which gives an empty view.
    return text.sliced(starts[std::max<qsizetype>(0, characterCount - std::max<qsizetype>(0, n))]);
}

// Judges by the neighbours alone, without the iterator: a prepending scalar before, or an
// extending one after, would join the unit to them. The unit at index is not examined, so the
// caller must know that it is a whole scalar.
bool isWholeCharacterAt(QStringView text, qsizetype index)
{
    if (index > 0 && breakClass(scalarBefore(text, index)) == U_GCB_PREPEND)
        return false;
    if (index + 1 >= text.size())
        return true;
    const int32_t next = breakClass(scalarAt(text, index + 1));
    return next != U_GCB_EXTEND && next != U_GCB_ZWJ && next != U_GCB_SPACING_MARK;
}

char32_t firstScalar(QStringView character)
{
    // An empty view gives 0, which is neither alphabetic nor numeric, so isLetter and isNumber
    // answer false for it.
    return character.isEmpty() ? 0 : scalarAt(character, 0);
}

bool isAlphabetic(char32_t scalar)
{
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_ALPHABETIC);
}

bool hasNumericType(char32_t scalar)
{
    // Wider than decimal digits: fractions such as ½ count too.
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhitespace(char32_t scalar)
{
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE);
}

bool isPunctuation(char32_t scalar)
{
    // Covers the general categories of punctuation; symbols such as "+" and "$" belong to others
    // and give false.
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_P_MASK) != 0;
}

bool isLineBreak(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

bool isWordCharacter(QStringView character)
{
    // Among ASCII characters only letters are alphabetic and only digits have a numeric type.
    if (character.size() == 1 && character.front().unicode() < 0x80) {
        const char16_t c = character.front().unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    }
    // One fitting scalar anywhere is enough, whereas isLetter and isNumber look at the first one
    // only.
    for (qsizetype i = 0; i < character.size(); ++i) {
        const char32_t scalar = scalarAt(character, i);
        if (isAlphabetic(scalar) || hasNumericType(scalar))
            return true;
        // A scalar above 0xFFFF took two units, so the second is skipped.
        if (scalar > 0xFFFF)
            ++i;
    }
    return false;
}

bool isLetter(QStringView character)
{
    return isAlphabetic(firstScalar(character));
}

bool isNumber(QStringView character)
{
    return hasNumericType(firstScalar(character));
}

bool isUppercase(QStringView character)
{
    if (character.isEmpty())
        return false;
    const QList<uint> scalars = character.toUcs4();
    if (scalars.size() == 1)
        return u_hasBinaryProperty(UChar32(scalars.first()), UCHAR_UPPERCASE);
    // Uppercasing also leaves caseless text unchanged, so at least one cased scalar is required.
    // "E" with a combining accent passes, "e" with one fails the comparison, and a digit with one
    // has nothing cased.
    const bool cased = std::ranges::any_of(
        scalars, [](uint scalar) { return u_hasBinaryProperty(UChar32(scalar), UCHAR_CASED); });
    return cased && character.toString().toUpper() == character;
}

} // namespace talmora::characters
