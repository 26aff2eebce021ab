/*
 * Parses a list of words and frequencies and indexes it by first and last letter, so that a swipe
 * only has to be scored against words whose ends fit. Text passes through fromText line by line
 * into entries, and the constructor files these into buckets, which candidates reads by joining
 * letters in the same order. adding builds a new lexicon from the old entries instead of changing
 * the index in place.
 */
#include "Keyboard/SwipeLexicon.h"

#include "Vocabulary/TextCharacters.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <optional>

namespace talmora {

namespace {

// Both reservations only save reallocations; larger lists and more buckets still fit.
constexpr qsizetype kEntryReservation = 64000;
constexpr qsizetype kBucketReservation = 512;

// First character followed by last character; absent for fewer than two characters.
std::optional<QString> bucketKey(QStringView letters)
{
    const QList<QStringView> characters = talmora::characters::split(letters);
    if (characters.size() < 2)
        return std::nullopt;
    return characters.first().toString() + characters.last().toString();
}

bool isLineBreak(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= u'\n' && unit <= u'\r') || unit == u'\u0085' || unit == u'\u2028' ||
           unit == u'\u2029';
}

// The whole field as a number, or absent. Frequencies that are not finite, or so low that the
// logarithm of frequency + 1 is not a number, would break every ordering built on the weight.
std::optional<double> frequencyFrom(QStringView field)
{
    QByteArray text = field.toUtf8();
    // A leading plus sign is a valid number; from_chars does not take it.
    if (text.startsWith('+'))
        text.remove(0, 1);
    double value = 0;
    const char *end = text.constData() + text.size();
    const auto [stop, error] = std::from_chars(text.constData(), end, value);
    // Requires the number to fill the field, so "12 " or a further column after the frequency
    // rejects the line.
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    // from_chars accepts "inf" and "nan", so a successful parse is not enough. A value of -0.5
    // passes, while -1 would lead to the logarithm of zero.
    if (!std::isfinite(value) || value <= -1)
        return std::nullopt;
    return value;
}

std::optional<SwipeLexicon::Entry> entryFromLine(QStringView line)
{
    if (line.startsWith(u'#'))
        return std::nullopt;
    qsizetype start = 0;
    // Leading tabs are skipped, so the word always has at least one character. A line holding only
    // tabs and a number finds no further tab and is dropped.
    while (start < line.size() && line[start] == u'\t')
        ++start;
    const qsizetype tab = line.indexOf(u'\t', start);
    if (tab < 0)
        return std::nullopt;
    const QStringView frequencyField = line.sliced(tab + 1);
    if (frequencyField.isEmpty())
        return std::nullopt;
    const std::optional<double> frequency = frequencyFrom(frequencyField);
    if (!frequency)
        return std::nullopt;
    return SwipeLexicon::Entry(line.sliced(start, tab - start).toString(), *frequency);
}

} // namespace

// Reads this->word because the parameter has already been moved from. Members are initialised in
// declaration order, so word has to be declared before letters.
SwipeLexicon::Entry::Entry(QString word, double frequency)
    : word(std::move(word)), letters(lettersOf(this->word)), frequency(frequency)
{
}

// Takes letters as given, for callers that have already run lettersOf; any other value would file
// the entry under the wrong bucket.
SwipeLexicon::Entry::Entry(QString word, QString letters, double frequency)
    : word(std::move(word)), letters(std::move(letters)), frequency(frequency)
{
}

QString SwipeLexicon::lettersOf(QStringView word)
{
    const QString lower = word.toString().toLower();
    QString letters;
    letters.reserve(lower.size());
    for (const QStringView character : talmora::characters::split(lower)) {
        if (talmora::characters::isLetter(character))
            letters += character;
    }
    return letters;
}

SwipeLexicon::SwipeLexicon(QList<Entry> entries, int swipeLimit)
    : SwipeLexicon(std::move(entries), swipeLimit, -1)
{
}

