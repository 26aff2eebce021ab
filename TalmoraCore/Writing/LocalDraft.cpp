/*
 * Applies casing and a final-stop rule to text without a model, and decides when that is enough.
 * applyCasing picks the case conversion, and for normal casing sentenceCase feeds the text one
 * grapheme cluster at a time to a SentenceCaser, then fixes the standalone "i" in a second pass.
 * format reaches the same choices through VerbatimLiterals, while suffices is a separate test on
 * the writing choices.
 */
#include "Writing/LocalDraft.h"

#include "Vocabulary/TextCharacters.h"
#include "Writing/VerbatimLiterals.h"
#include "WritingChoices/Prompts.h"
#include "WritingChoices/TextPattern.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora::LocalDraft {

namespace {

bool isSentenceMark(QStringView character)
{
    return characters::isCharacter(character, u'.') || characters::isCharacter(character, u'?') ||
           characters::isCharacter(character, u'!');
}

// Reads a text character by character, deciding which letters become capitals.
class SentenceCaser
{
public:
    // A stop only becomes a sentence end once whitespace follows. In "v2.5 is out. yes" the "5"
    // clears the flag set by the first ".", while the space after "out." asks for a capital,
    // giving "Yes".
    void read(QStringView character, QString &output)
    {
        const char32_t scalar = characters::firstScalar(character);
        if (m_capitalizeNext && characters::isAlphabetic(scalar)) {
            output += character.toString().toUpper();
            enterWord(character);
            m_capitalizeNext = false;
            return;
        }
        output += character;
        if (characters::isCharacter(character, u'\n')) {
            m_word.clear();
            m_endsWithStop = false;
            m_capitalizeNext = true;
        } else if (characters::isWhitespace(scalar)) {
            // The word still holds its stops here: "e.g. this" looks up "e.g." and leaves "this"
            // alone. Lower-casing lets "Dr." match as well.
            if (m_endsWithStop && !abbreviations().contains(m_word.toLower()))
                m_capitalizeNext = true;
            m_word.clear();
            m_endsWithStop = false;
        } else if (isSentenceMark(character)) {
            m_word += character;
            m_endsWithStop = true;
        } else if (m_capitalizeNext && characters::isPunctuation(scalar)) {
            // An opening quote or bracket: the capital goes to the first letter after it, and
            // the mark stays out of the word so "(e.g." still reads as an abbreviation.
        } else {
            // Anything else, such as a digit, uses up the pending capital: "3 apples" keeps its
            // small "a".
            enterWord(character);
            m_capitalizeNext = false;
        }
    }

private:
    void enterWord(QStringView character)
    {
        m_word += character;
        m_endsWithStop = false;
    }

    // Starts true so that the first letter of the text is capitalized.
    bool m_capitalizeNext = true;
    bool m_endsWithStop = false;
    QString m_word;
};

QString capitalizeStandaloneI(const QString &text)
{
    static const TextPattern standaloneI(uR"(\bi(?=$|[\s,?!;:]|\.(?!e\.)|['’](?:m|ll|ve|d)\b))",
                                         TextPattern::Case::sensitive);
    return standaloneI.replaceAll(text, u"I");
}

QString cased(const QString &text, Casing casing)
{
    switch (casing) {
    case Casing::normal:
        return sentenceCase(text);
    case Casing::lowercase:
        return text.toLower();
    case Casing::uppercase:
        return text.toUpper();
    }
    Q_UNREACHABLE();
    return text;
}

bool usesMinimalPunctuation(Casing casing, std::optional<PunctuationStyle> punctuation)
{
    // An explicit style wins over the casing, so lower case with standard punctuation keeps its
    // final stop.
    if (punctuation)
        return *punctuation == PunctuationStyle::minimal;
    return casing == Casing::lowercase;
}

} // namespace

QString format(const QString &text, Casing casing, std::optional<PunctuationStyle> punctuation)
{
    return VerbatimLiterals::formatProtected(text, casing, punctuation);
}

QString applyCasing(const QString &text, Casing casing, std::optional<PunctuationStyle> punctuation)
{
    QString result = cased(text, casing);
    // "Done." loses its stop, while "Wait..." keeps all three.
    if (usesMinimalPunctuation(casing, punctuation) && result.endsWith(u'.') &&
        !result.endsWith(u".."_s))
        result.chop(1);
    return result;
}

const QSet<QString> &abbreviations()
{
    // Entries are compared with a lower-cased word that includes its stop, so one written without
    // the "." or with a capital would never match.
    static const QSet<QString> set{u"e.g."_s, u"i.e."_s, u"vs."_s, u"mr."_s,    u"mrs."_s,
                                   u"ms."_s,  u"dr."_s,  u"st."_s, u"approx."_s};
    return set;
}

QString sentenceCase(const QString &text)
{
    const QList<qsizetype> bounds = characters::boundaries(text);
    QString output;
    output.reserve(text.size());
    SentenceCaser caser;
    // Each pair of neighbouring offsets encloses one character; an empty text has no pair and
    // yields an empty result.
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i)
        caser.read(QStringView(text).sliced(bounds[i], bounds[i + 1] - bounds[i]), output);
    return capitalizeStandaloneI(output);
}

bool suffices(const WritingMode &mode, const OutputShape &shape, PolishLevel polish,
              const SpokenLanguage &spoken, TargetLanguage target)
{
    if (mode.id != WritingMode::defaultID)
        return false;
    // Instructions made only of whitespace count as none.
    if (mode.customInstructions && !mode.customInstructions->trimmed().isEmpty())
        return false;
    if (!shape.effectiveInstructions().isEmpty())
        return false;
    if (polish != PolishLevel::light)
        return false;
    return Prompts::outputLanguage(spoken, target).isEmpty();
}

} // namespace talmora::LocalDraft
