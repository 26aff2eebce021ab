/*
 * Suggests the next word from two sources: counts learned from what followed earlier words, and
 * built-in follower tables. Learning records a word under the single word before it and, where
 * there are two, under that pair as well; forgetting takes one such count back. Suggestions rank
 * repeated learned words above the built-in ones and words seen once below them. Lookups rely on
 * keys having been normalised in the same way when they were stored. The learned tables are pruned
 * as they grow, and can be saved to JSON and read back.
 */
#include "Keyboard/NextWords.h"

#include "Codec/JsonCodec.h"
#include "Vocabulary/TextCharacters.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr qsizetype kWordLength = 32;
// Room for two words of kWordLength and the space between them: 32 + 1 + 32 = 65.
constexpr qsizetype kContextKeyLength = 65;
// Both caps count distinct entries, not how often they were used.
constexpr qint64 kPairCap = 4000;
constexpr qint64 kHalvingThreshold = 2000;
constexpr qint64 kContextCap = 4000;

using Followers = QList<std::pair<QString, QList<QString>>>;

// Length is counted in characters, not UTF-16 units. An empty word is refused, so it never becomes
// a key or a follower through learning.
bool isLearnable(const QString &word)
{
    return !word.isEmpty() && talmora::characters::count(word) <= kWordLength;
}

// Adds up the sizes of the inner tables, so a pair seen ten times still counts as one. An inner
// table left empty adds nothing.
qint64 entryCount(const NextWords::Counts &counts)
{
    qint64 total = 0;
    for (const auto &inner : counts)
        total += inner.size();
    return total;
}

// The entries seen twice or more, their counts halved when asked; words left without entries go.
NextWords::Counts repeatedOnly(const NextWords::Counts &counts, bool halve)
{
    NextWords::Counts kept;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        for (auto entry = it->cbegin(); entry != it->cend(); ++entry) {
            // The test uses the count before halving, so a kept entry never reaches 0: 2 and 3
            // become 1, 5 becomes 2. An entry halved to 1 is dropped by the next pass unless it is
            // learned again in between.
            if (entry.value() >= 2)
                kept[it.key()][entry.key()] = halve ? entry.value() / 2 : entry.value();
        }
    }
    return kept;
}

// Compares keys exactly, so the caller must pass a normalised key. The result points into the
// given table, or is null when the key has no row.
const QList<QString> *followersOf(const Followers &table, const QString &key)
{
    for (const auto &[word, next] : table) {
        if (word == key)
            return &next;
    }
    return nullptr;
}

// Looks the key up without creating it, which operator[] on a non-const hash would do. An unknown
// key gives an empty list.
QList<WordCount> sortedEntries(const NextWords::Counts &counts, const QString &key)
{
    const auto inner = counts.constFind(key);
    if (inner == counts.cend())
        return {};
    QList<WordCount> entries;
    entries.reserve(inner->size());
    for (auto it = inner->cbegin(); it != inner->cend(); ++it)
        entries.append({it.key(), it.value()});
    return sortWordCounts(std::move(entries));
}

// Collects offered words up to a limit, without two that differ only in letter case.
class Offer
{
public:
    explicit Offer(int limit) : m_limit(limit) {}

    void add(const QString &word)
    {
        // The limit is tested before the word is recorded, so a limit of 0 or less accepts
        // nothing.
        if (m_words.size() >= m_limit)
            return;
        // The first spelling offered wins: once "I" is in, a later "i" is dropped. Callers
        // therefore add their sources in order of preference.
        const QString lower = word.toLower();
        if (m_seen.contains(lower))
            return;
        m_seen.insert(lower);
        m_words.append(word);
    }
    void add(const QList<QString> &words)
    {
        for (const QString &word : words)
            add(word);
    }
    void addLearned(const QList<WordCount> &entries, bool seenTwice)
    {
        for (const auto &[word, count] : entries) {
            // Called once with true and once with false, so that built-in words can be placed
            // between the two groups. Each entry passes in exactly one of the calls, and the order
            // of the sorted entries is kept within a group.
            if ((count >= 2) == seenTwice)
                add(NextWords::displayForm(word));
        }
    }
    QList<QString> words() const { return m_words; }

private:
    int m_limit;
    QList<QString> m_words;
    QSet<QString> m_seen;
};

