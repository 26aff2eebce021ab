/*
 * Derives usage statistics from dictation results in a single pass. The constructor splits the two
 * texts of each result into words once, hands them to the helpers for speaking time, time saved
 * and engine counts, and then works out the average, the clamped saving and the word ranking from
 * the sums. Each figure has its own rule for which results qualify, so the figures need not cover
 * the same results. A separate function reads the seconds from a transcription event.
 */
#include "Shared/UsageMetrics.h"

#include "Vocabulary/TextCharacters.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

bool isApostrophe(QStringView character)
{
    return character == u"'" || character == u"\u2019";
}

bool isWordCharacter(QStringView character)
{
    return characters::isLetter(character) || characters::isNumber(character) ||
           isApostrophe(character);
}

void appendTrimmed(QStringList &words, QStringView word)
{
    // Both apostrophes are single UTF-16 units, so comparing units is enough. Inner ones stay:
    // "'don't'" becomes "don't", while a run of nothing but apostrophes adds no word.
    while (!word.isEmpty() && (word.front() == u'\'' || word.front() == u'\u2019'))
        word = word.sliced(1);
    while (!word.isEmpty() && (word.back() == u'\'' || word.back() == u'\u2019'))
        word.chop(1);
    if (!word.isEmpty())
        words.append(word.toString());
}

// The words of both texts of one result, counted once for every figure.
struct ResultWords
{
    // Refers to the caller's result, so a ResultWords must not outlive it.
    const DictationResult &result;
    QStringList raw;
    QStringList text;
};

bool isTyped(DictationResult::Source source)
{
    return source == DictationResult::Source::keyboard || source == DictationResult::Source::app;
}

bool isSpoken(const ResultWords &words)
{
    // Both are needed: a length without words, or words without a length, would distort the words
    // per minute.
    return words.result.recordingDurationMs.value_or(0) > 0 && !words.raw.isEmpty();
}

// Seconds saved against typing the words, or nothing when the result does not qualify.
std::optional<double> saving(const ResultWords &words)
{
    const DictationResult &result = words.result;
    // A missing latency reads as -1 and disqualifies the result, while a latency of 0 passes; the
    // recording must be longer than 0.
    if (!isTyped(result.source) || result.recordingDurationMs.value_or(0) <= 0 ||
        result.latencyMs.value_or(-1) < 0)
        return std::nullopt;
    // The shorter text counts, so words that only one of the two has earn nothing. With 50 raw and
    // 40 final words, a 15 s recording and 1.5 s latency, the saving is 40 * 60 / 40 - 15 - 1.5 =
    // 43.5 s.
    const qsizetype n = std::min(words.raw.size(), words.text.size());
    if (n <= 0)
        return std::nullopt;
    return double(n) * 60.0 / UsageMetrics::typingWordsPerMinute -
           double(*result.recordingDurationMs) / 1000.0 - double(*result.latencyMs) / 1000.0;
}

// Without an engine name, results that were never spoken are left out, unless they carry
// a recording time.
bool countsWithoutEngine(const DictationResult &result)
{
    switch (result.source) {
    case DictationResult::Source::keyboard:
    case DictationResult::Source::app:
    case DictationResult::Source::saved:
        return true;
    case DictationResult::Source::screenshot:
        if (!result.rawTranscript.trimmed().isEmpty())
            return true;
        break;
    case DictationResult::Source::clipboard:
    case DictationResult::Source::restyle:
        break;
    }
    // A recorded length of 0 is enough here, unlike in isSpoken.
    return result.recordingDurationMs.has_value();
}

// An engine name other than the two known ones counts as unattributed whatever the source, but a
// result without a name may be left out, so total() can be below totalUses.
void count(UsageMetrics::EngineBreakdown &breakdown, const DictationResult &result)
{
    if (!result.sttEngine) {
        if (countsWithoutEngine(result))
            ++breakdown.unattributed;
    } else if (*result.sttEngine == "on-device"_L1) {
        ++breakdown.onDevice;
    } else if (*result.sttEngine == "cloud"_L1) {
        ++breakdown.cloud;
    } else {
        ++breakdown.unattributed;
    }
}

