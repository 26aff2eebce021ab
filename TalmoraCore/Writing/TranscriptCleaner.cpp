#include "Writing/TranscriptCleaner.h"

#include "Vocabulary/TextCharacters.h"
#include "WritingChoices/TextPattern.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using Case = TextPattern::Case;

bool isWordMark(QChar c)
{
    return c == u',' || c == u'.' || c == u'?' || c == u'!' || c == u';' || c == u':';
}

QString normalizeSpaces(const QString &text)
{
    static const TextPattern blanks(uR"([ \t]+)", Case::sensitive);
    static const TextPattern lineBreak(uR"(\ *\n\ *)", Case::sensitive);
    return lineBreak.replaceAll(blanks.replaceAll(text, u" "), u"\n").trimmed();
}

// The word without the sentence marks at its two ends.
QStringView wordCore(QStringView word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && isWordMark(word[start]) && characters::isWholeCharacterAt(word, start))
        ++start;
    while (end > start && isWordMark(word[end - 1]) &&
           characters::isWholeCharacterAt(word, end - 1))
        --end;
    return word.sliced(start, end - start);
}

bool isFiller(QStringView core)
{
    // "err" is a word ("to err is human"): of that family only "er" and "erm" are fillers.
    static const TextPattern filler(uR"(^(?:u+m+|u+h+|erm?|a+h+|h?m{2,})$)", Case::insensitive);
    // Only words made of these letters can match; most words are ruled out without a matcher.
    static constexpr QStringView fillerLetters = u"umhearUMHEAR";
    const bool possible =
        std::ranges::all_of(core, [](QChar c) { return fillerLetters.contains(c); });
    return possible && filler.matchesWhole(core);
}

// "mm" right after a number is the unit ("5 mm"), not a hum.
bool isUnitAfterNumber(QStringView core, const QStringList &retained)
{
    return core.compare(u"mm", Qt::CaseInsensitive) == 0 && !retained.isEmpty() &&
           !retained.last().isEmpty() && retained.last().back().isDigit();
}

bool endsWithWordMark(QStringView word)
{
    return !word.isEmpty() && isWordMark(word.back()) &&
           characters::isWholeCharacterAt(word, word.size() - 1);
}

// A dropped filler hands its sentence mark to the word before it: "went uh." keeps its stop,
// while the pause comma of "so, um," goes with the filler.
void absorbFiller(QString &retained, QStringView filler, QStringView core)
{
    if (retained.endsWith(u',') && characters::isWholeCharacterAt(retained, retained.size() - 1))
        retained.chop(1);
    const bool fillerEndsInMarks = core.end() != filler.end();
    if (fillerEndsInMarks && filler.back() != u',' && !endsWithWordMark(retained))
        retained.append(filler.back());
}

QString dropFillersInLine(QStringView line)
{
    QStringList retained;
    for (const QStringView word : line.split(u' ', Qt::SkipEmptyParts)) {
        const QStringView core = wordCore(word);
        if (!core.isEmpty() && isFiller(core) && !isUnitAfterNumber(core, retained)) {
            if (!retained.isEmpty())
                absorbFiller(retained.last(), word, core);
            continue;
        }
        retained.append(word.toString());
    }
    return retained.join(u' ');
}

QString dropFillers(const QString &text)
{
    QStringList lines;
    for (const QStringView line : QStringView(text).split(u'\n'))
        lines.append(dropFillersInLine(line));
    return lines.join(u'\n');
}

// Repeated numbers are meant ("my pin is 4 2 4 2", "30, 30, 30"): a repeat made of digits
// alone stays.
bool hasNonDigitWord(QStringView repeat)
{
    return std::ranges::any_of(repeat,
                               [](QChar c) { return !c.isDigit() && !c.isSpace() && c != u','; });
}

QString collapseRepeats(const QString &text)
{
    static const TextPattern phrase(uR"(\b((?:[\w']+)(?:\s+[\w']+){1,2})(?:[,\s]+\1)+\b)",
                                    Case::insensitive);
    static const TextPattern word(uR"(\b([\w']+)(?:\s*,\s*\1)+\b)", Case::insensitive);
    QString current = text;
    for (int iteration = 0; iteration < 3; ++iteration) {
        QString next = word.replaceAll(phrase.replaceAll(current, u"$1", hasNonDigitWord), u"$1",
                                       hasNonDigitWord);
        if (next == current)
            break;
        current = std::move(next);
    }
    return current;
}

// A run of one repeated mark, of any length, becomes the mark alone, with a space after it
// when something other than a space touches the run. Exactly three full stops are an ellipsis
// and stay as they are.
QString collapsePunctuation(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        const QChar mark = text[start];
        qsizetype end = start + 1;
        if (isWordMark(mark)) {
            while (end < text.size() && text[end] == mark)
                ++end;
        }
        const qsizetype length = end - start;
        if (length == 1 || (mark == u'.' && length == 3)) {
            result.append(QStringView(text).sliced(start, length));
        } else {
            result.append(mark);
            if (end < text.size() && !text[end].isSpace())
                result.append(u' ');
        }
        start = end;
    }
    return result;
}

QString tightenPunctuation(const QString &text)
{
    static const TextPattern spaceBefore(uR"([ \t]+([,.?!;:]))", Case::sensitive);
    static const TextPattern touchingLetter(uR"(([,?!;])(?=\p{L}))", Case::sensitive);
    return touchingLetter.replaceAll(spaceBefore.replaceAll(text, u"$1"), u"$1 ");
}

} // namespace

QString TranscriptCleaner::clean(const QString &text)
{
    return VerbatimLiterals::cleanProtected(text);
}

QString TranscriptCleaner::cleanPasses(const QString &text)
{
    QString result = normalizeSpaces(text);
    result = dropFillers(result);
    result = collapseRepeats(result);
    result = collapsePunctuation(result);
    result = tightenPunctuation(result);
    return normalizeSpaces(result);
}

} // namespace talmora