// A whole count of at least 1 that a JSON number holds exactly. Counts below 1, fractions and
// absurdly large counts would break the order of every suggestion, so the model is refused.
std::optional<qint64> countFrom(const QJsonValue &value)
{
    constexpr double kLargestExact = 9007199254740992.0; // 2^53
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is checked before the conversion below, because converting a double that does not
    // fit into qint64 is undefined behaviour.
    if (std::trunc(number) != number || number < 1 || number > kLargestExact)
        return std::nullopt;
    return qint64(number);
}

std::optional<NextWords::Counts> countsFrom(const QJsonValue &value)
{
    // A missing key reads as undefined and gives an empty table, so data that has just one of the
    // two tables still loads.
    if (value.isUndefined() || value.isNull())
        return NextWords::Counts{};
    if (!value.isObject())
        return std::nullopt;
    NextWords::Counts counts;
    const QJsonObject outer = value.toObject();
    for (auto it = outer.begin(); it != outer.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject next = it.value().toObject();
        QHash<QString, qint64> inner;
        for (auto entry = next.begin(); entry != next.end(); ++entry) {
            const std::optional<qint64> count = countFrom(entry.value());
            // One bad count refuses the whole table, and with it the model, instead of loading a
            // part of it.
            if (!count)
                return std::nullopt;
            inner.insert(entry.key(), *count);
        }
        counts.insert(it.key(), std::move(inner));
    }
    return counts;
}

QJsonObject jsonOf(const NextWords::Counts &counts)
{
    QJsonObject outer;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        QJsonObject inner;
        for (auto entry = it->cbegin(); entry != it->cend(); ++entry)
            inner.insert(entry.key(), entry.value());
        outer.insert(it.key(), inner);
    }
    return outer;
}

} // namespace

// Higher counts come first and equal counts go by word. The word comparison matters because
// entries come out of a hash in no fixed order: b 2, a 2 and c 5 become c, a, b.
QList<WordCount> sortWordCounts(QList<WordCount> counts)
{
    std::stable_sort(counts.begin(), counts.end(), [](const WordCount &a, const WordCount &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first < b.first;
    });
    return counts;
}

const QList<QString> NextWords::sentenceStarters = {u"I"_s, u"The"_s, u"I'm"_s};
// Also used to fill up the suggestions after a known word, so the order here shows whenever the
// better sources run short.
const QList<QString> NextWords::commonWords = {u"the"_s, u"I"_s, u"and"_s, u"to"_s, u"a"_s};

const QList<std::pair<QString, QList<QString>>> &NextWords::contextFollowers()
{
    // Keys are two normalised words with one space between them. A capital letter or a typographic
    // apostrophe in a key would make its row unreachable. The followers are written as they are to
    // be shown, best first.
    static const Followers table = {
        {u"see you"_s, {u"soon"_s, u"tomorrow"_s, u"there"_s}},
        {u"on my"_s, {u"way"_s, u"phone"_s, u"own"_s}},
        {u"let me"_s, {u"know"_s, u"check"_s, u"see"_s}},
        {u"thank you"_s, {u"so"_s, u"for"_s, u"very"_s}},
        {u"how are"_s, {u"you"_s, u"things"_s, u"we"_s}},
        {u"looking forward"_s, {u"to"_s}},
        {u"be there"_s, {u"in"_s, u"soon"_s, u"at"_s}},
        {u"there in"_s, {u"a"_s, u"five"_s, u"ten"_s}},
        {u"want to"_s, {u"go"_s, u"see"_s, u"meet"_s}},
        {u"going to"_s, {u"be"_s, u"the"_s, u"get"_s}},
        {u"would you"_s, {u"like"_s, u"be"_s, u"mind"_s}},
        {u"can you"_s, {u"send"_s, u"please"_s, u"help"_s}},
        {u"talk to"_s, {u"you"_s, u"me"_s, u"them"_s}},
        {u"good to"_s, {u"see"_s, u"know"_s, u"hear"_s}},
    };
    return table;
}