SwipeLexicon::SwipeLexicon(QList<Entry> entries, int swipeLimit, qsizetype bucketFrom)
    : m_entries(std::move(entries)), m_swipeLimit(swipeLimit)
{
    if (bucketFrom < 0)
        bucketFrom = m_entries.size();
    m_buckets.reserve(kBucketReservation);
    for (qsizetype position = 0; position < m_entries.size(); ++position) {
        // Entries from swipeLimit up to bucketFrom stay in m_entries but cannot be found by a
        // swipe. With a limit of 3, five listed words and two added ones, bucketFrom is 5 and
        // positions 0 to 2, 5 and 6 are filed.
        if (position >= swipeLimit && position < bucketFrom)
            continue;
        const Entry &entry = m_entries[position];
        if (const std::optional<QString> key = bucketKey(entry.letters))
            m_buckets[*key].append(entry);
    }
}

SwipeLexicon SwipeLexicon::fromText(QStringView text)
{
    QList<Entry> entries;
    entries.reserve(kEntryReservation);
    qsizetype lineStart = 0;
    // Runs one past the end so that a last line without a break is handled too. A carriage return
    // followed by a line feed leaves an empty line between them, which the length check skips.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        if (i > lineStart) {
            if (std::optional<Entry> entry = entryFromLine(text.sliced(lineStart, i - lineStart)))
                entries.append(std::move(*entry));
        }
        lineStart = i + 1;
    }
    return SwipeLexicon(std::move(entries), defaultSwipeLimit);
}

std::expected<SwipeLexicon, SwipeLexiconError> SwipeLexicon::load()
{
    QFile file(QStringLiteral(":/talmora/keyboard/swipe-en.txt"));
    if (!file.exists())
        return std::unexpected(SwipeLexiconError::missingResource);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(SwipeLexiconError::unreadable);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    // One malformed sequence rejects the entire list rather than letting damaged words in.
    if (decoder.hasError())
        return std::unexpected(SwipeLexiconError::unreadable);
    return fromText(text);
}

const SwipeLexicon &SwipeLexicon::shared()
{
    // Loaded on first use and kept for the rest of the run; a failed load is not tried again. The
    // fallback is an empty lexicon that yields no candidates, with a limit high enough that words
    // added to it are still filed.
    static const SwipeLexicon lexicon = [] {
        std::expected<SwipeLexicon, SwipeLexiconError> loaded = load();
        if (loaded)
            return std::move(*loaded);
        return SwipeLexicon({}, std::numeric_limits<int>::max());
    }();
    return lexicon;
}

SwipeLexicon SwipeLexicon::adding(const QList<QString> &words, double frequency) const
{
    QSet<QString> seen;
    seen.reserve(m_entries.size() + words.size());
    // Duplicates are judged by the lower-case word, not by its letters, so two spellings that
    // share the same letters can both be kept.
    for (const Entry &entry : m_entries)
        seen.insert(entry.word.toLower());

    QList<Entry> extended = m_entries;
    for (const QString &word : words) {
        QString letters = lettersOf(word);
        // A word with fewer than two letters would get no bucket key, so it is left out from the
        // start.
        if (talmora::characters::count(letters) < 2)
            continue;
        const QString lower = word.toLower();
        if (seen.contains(lower))
            continue;
        // Recorded at once so that a repeat within words is caught as well; the first spelling
        // wins.
        seen.insert(lower);
        extended.append(Entry(word, std::move(letters), frequency));
    }
    // Passing the old size as bucketFrom files the new words even when they lie beyond the swipe
    // limit.
    return SwipeLexicon(std::move(extended), m_swipeLimit, m_entries.size());
}

QList<SwipeLexicon::Entry> SwipeLexicon::candidates(const std::set<QString> &first,
                                                    const std::set<QString> &last) const
{
    QList<Entry> result;
    if (m_buckets.isEmpty())
        return result;
    // The sets hold no duplicates, so with single-character keys no bucket is read twice. Results
    // follow the sorted order of first, then last, then the order of entries within a bucket,
    // which decides ties in the decoder.
    for (const QString &a : first) {
        for (const QString &b : last) {
            const auto bucket = m_buckets.constFind(a + b);
            if (bucket != m_buckets.constEnd())
                result.append(*bucket);
        }
    }
    return result;
}

} // namespace talmora
