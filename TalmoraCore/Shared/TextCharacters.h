#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// User-perceived characters (extended grapheme clusters) of a text and the character
// classes that the typing and usage rules test. A character's class is the class of its
// first code point, so a letter followed by combining marks is still a letter.
namespace talmora::characters {

QList<QStringView> split(QStringView text);
qsizetype count(QStringView text);
QStringView first(QStringView text);
QStringView last(QStringView text);
// The text without its last character.
QStringView droppingLast(QStringView text);
// The last n characters, or the whole text when it is shorter.
QStringView suffix(QStringView text, qsizetype n);

bool isLetter(QStringView character);
bool isNumber(QStringView character);
bool isUppercase(QStringView character);

} // namespace talmora::characters