const QList<std::pair<QString, QList<QString>>> &NextWords::wordFollowers()
{
    // Keys follow the same rule as above, in lower case with a straight apostrophe, while
    // followers keep their display spelling: the key is "i" but the follower is "I".
    static const Followers table = {
        {u"i"_s, {u"think"_s, u"have"_s, u"don't"_s, u"was"_s, u"love"_s, u"just"_s}},
        {u"i'm"_s, {u"not"_s, u"so"_s, u"going"_s, u"sure"_s, u"on"_s}},
        {u"i'll"_s, {u"be"_s, u"let"_s, u"send"_s, u"call"_s}},
        {u"i've"_s, {u"been"_s, u"got"_s, u"never"_s}},
        {u"i'd"_s, {u"love"_s, u"like"_s, u"be"_s}},
        {u"you"_s, {u"can"_s, u"are"_s, u"know"_s, u"have"_s, u"want"_s}},
        {u"you're"_s, {u"welcome"_s, u"right"_s, u"the"_s}},
        {u"we"_s, {u"can"_s, u"are"_s, u"have"_s, u"should"_s}},
        {u"we're"_s, {u"going"_s, u"not"_s, u"on"_s}},
        {u"they"_s, {u"are"_s, u"were"_s, u"have"_s}},
        {u"he"_s, {u"is"_s, u"was"_s, u"said"_s}},
        {u"she"_s, {u"is"_s, u"was"_s, u"said"_s}},
        {u"it"_s, {u"is"_s, u"was"_s, u"will"_s}},
        {u"it's"_s, {u"a"_s, u"not"_s, u"the"_s, u"so"_s}},
        {u"that"_s, {u"is"_s, u"I"_s, u"was"_s, u"you"_s}},
        {u"that's"_s, {u"a"_s, u"what"_s, u"so"_s, u"great"_s}},
        {u"this"_s, {u"is"_s, u"one"_s, u"week"_s}},
        {u"the"_s, {u"best"_s, u"same"_s, u"first"_s, u"other"_s}},
        {u"a"_s, {u"lot"_s, u"few"_s, u"good"_s, u"little"_s}},
        {u"and"_s, {u"I"_s, u"the"_s, u"then"_s}},
        {u"but"_s, {u"I"_s, u"it"_s, u"the"_s}},
        {u"so"_s, {u"much"_s, u"I"_s, u"it"_s, u"good"_s}},
        {u"to"_s, {u"be"_s, u"the"_s, u"get"_s, u"do"_s, u"see"_s}},
        {u"of"_s, {u"the"_s, u"course"_s, u"my"_s}},
        {u"in"_s, {u"the"_s, u"a"_s, u"my"_s}},
        {u"on"_s, {u"the"_s, u"my"_s, u"it"_s}},
        {u"at"_s, {u"the"_s, u"home"_s, u"work"_s}},
        {u"for"_s, {u"the"_s, u"you"_s, u"a"_s, u"me"_s}},
        {u"with"_s, {u"the"_s, u"you"_s, u"me"_s, u"my"_s}},
        {u"is"_s, {u"a"_s, u"the"_s, u"it"_s, u"not"_s}},
        {u"are"_s, {u"you"_s, u"we"_s, u"they"_s}},
        {u"was"_s, {u"a"_s, u"the"_s, u"so"_s, u"just"_s}},
        {u"be"_s, {u"a"_s, u"there"_s, u"able"_s}},
        {u"have"_s, {u"a"_s, u"to"_s, u"been"_s, u"you"_s}},
        {u"has"_s, {u"been"_s, u"a"_s, u"to"_s}},
        {u"had"_s, {u"a"_s, u"to"_s, u"been"_s}},
        {u"do"_s, {u"you"_s, u"it"_s, u"not"_s}},
        {u"don't"_s, {u"know"_s, u"think"_s, u"want"_s, u"have"_s}},
        {u"can"_s, {u"you"_s, u"I"_s, u"we"_s}},
        {u"can't"_s, {u"wait"_s, u"believe"_s, u"do"_s}},
        {u"will"_s, {u"be"_s, u"you"_s, u"have"_s}},
        {u"would"_s, {u"be"_s, u"you"_s, u"have"_s, u"love"_s}},
        {u"could"_s, {u"you"_s, u"be"_s, u"have"_s}},
        {u"should"_s, {u"be"_s, u"I"_s, u"we"_s}},
        {u"what"_s, {u"are"_s, u"is"_s, u"do"_s, u"time"_s}},
        {u"what's"_s, {u"up"_s, u"the"_s, u"your"_s}},
        {u"how"_s, {u"are"_s, u"about"_s, u"do"_s, u"is"_s}},
        {u"how's"_s, {u"it"_s, u"your"_s, u"the"_s}},
        {u"when"_s, {u"you"_s, u"I"_s, u"is"_s}},
        {u"where"_s, {u"are"_s, u"is"_s, u"do"_s}},
        {u"why"_s, {u"not"_s, u"is"_s, u"do"_s}},
        {u"who"_s, {u"is"_s, u"are"_s, u"was"_s}},
        {u"my"_s, {u"own"_s, u"friend"_s, u"phone"_s, u"mom"_s}},
        {u"your"_s, {u"own"_s, u"phone"_s, u"place"_s}},
        {u"me"_s, {u"know"_s, u"and"_s, u"too"_s, u"a"_s}},
        {u"let"_s, {u"me"_s, u"us"_s, u"you"_s}},
        {u"let's"_s, {u"go"_s, u"do"_s, u"see"_s, u"meet"_s}},
        {u"just"_s, {u"a"_s, u"got"_s, u"wanted"_s, u"want"_s}},
        {u"not"_s, {u"sure"_s, u"a"_s, u"the"_s}},
        {u"get"_s, {u"a"_s, u"the"_s, u"it"_s, u"back"_s}},
        {u"got"_s, {u"it"_s, u"a"_s, u"to"_s}},
        {u"going"_s, {u"to"_s, u"on"_s, u"back"_s}},
        {u"want"_s, {u"to"_s, u"it"_s, u"a"_s}},
        {u"need"_s, {u"to"_s, u"a"_s, u"it"_s}},
        {u"see"_s, {u"you"_s, u"it"_s, u"the"_s}},
        {u"talk"_s, {u"to"_s, u"about"_s, u"later"_s, u"soon"_s}},
        {u"thank"_s, {u"you"_s}},
        {u"thanks"_s, {u"for"_s, u"so"_s, u"again"_s}},
        {u"love"_s, {u"you"_s, u"it"_s, u"the"_s}},
        {u"miss"_s, {u"you"_s}},
        {u"good"_s, {u"morning"_s, u"night"_s, u"luck"_s, u"idea"_s}},
        {u"great"_s, {u"idea"_s, u"job"_s, u"day"_s}},
        {u"happy"_s, {u"birthday"_s, u"to"_s, u"new"_s}},
        {u"sounds"_s, {u"good"_s, u"great"_s, u"like"_s}},
        {u"no"_s, {u"problem"_s, u"worries"_s, u"one"_s}},
        {u"feel"_s, {u"free"_s, u"like"_s, u"better"_s}},
        {u"looking"_s, {u"forward"_s, u"for"_s, u"at"_s}},
        {u"forward"_s, {u"to"_s}},
        {u"all"_s, {u"the"_s, u"of"_s, u"good"_s}},
        {u"one"_s, {u"of"_s, u"more"_s, u"day"_s}},
        {u"some"_s, {u"of"_s, u"time"_s, u"more"_s}},
        {u"about"_s, {u"the"_s, u"it"_s, u"to"_s}},
        {u"there"_s, {u"is"_s, u"are"_s, u"was"_s}},
        {u"there's"_s, {u"a"_s, u"no"_s, u"nothing"_s}},
        {u"if"_s, {u"you"_s, u"I"_s, u"it"_s}},
        {u"or"_s, {u"not"_s, u"the"_s, u"something"_s}},
        {u"wanted"_s, {u"to"_s}},
        {u"trying"_s, {u"to"_s}},
        {u"able"_s, {u"to"_s}},
        {u"sure"_s, {u"thing"_s, u"I"_s, u"what"_s}},
        {u"okay"_s, {u"I"_s, u"so"_s, u"thanks"_s}},
        {u"yes"_s, {u"I"_s, u"please"_s, u"it's"_s}},
        {u"hey"_s, {u"how"_s, u"what"_s, u"are"_s}},
        {u"hi"_s, {u"how"_s, u"I"_s, u"there"_s}},
        {u"hope"_s, {u"you"_s, u"you're"_s, u"it"_s}},
        {u"call"_s, {u"me"_s, u"you"_s, u"it"_s}},
        {u"text"_s, {u"me"_s, u"you"_s}},
        {u"tell"_s, {u"me"_s, u"you"_s, u"him"_s, u"her"_s}},
        {u"right"_s, {u"now"_s, u"there"_s, u"away"_s}},
        {u"last"_s, {u"night"_s, u"week"_s, u"time"_s}},
        {u"next"_s, {u"week"_s, u"time"_s, u"day"_s}},
        {u"tomorrow"_s, {u"morning"_s, u"I"_s, u"at"_s}},
        {u"today"_s, {u"I"_s, u"is"_s, u"was"_s}},
    };
    return table;
}

