#include "Writing/VerbatimLiterals.h"

#include "Vocabulary/TextCharacters.h"
#include "Writing/LocalDraft.h"
#include "Writing/TranscriptCleaner.h"
#include "WritingChoices/TextPattern.h"

#include <QList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora::VerbatimLiterals {

namespace {

const TextPattern &literalPattern()
{
    static const TextPattern pattern(
        uR"((?s:```.*?```)|`[^`\n]+`|\b(?:[a-z][a-z0-9+.-]*://|www\.)[^\s<>]+|\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b|(?-i:\b[a-z]+(?:[A-Z][a-z0-9]*)+\b)|\b[a-z][a-z0-9]*_[a-z0-9_]+\b)"_s,
        TextPattern::Case::insensitive);
    return pattern;
}

constexpr char16_t placeholderOpen = u'\uE000';
constexpr char16_t placeholderClose = u'\uE001';

// A word the text does not already hold, so no placeholder can be confused with the text's
// own words.
QString placeholderWord(const QString &text)
{
    QString word = u"talmoraverbatim"_s;
    while (text.contains(word, Qt::CaseInsensitive))
        word.append(u'x');
    return word;
}

QString placeholder(const QString &word, qsizetype index)
{
    return QChar(placeholderOpen) + word + QString::number(index) + QChar(placeholderClose);
}

bool isTrailingMark(QChar c)
{
    return c == u'.' || c == u',' || c == u'!' || c == u';' || c == u':';
}

struct ProtectedLiteral
{
    QString placeholder;
    QString literal;
};

// A range whose ends are not character boundaries of the text cannot be replaced whole.
bool isCharacterRange(const QList<qsizetype> &bounds, TextPattern::Range range)
{
    return std::binary_search(bounds.cbegin(), bounds.cend(), range.start) &&
           std::binary_search(bounds.cbegin(), bounds.cend(), range.end);
}

// Sentence marks that follow an address belong to the sentence, not the literal; code in
// backticks is kept whole.
TextPattern::Range withoutTrailingMarks(const QString &text, TextPattern::Range range)
{
    if (text[range.start] == u'`')
        return range;
    while (range.end > range.start && isTrailingMark(text[range.end - 1]) &&
           characters::isWholeCharacterAt(text, range.end - 1))
        --range.end;
    return range;
}

QString restored(QString text, const QList<ProtectedLiteral> &literals)
{
    for (const ProtectedLiteral &entry : literals)
        text.replace(entry.placeholder, entry.literal, Qt::CaseInsensitive);
    return text;
}

} // namespace

QString protecting(const QString &text, const std::function<QString(const QString &)> &step)
{
    const QList<TextPattern::Range> matches = literalPattern().findAll(text);
    if (matches.isEmpty())
        return step(text);

    const QString word = placeholderWord(text);
    const QList<qsizetype> bounds = characters::boundaries(text);
    QString current = text;
    QList<ProtectedLiteral> literals;
    // From the last match to the first, so earlier ranges stay valid in the changing text.
    for (qsizetype index = matches.size() - 1; index >= 0; --index) {
        if (!isCharacterRange(bounds, matches[index]))
            continue;
        const TextPattern::Range range = withoutTrailingMarks(current, matches[index]);
        ProtectedLiteral entry{placeholder(word, index),
                               current.sliced(range.start, range.end - range.start)};
        current.replace(range.start, range.end - range.start, entry.placeholder);
        literals.append(std::move(entry));
    }
    return restored(step(current), literals);
}

QString cleanProtected(const QString &text)
{
    return protecting(text, TranscriptCleaner::cleanPasses);
}

QString formatProtected(const QString &text, Casing casing,
                        std::optional<PunctuationStyle> punctuation)
{
    return protecting(text, [casing, punctuation](const QString &placeheld) {
        return LocalDraft::applyCasing(placeheld, casing, punctuation);
    });
}

} // namespace talmora::VerbatimLiterals