QList<UsageMetrics::WordFrequency> mostFrequent(const QHash<QString, qint64> &counts, int limit)
{
    if (limit < 1)
        return {};
    QList<UsageMetrics::WordFrequency> frequencies;
    frequencies.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        frequencies.append({it.key(), it.value()});
    // Ties go by text in code point order.
    std::ranges::sort(frequencies, [](const auto &a, const auto &b) {
        if (a.count != b.count)
            return a.count > b.count;
        // Comparing the strings directly would go by UTF-16 unit and put letters above U+FFFF
        // before U+FF41. The words are unique hash keys, so the order is fully determined.
        return a.word.toUcs4() < b.word.toUcs4();
    });
    if (frequencies.size() > limit)
        frequencies.resize(limit);
    return frequencies;
}

} // namespace

UsageMetrics::UsageMetrics(const QList<DictationResult> &results, int topWords)
    : totalUses(results.size())
{
    QHash<QString, qint64> counts;
    qint64 spokenWords = 0;
    std::optional<double> saved;
    for (const DictationResult &result : results) {
        const ResultWords entry{result, words(result.rawTranscript), words(result.text)};
        totalWords += entry.text.size();
        for (const QString &word : entry.text)
            ++counts[word];
        if (isSpoken(entry)) {
            speakingTime += double(*result.recordingDurationMs) / 1000.0;
            spokenWords += entry.raw.size();
        }
        // A negative saving is added too and offsets positive ones; only the sum is clamped, so 10
        // s and -4 s give 6 s. Without a qualifying result the estimate stays empty rather than 0.
        if (const std::optional<double> seconds = saving(entry))
            saved = saved.value_or(0) + *seconds;
        count(engineBreakdown, result);
    }
    // Taken from the sums, so long recordings weigh more than short ones: 90 words in 36 s give
    // 150. The check also keeps the division away from zero.
    if (speakingTime > 0)
        averageWordsPerMinute = std::llround(double(spokenWords) * 60.0 / speakingTime);
    if (saved)
        estimatedTimeSaved = std::max(*saved, 0.0);
    mostUsedWords = mostFrequent(counts, topWords);
}

QStringList UsageMetrics::words(QStringView text)
{
    // Lower-casing can change the length, so the offsets below refer to this string, which must
    // outlive the views cut from it.
    const QString lowered = text.toString().toLower();
    QStringList found;
    qsizetype start = 0;
    qsizetype end = 0;
    for (const QStringView character : characters::split(lowered)) {
        if (isWordCharacter(character)) {
            end += character.size();
            continue;
        }
        // start and end enclose the current run. Neighbouring separators give an empty slice,
        // which adds no word, and both offsets then move past the separator.
        appendTrimmed(found, QStringView(lowered).sliced(start, end - start));
        end += character.size();
        start = end;
    }
    // A run that reaches the end of the text has no separator to close it.
    appendTrimmed(found, QStringView(lowered).sliced(start, end - start));
    return found;
}

namespace RealtimeTranscriptionUsage {

std::optional<double> seconds(const QJsonObject &event)
{
    const QJsonValue usage = event.value("usage"_L1);
    if (!usage.isObject())
        return std::nullopt;
    const QJsonObject object = usage.toObject();
    if (object.value("type"_L1) != QJsonValue("duration"_L1))
        return std::nullopt;
    // JSON numbers arrive as doubles, whole or not.
    const QJsonValue value = object.value("seconds"_L1);
    // Zero is a valid amount and is returned as such; a missing value, a string or a negative
    // number gives nothing.
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        return std::nullopt;
    return value.toDouble();
}

} // namespace RealtimeTranscriptionUsage

} // namespace talmora