// Makes spellings of one word share a key: "Don’t" and "don't" both become "don't". Learning,
// forgetting and lookup must go through here, or they would miss each other's entries.
QString NextWords::normalized(QStringView word)
{
    QString text = word.toString().toLower();
    text.replace(u'\u2019', u'\'');
    return text;
}

QString NextWords::displayForm(const QString &word)
{
    if (word == u"i"_s || word.startsWith(u"i'"_s))
        return u'I' + word.sliced(1);
    return word;
}

// For the context "see", "you" and the next word "Soon", this adds one to "soon" under "you" and
// one to "soon" under "see you". Words before the last two are ignored, and an empty context
// teaches nothing.
void NextWords::learn(const QList<QString> &context, const QString &next)
{
    if (context.isEmpty())
        return;
    const QString n = normalized(next);
    learnPair(normalized(context.last()), n);
    if (context.size() < 2)
        return;

    const QString key = normalized(context[context.size() - 2]) + u' ' + normalized(context.last());
    if (talmora::characters::count(key) > kContextKeyLength || !isLearnable(n))
        return;
    ++m_learnedContexts[key][n];
    pruneContexts();
}

void NextWords::learnPair(const QString &previous, const QString &next)
{
    if (!isLearnable(previous) || !isLearnable(next))
        return;
    // Creates the entry with 0 if it is new. The reference must not be used after prune, which
    // replaces the table it points into.
    qint64 &count = m_learned[previous][next];
    // A previous value of 0 means a new pair, so m_pairCount tracks the number of entries without
    // walking the table for each word.
    if (count++ == 0)
        ++m_pairCount;
    if (m_pairCount > kPairCap)
        prune();
}

