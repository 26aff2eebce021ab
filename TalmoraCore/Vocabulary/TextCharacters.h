#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Character-level reading of UTF-16 text. A character is an extended grapheme cluster; the
// properties of a character are those of its first Unicode scalar unless said otherwise.
namespace talmora::characters {

// The offsets at which the characters of text start, followed by text.size().
QList<qsizetype> boundaries(QStringView text);

// The UTF-16 length of the longest prefix of whole characters that is at most limit units long.
qsizetype prefixLength(QStringView text, qsizetype limit);

// The characters of text, in order.
QList<QStringView> split(QStringView text);
qsizetype count(QStringView text);

// The first and the last character; empty for an empty text.
QStringView first(QStringView text);
QStringView last(QStringView text);
// The text without its last character.
QStringView droppingLast(QStringView text);
// The last n characters, or the whole text when it is shorter.
QStringView suffix(QStringView text, qsizetype n);

// True when the code unit at index is a whole character by itself. Meant for characters of
// the grapheme break class Other (punctuation, spaces): whether they stand alone depends only
// on their neighbours' break classes.
bool isWholeCharacterAt(QStringView text, qsizetype index);

// True when text is exactly the one character c.
inline bool isCharacter(QStringView character, char16_t c)
{
    return character.size() == 1 && character.front() == QChar(c);
}

char32_t firstScalar(QStringView character);

bool isAlphabetic(char32_t scalar);
bool hasNumericType(char32_t scalar);
bool isWhitespace(char32_t scalar);
bool isPunctuation(char32_t scalar);
// U+000A to U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t scalar);

// True when any scalar of the character is alphabetic or has a numeric type.
bool isWordCharacter(QStringView character);

// Classes of a whole character, by its first scalar.
bool isLetter(QStringView character);
bool isNumber(QStringView character);
// A composed character counts when it has case and upper-casing leaves it unchanged.
bool isUppercase(QStringView character);

} // namespace talmora::characters
