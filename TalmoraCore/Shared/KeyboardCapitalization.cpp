/*
 * Decides whether the next letter should be a capital, and recases a replacement word to fit what
 * was typed. shouldCapitalize picks the rule for the field's mode and leaves the text before the
 * cursor to startsSentence or startsWord. matchCase doesn't consult them: the caller passes such a
 * decision in as a flag.
 */
#include "Shared/KeyboardCapitalization.h"

#include "Vocabulary/RawValue.h"
#include "Vocabulary/TextCharacters.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Indexed by the enum value in toRaw, so the order must follow the declaration of Value.
constexpr std::array<QStringView, 4> kCapitalizationRawValues{u"none", u"sentences", u"words",
                                                              u"allCharacters"};

bool isLineBreak(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= 0x000A && unit <= 0x000D) || unit == 0x0085 || unit == 0x2028 || unit == 0x2029;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool startsSentence(QStringView before)
{
    while (!before.isEmpty() && isSpaceOrTab(before.front()))
        before = before.sliced(1);
    // Trailing blanks are dropped so that "Done. " is judged by its full stop, but line breaks
    // stay, since after "Hi\n" a sentence starts even without punctuation.
    while (!before.isEmpty() && isSpaceOrTab(before.back()))
        before.chop(1);
    if (before.isEmpty())
        return true;
    const QChar lastUnit = before.back();
    if (isLineBreak(lastUnit))
        return true;
    const QStringView last = characters::last(before);
    return last == u"." || last == u"?" || last == u"!";
}

bool startsWord(QStringView before)
{
    if (before.isEmpty())
        return true;
    const QStringView last = characters::last(before);
    if (characters::isLetter(last) || characters::isNumber(last))
        return false;
    // An apostrophe, straight or curly, counts as inside the word: after "don'" no capital
    // follows, while after "well-" one does.
    return last != u"'" && last != u"\u2019";
}

qsizetype letterCount(QStringView text)
{
    const QList<QStringView> all = characters::split(text);
    return std::ranges::count_if(all, [](QStringView c) { return characters::isLetter(c); });
}

QString capitalizingFirst(const QString &text)
{
    const QStringView first = characters::first(text);
    return first.toString().toUpper() + text.sliced(first.size());
}

} // namespace

QString KeyboardCapitalization::toRaw() const
{
    return kCapitalizationRawValues[m_value].toString();
}

std::optional<KeyboardCapitalization> KeyboardCapitalization::fromRaw(QStringView text)
{
    return raw::caseOf<KeyboardCapitalization>(kCapitalizationRawValues, text);
}

bool KeyboardCapitalization::shouldCapitalize(std::optional<QStringView> textBefore,
                                              bool autoCapitalization, KeyboardCapitalization mode)
{
    if (!autoCapitalization)
        return false;
    switch (mode) {
    case none:
        return false;
    case allCharacters:
        return true;
    case sentences:
        return !textBefore || startsSentence(*textBefore);
    case words:
        return !textBefore || startsWord(*textBefore);
    }
    return false;
}

QString KeyboardCapitalization::matchCase(const QString &candidate, QStringView typed,
                                          bool keepCase, bool capitalize, bool allCapitals)
{
    if (allCapitals)
        return candidate.toUpper();
    // One capital may merely open a sentence, so two letters are needed: "OK" turns "okay" into
    // "OKAY", but "I" falls through to the rules below.
    if (letterCount(typed) > 1 && typed.toString().toUpper() == typed)
        return candidate.toUpper();
    // Without keepCase the candidate's own capitals go first: "NATO" becomes "nato", then "Nato"
    // if a leading capital is wanted.
    const QString base = keepCase ? candidate : candidate.toLower();
    if (capitalize || characters::isUppercase(characters::first(typed)))
        return capitalizingFirst(base);
    return base;
}

} // namespace talmora