void NextWords::prune()
{
    // Counting the survivors first decides whether to halve. Up to 2000 repeated pairs keep their
    // counts; with more, for example 2500, the counts are halved so that rarely used pairs fall to
    // 1 and can go in the next pass.
    qint64 survivors = 0;
    for (const auto &inner : std::as_const(m_learned)) {
        for (const qint64 count : inner)
            survivors += count >= 2 ? 1 : 0;
    }
    m_learned = repeatedOnly(m_learned, survivors > kHalvingThreshold);
    // Pairs were dropped in bulk, so the running count has to be taken again from the table.
    m_pairCount = entryCount(m_learned);
}

void NextWords::pruneContexts()
{
    if (entryCount(m_learnedContexts) <= kContextCap)
        return;
    // Unlike the single-word table, this one is halved in any case. If the repeated entries alone
    // still exceed the cap, the table is emptied, so it holds at most 4000 entries afterwards.
    m_learnedContexts = repeatedOnly(m_learnedContexts, true);
    if (entryCount(m_learnedContexts) > kContextCap)
        m_learnedContexts.clear();
}

// Takes back one learned occurrence in both tables. Words that were never learned are left alone,
// since find creates no entries.
void NextWords::forget(const QList<QString> &context, const QString &next)
{
    if (context.isEmpty())
        return;
    const QString p = normalized(context.last());
    const QString n = normalized(next);

    if (const auto inner = m_learned.find(p); inner != m_learned.end()) {
        if (const auto entry = inner->find(n); entry != inner->end()) {
            if (*entry >= 2) {
                --*entry;
            } else {
                inner->erase(entry);
                // Removing the last occurrence removes the pair, so m_pairCount must follow or
                // pruning would start too early.
                m_pairCount = std::max<qint64>(0, m_pairCount - 1);
            }
        }
    }

    // Must be built exactly as in learn, or the entry for the two words would not be found.
    const QString key =
        context.size() >= 2 ? normalized(context[context.size() - 2]) + u' ' + p : p;
    if (const auto inner = m_learnedContexts.find(key); inner != m_learnedContexts.end()) {
        if (const auto entry = inner->find(n); entry != inner->end()) {
            if (*entry < 2)
                inner->erase(entry);
            else
                --*entry;
        }
    }
}

// With two or more words, what is known about the last pair goes ahead of what is known about the
// last word alone. With nothing learned, "see you" and a limit of 3 give "soon", "tomorrow",
// "there".
QList<QString> NextWords::suggestions(const QList<QString> &context, int limit,
                                      bool sentenceStart) const
{
    if (context.size() < 2) {
        const std::optional<QString> word =
            context.isEmpty() ? std::nullopt : std::optional<QString>(context.first());
        return followers(word, limit, sentenceStart);
    }
    // Needed before the final cut, because mid takes a length of -1 as the rest of the list.
    if (limit <= 0)
        return {};
    const QString key = normalized(context[context.size() - 2]) + u' ' + normalized(context.last());
    const QList<WordCount> entries = sortedEntries(m_learnedContexts, key);

    // Gather everything first, then keep the first limit words without case duplicates.
    Offer offer(std::numeric_limits<int>::max());
    offer.addLearned(entries, true);
    if (const QList<QString> *table = followersOf(contextFollowers(), key))
        offer.add(*table);
    offer.addLearned(entries, false);
    // Brings up to limit distinct words itself, so the joined result is never shorter than the
    // single-word one, even when some of them repeat earlier words.
    offer.add(followers(context.last(), limit, sentenceStart));
    return offer.words().mid(0, limit);
}

QList<QString> NextWords::followers(const std::optional<QString> &word, int limit,
                                    bool sentenceStart) const
{
    if (limit < 1)
        return {};
    Offer offer(limit);
    const QString n = word ? normalized(*word) : QString();
    // Reached without a word or with an empty one. This is the one place where sentenceStart has
    // an effect.
    if (n.isEmpty()) {
        offer.add(sentenceStart ? sentenceStarters : commonWords);
        return offer.words();
    }
    const QList<WordCount> entries = sortedEntries(m_learned, n);
    offer.addLearned(entries, true);
    if (const QList<QString> *table = followersOf(wordFollowers(), n))
        offer.add(*table);
    offer.addLearned(entries, false);
    // Fills the places still free. For "thank" with nothing learned and a limit of 3, the table
    // gives "you" and this adds "the" and "I".
    offer.add(commonWords);
    return offer.words();
}

// The pair count is not written, since it can be worked out from the learned table when reading.
QByteArray NextWords::encoded() const
{
    QJsonObject object;
    object.insert("learned"_L1, jsonOf(m_learned));
    object.insert("learnedContexts"_L1, jsonOf(m_learnedContexts));
    return json::encode(object);
}

// Absent when the text is no JSON object or when either table is refused. Words are taken as they
// are stored, without normalising them again.
std::optional<NextWords> NextWords::decoded(QByteArrayView json)
{
    const std::optional<QJsonObject> object = json::decodeObject(json);
    if (!object)
        return std::nullopt;
    std::optional<Counts> learned = countsFrom(object->value("learned"_L1));
    std::optional<Counts> contexts = countsFrom(object->value("learnedContexts"_L1));
    if (!learned || !contexts)
        return std::nullopt;
    NextWords model;
    model.m_learned = std::move(*learned);
    // The count must be set before the cap is tested below, because a new model starts without
    // these pairs. The context table is not trimmed here; that happens when the next context is
    // learned.
    model.m_pairCount = entryCount(model.m_learned);
    model.m_learnedContexts = std::move(*contexts);
    if (model.m_pairCount > kPairCap)
        model.prune();
    return model;
}

} // namespace talmora
