/*
 * Suggests, completes and corrects words for the text at the cursor. The constructor turns the
 * lexicon into keys of small letter codes, buckets them by first and second letter for corrections
 * and sorts an index over them for prefix search; the queries only read these tables. suggestions
 * ties the rest together: without a partial word it asks for next words, otherwise it gathers
 * completions and then tries a contraction, the lexicon form or a ranked correction, in that
 * order. Correction scores are costs, so lower is better, while completions put higher scores
 * first.
 */
#include "Keyboard/WordPredictor.h"

#include "Keyboard/SwipeDecoder.h"
#include "Vocabulary/TextCharacters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr qsizetype kMaximumTypedKey = 24;
// Counts positions in key order, not by frequency: when a short prefix has more matches than this,
// the ones later in the order are not considered.
constexpr qsizetype kCompletionScanLimit = 12000;
constexpr int kCancellationStride = 128;
// Caps the cost of one tap and also stands in for a letter without evidence, so the tap term adds
// at most 2.5 * 0.3 = 0.75 to a score.
constexpr float kMaximumTapCost = 2.5f;
constexpr float kTapWeight = 0.3f;
constexpr float kFrequencyWeight = 0.18f;
constexpr float kContextBonus = 0.2f;
// Added to a logarithmic weight, so a boosted completion ranks as if it were about 32 times as
// frequent.
constexpr float kBoost = 1.5f;
// On the same logarithmic scale, a learned word ranks like a listed word of frequency 1000.
constexpr float kLearnedCompletionScore = 3.0f;
constexpr float kAcceptedScore = 0.5f;
constexpr float kAcceptedMargin = 0.06f;
constexpr float kShortWordCost = 0.1f;
constexpr double kNeighbourDistance = 1.2;

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

// Letters, "'" and "’" only.
bool isWordOfLetters(const QString &word)
{
    for (const QStringView character : characters::split(word)) {
        if (!characters::isLetter(character) &&
            !(character.size() == 1 && isApostrophe(character.front())))
            return false;
    }
    return true;
}

// corrections compares the typed word in this form, so "don't" and "dont" reach the same
// candidates at the same costs.
WordPredictor::Key lettersOf(const WordPredictor::Key &key)
{
    WordPredictor::Key letters;
    letters.reserve(key.size());
    for (const char code : key) {
        if (code != WordPredictor::kApostrophe)
            letters.append(code);
    }
    return letters;
}

// Bit n stands for the letter with code n: "cab" sets bits 0, 1 and 2, and repeated letters change
// nothing.
quint32 letterMaskOf(const WordPredictor::Key &key)
{
    quint32 mask = 0;
    for (const char code : key) {
        if (code != WordPredictor::kApostrophe)
            mask |= 1u << code;
    }
    return mask;
}

// The letters beside any letter of the mask on the keyboard.
quint32 neighbourMaskOf(quint32 letters)
{
    // A key is not its own neighbour in the table, so a letter of the input mask appears in the
    // result only when another letter of the mask lies beside it.
    quint32 mask = 0;
    for (char a = 0; a < 26; ++a) {
        if (!(letters & (1u << a)))
            continue;
        for (char b = 0; b < 26; ++b) {
            if (WordPredictor::areNeighbours(a, b))
                mask |= 1u << b;
        }
    }
    return mask;
}

// What the typed letters allow the edit cost to learn from a candidate's letters alone.
struct TypedLetters
{
    quint32 letters = 0;
    quint32 neighbours = 0;
    // Letters whose first place in the typed key is beside a key it neighbours: deleting them
    // there costs 0.45, not 0.7.
    quint32 cheapDeletions = 0;

    // neighbours is computed from the member letters, so letters must stay declared before it. The
    // loop below shifts by every code it meets, so the key is expected without apostrophes, as
    // corrections passes it.
    explicit TypedLetters(const WordPredictor::Key &typed)
        : letters(letterMaskOf(typed)), neighbours(neighbourMaskOf(letters))
    {
        quint32 seen = 0;
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const char t = typed[i];
            if (seen & (1u << t))
                continue;
            seen |= 1u << t;
            if ((i > 0 && WordPredictor::areNeighbours(typed[i - 1], t)) ||
                (i + 1 < typed.size() && WordPredictor::areNeighbours(typed[i + 1], t)))
                cheapDeletions |= 1u << t;
        }
    }
};

// The least edit cost between the typed key and a candidate that their letters allow. A letter
// of one key that the other lacks needs an operation of its own at its first place, none
// below 0.45 there: a candidate's letter an insertion (0.55) or a substitution (0.45 beside a
// typed letter, else 1.0); a typed letter a deletion (0.45 or 0.7) or a substitution (0.45
// beside a candidate's letter, else 1.0). Each side's operations are distinct, so the larger
// side's sum is a bound.
float leastCostByLetters(const TypedLetters &typed, const WordPredictor::Word &word)
{
    // Typed "cat" against "cab" leaves b on the candidate's side and t on the typed side. One
    // substitution can settle both, so the sides are compared by their maximum; adding them could
    // reject a candidate that is within the limit.
    const quint32 candidateOnly = word.letterMask & ~typed.letters;
    const quint32 typedOnly = typed.letters & ~word.letterMask;
    const quint32 typedCheap = typedOnly & (word.neighbourMask | typed.cheapDeletions);
    const float candidateSide = 0.45f * float(std::popcount(candidateOnly & typed.neighbours)) +
                                0.55f * float(std::popcount(candidateOnly & ~typed.neighbours));
    const float typedSide = 0.45f * float(std::popcount(typedCheap)) +
                            0.7f * float(std::popcount(typedOnly & ~typedCheap));
    return std::max(candidateSide, typedSide);
}

// The most a correction may cost, by number of typed letters. For one or two letters, 0.6 admits
// one inserted letter (0.55) or one slip to a neighbouring key (0.45), but not a substitution by a
// distant key (1.0).
float costLimit(qsizetype letters)
{
    if (letters <= 2)
        return 0.6f;
    if (letters == 3)
        return 1.0f;
    if (letters <= 5)
        return 1.3f;
    return 1.8f;
}

// The typed word's first character is upper case.
bool startsWithCapital(const QString &typed)
{
    return !typed.isEmpty() && characters::isUppercase(characters::first(typed));
}

QString upperCasingFirst(const QString &word)
{
    if (word.isEmpty())
        return word;
    const QStringView first = characters::first(word);
    // The first character may take more than one UTF-16 unit, so the rest starts after its size,
    // not at index 1.
    return first.toString().toUpper() + word.sliced(first.size());
}

// A correction is applied only when it is clearly the best and close enough.
std::optional<QString> accepted(const QList<WordPredictor::Ranked> &ranked, const QString &typed)
{
    // Expects ranked sorted with the lowest score first. With scores 0.10 and 0.14 the gap of 0.04
    // is under the margin of 0.06, so neither word is applied.
    if (ranked.isEmpty() || ranked[0].score > kAcceptedScore)
        return std::nullopt;
    if (ranked.size() >= 2 && ranked[1].score - ranked[0].score < kAcceptedMargin)
        return std::nullopt;
    // For one or two typed characters only a nearly free edit passes, such as an added apostrophe
    // at 0.05; even doubling a letter costs 0.25 and is refused.
    if (characters::count(typed) <= 2 && ranked[0].cost > kShortWordCost)
        return std::nullopt;
    return ranked[0].word;
}

using NeighbourTable = std::array<std::array<bool, 27>, 27>;

const NeighbourTable &neighbourTable()
{
    // Built once, on first use, and shared by every predictor. Indexing by the first unit minus
    // 'a' relies on each centre being keyed by a lower-case ASCII letter.
    static const NeighbourTable table = [] {
        const SwipeDecoder::KeyCenters centres = SwipeDecoder::keyCenters(0, 0, 1, 1, 0, 0);
        NeighbourTable result{};
        for (auto a = centres.cbegin(); a != centres.cend(); ++a) {
            for (auto b = centres.cbegin(); b != centres.cend(); ++b) {
                const QPointF d = a.value() - b.value();
                // Comparing the iterators keeps a key from counting as its own neighbour, since
                // its distance of 0 would pass the limit.
                result[a.key().front().unicode() - u'a'][b.key().front().unicode() - u'a'] =
                    a != b && std::hypot(d.x(), d.y()) <= kNeighbourDistance;
            }
        }
        return result;
    }();
    return table;
}

} // namespace

// Keys are lower case without an apostrophe, because callers look up the lower-cased typed word.
// The lookup comes before the check for known words, so an entry is expanded even when the word is
// also listed or learned.
const QHash<QString, QString> &WordPredictor::contractions()
{
    static const QHash<QString, QString> table = {
        {u"im"_s, u"I'm"_s},
        {u"ive"_s, u"I've"_s},
        {u"dont"_s, u"don't"_s},
        {u"cant"_s, u"can't"_s},
        {u"wont"_s, u"won't"_s},
        {u"didnt"_s, u"didn't"_s},
        {u"doesnt"_s, u"doesn't"_s},
        {u"isnt"_s, u"isn't"_s},
        {u"wasnt"_s, u"wasn't"_s},
        {u"arent"_s, u"aren't"_s},
        {u"werent"_s, u"weren't"_s},
        {u"havent"_s, u"haven't"_s},
        {u"hasnt"_s, u"hasn't"_s},
        {u"hadnt"_s, u"hadn't"_s},
        {u"wouldnt"_s, u"wouldn't"_s},
        {u"couldnt"_s, u"couldn't"_s},
        {u"shouldnt"_s, u"shouldn't"_s},
        {u"mustnt"_s, u"mustn't"_s},
        {u"neednt"_s, u"needn't"_s},
        {u"aint"_s, u"ain't"_s},
        {u"thats"_s, u"that's"_s},
        {u"whats"_s, u"what's"_s},
        {u"theres"_s, u"there's"_s},
        {u"heres"_s, u"here's"_s},
        {u"hes"_s, u"he's"_s},
        {u"shes"_s, u"she's"_s},
        {u"whos"_s, u"who's"_s},
        {u"wheres"_s, u"where's"_s},
        {u"hows"_s, u"how's"_s},
        {u"youre"_s, u"you're"_s},
        {u"theyre"_s, u"they're"_s},
        {u"youve"_s, u"you've"_s},
        {u"weve"_s, u"we've"_s},
        {u"theyve"_s, u"they've"_s},
        {u"youll"_s, u"you'll"_s},
        {u"theyll"_s, u"they'll"_s},
        {u"itll"_s, u"it'll"_s},
        {u"youd"_s, u"you'd"_s},
        {u"theyd"_s, u"they'd"_s},
        {u"wouldve"_s, u"would've"_s},
        {u"couldve"_s, u"could've"_s},
        {u"shouldve"_s, u"should've"_s},
        {u"yall"_s, u"y'all"_s},
    };
    return table;
}

// These count as known words whether or not the lexicon lists them, so the ranked corrections are
// never applied to them. Entries must be lower case to match the lookup.
const QSet<QString> &WordPredictor::shorthand()
{
    static const QSet<QString> words = {
        u"u"_s,      u"ur"_s,      u"r"_s,     u"k"_s,     u"kk"_s,    u"ok"_s,    u"pls"_s,
        u"plz"_s,    u"thx"_s,     u"ty"_s,    u"tysm"_s,  u"np"_s,    u"bc"_s,    u"cuz"_s,
        u"rn"_s,     u"tmrw"_s,    u"tmr"_s,   u"tn"_s,    u"idk"_s,   u"idc"_s,   u"imo"_s,
        u"imho"_s,   u"tbh"_s,     u"ngl"_s,   u"fr"_s,    u"btw"_s,   u"lol"_s,   u"lmao"_s,
        u"lmk"_s,    u"omg"_s,     u"smh"_s,   u"brb"_s,   u"gtg"_s,   u"wyd"_s,   u"hbu"_s,
        u"wbu"_s,    u"ily"_s,     u"jk"_s,    u"nvm"_s,   u"irl"_s,   u"asap"_s,  u"fyi"_s,
        u"ikr"_s,    u"ttyl"_s,    u"gonna"_s, u"wanna"_s, u"gotta"_s, u"kinda"_s, u"sorta"_s,
        u"ya"_s,     u"yea"_s,     u"yeah"_s,  u"nah"_s,   u"yep"_s,   u"nope"_s,  u"haha"_s,
        u"hahaha"_s, u"lmfao"_s,   u"bday"_s,  u"bf"_s,    u"gf"_s,    u"af"_s,    u"asf"_s,
        u"dm"_s,     u"dms"_s,     u"pic"_s,   u"pics"_s,  u"vibe"_s,  u"vibes"_s, u"sus"_s,
        u"lowkey"_s, u"highkey"_s,
    };
    return words;
}

// Offensive words the keyboard never proposes on its own; the user can still type them.
const QSet<QString> &WordPredictor::blockedWords()
{
    static const QSet<QString> words = {
        u"fuck"_s,   u"fucking"_s, u"fucked"_s,  u"fucker"_s,  u"shit"_s,
        u"shitty"_s, u"bitch"_s,   u"bastard"_s, u"asshole"_s, u"cunt"_s,
        u"dick"_s,   u"pussy"_s,   u"whore"_s,   u"slut"_s,    u"motherfucker"_s,
    };
    return words;
}

// Each prefix blocks every word that begins with it. A word whose letters also open harmless words
// belongs in blockedWords, which matches whole words only.
const QList<QString> &WordPredictor::blockedPrefixes()
{
    static const QList<QString> prefixes = {
        u"fuck"_s,  u"shit"_s, u"bitch"_s, u"cunt"_s,     u"asshol"_s,  u"motherfuck"_s, u"nigge"_s,
        u"faggo"_s, u"wank"_s, u"twat"_s,  u"cocksuck"_s, u"jackass"_s, u"bullshit"_s,
    };
    return prefixes;
}

bool WordPredictor::isBlocked(const QString &lowerCased)
{
    if (blockedWords().contains(lowerCased))
        return true;
    return std::any_of(blockedPrefixes().cbegin(), blockedPrefixes().cend(),
                       [&](const QString &prefix) { return lowerCased.startsWith(prefix); });
}

bool WordPredictor::areNeighbours(char a, char b)
{
    // char may be signed, so both ends are checked before the codes index the table; a code
    // outside it has no neighbours.
    if (a < 0 || a > kApostrophe || b < 0 || b > kApostrophe)
        return false;
    return neighbourTable()[a][b];
}

std::optional<WordPredictor::Key> WordPredictor::key(const QString &word)
{
    // Only ASCII letters and apostrophes are valid, each a single UTF-16 unit, so any other
    // unit (a digit, an accent, half of a pair, a combining mark) makes the whole key invalid.
    const QString lower = word.toLower();
    // "can't" becomes 2, 0, 13, kApostrophe, 19, with either kind of apostrophe. An empty word
    // gives an empty key, not nullopt, so callers test for both.
    Key result;
    result.reserve(lower.size());
    for (const QChar c : lower) {
        if (c >= u'a' && c <= u'z')
            result.append(char(c.unicode() - u'a'));
        else if (isApostrophe(c))
            result.append(kApostrophe);
        else
            return std::nullopt;
    }
    return result;
}

WordPredictor::WordPredictor(SwipeLexicon lexicon, const QSet<QString> &learned)
    : m_lexicon(std::move(lexicon))
{
    // Read from the member, because the parameter has been moved from.
    const QList<SwipeLexicon::Entry> &entries = m_lexicon.entries();
    m_words.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        std::optional<Key> wordKey = key(entries[i].word);
        // Words without a usable key are left out, so a position in m_words can differ from the
        // position in the lexicon; each word therefore stores its lexicon position i.
        if (!wordKey || wordKey->isEmpty())
            continue;
        const qint16 letterCount = qint16(std::count_if(
            wordKey->cbegin(), wordKey->cend(), [](char code) { return code != kApostrophe; }));
        // Raising the frequency to at least 1 keeps the weight from going negative or infinite:
        // frequency 0 gives 0 and 1000 gives 3.
        const float weight = float(std::log10(std::max(1.0, entries[i].frequency)));
        const quint32 mask = letterMaskOf(*wordKey);
        // The key is moved away within this list, so the letter count and the mask have to be
        // taken from it beforehand.
        m_words.append(
            {qint32(i), std::move(*wordKey), letterCount, weight, mask, neighbourMaskOf(mask)});
    }
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        const Key letters = lettersOf(m_words[w].key);
        if (letters.size() >= 1)
            m_byFirst[letters[0]].append(w);
        if (letters.size() >= 2)
            m_bySecond[letters[1]].append(w);
    }
    m_order.resize(m_words.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    // Words with equal keys, such as two that differ only in capitals, keep their lexicon order;
    // index then finds the earlier entry.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](qint32 a, qint32 b) { return m_words[a].key < m_words[b].key; });
    for (const QString &word : learned)
        m_learned.insert(word.toLower());
}

// Binary search for the first position in m_order whose key is not less than wanted, or
// m_order.size() when there is none. A prefix sorts before its extensions, so the keys that start
// with wanted form one run from here.
qsizetype WordPredictor::lowerBound(const Key &wanted) const
{
    qsizetype lo = 0;
    qsizetype hi = m_order.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (m_words[m_order[mid]].key < wanted)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Returns a position in m_words, not in the lexicon. Case and the kind of apostrophe do not
// matter, but its presence does: "dont" does not find "don't".
std::optional<qsizetype> WordPredictor::index(const QString &word) const
{
    const std::optional<Key> wanted = key(word);
    if (!wanted || wanted->isEmpty())
        return std::nullopt;
    const qsizetype position = lowerBound(*wanted);
    if (position < m_order.size() && m_words[m_order[position]].key == *wanted)
        return m_order[position];
    return std::nullopt;
}

bool WordPredictor::isKnown(const QString &word) const
{
    return isLearnedShorthandOrListed(word.toLower());
}

// Expects lower case, since the learned words and the shorthand are stored that way; only the
// lexicon lookup folds case itself.
bool WordPredictor::isLearnedShorthandOrListed(const QString &lowerCased) const
{
    return m_learned.contains(lowerCased) || shorthand().contains(lowerCased) ||
           index(lowerCased).has_value();
}

bool WordPredictor::expandsToContraction(const QString &word)
{
    return contractions().contains(word.toLower());
}

std::optional<QString> WordPredictor::lexiconForm(const QString &word) const
{
    // Only an all-lower-case word is replaced, so capitals the user typed survive. If the lexicon
    // lists "Paris", "paris" gives "Paris" and "PARIS" gives nullopt, which tells callers there is
    // nothing to change.
    if (word != word.toLower())
        return std::nullopt;
    const std::optional<qsizetype> found = index(word);
    if (!found)
        return std::nullopt;
    QString form = m_lexicon.entries()[m_words[*found].entry].word;
    // Both kinds of apostrophe share one key, so the listed form is turned to the kind that was
    // typed; otherwise a correctly typed word would be reported as a change.
    if (word.contains(u'\u2019'))
        form.replace(u'\'', u'\u2019');
    if (form == word)
        return std::nullopt;
    return form;
}

QString WordPredictor::matchCase(const QString &typed, const QString &word)
{
    qsizetype letters = 0;
    bool allUpper = true;
    for (const QStringView character : characters::split(typed)) {
        if (!characters::isLetter(character))
            continue;
        ++letters;
        allUpper = allUpper && characters::isUppercase(character);
    }
    // Two letters are needed to tell all capitals from one leading capital: for "don't", typed
    // "DONT" gives "DON'T" and "Dont" gives "Don't". A lone "I" only capitalises the first
    // character. Typed lower case leaves the word's own capitals alone.
    if (letters >= 2 && allUpper)
        return word.toUpper();
    if (startsWithCapital(typed))
        return upperCasingFirst(word);
    return word;
}

// Weighted edit distance from typed to candidate, kept row by row. "helo" to "hello" costs 0.25,
// "teh" to "the" 0.5 and "dont" to "don't" 0.05. Beyond the limit the result may be infinity or a
// finite cost above it, so callers must still compare it with the limit.
float WordPredictor::editCost(const Key &typed, const Key &candidate, float limit)
{
    const NeighbourTable &adjacent = neighbourTable();
    const qsizetype n = typed.size();
    const qsizetype m = candidate.size();

    // Three rows and the candidate's insertion costs: on the stack for every word of the list
    // (this runs for thousands of candidates per keystroke), on the heap past that.
    constexpr qsizetype kStackColumns = 64;
    std::array<float, 4 * kStackColumns> stack;
    std::vector<float> heap;
    float *cells = stack.data();
    if (m + 1 > kStackColumns) {
        heap.resize(4 * size_t(m + 1));
        cells = heap.data();
    }
    // Matches the buffer chosen above, 64 columns on the stack or m + 1 on the heap, so the four
    // rows fill it without overlapping.
    const qsizetype width = std::max(m + 1, kStackColumns);
    float *insertions = cells;
    float *older = cells + width;
    float *previous = cells + 2 * width;
    float *current = cells + 3 * width;

    insertions[0] = 0;
    for (qsizetype j = 1; j <= m; ++j) {
        const char c = candidate[j - 1];
        // An apostrophe is almost free, the second of a doubled letter is cheap, and any other
        // missing letter costs 0.55.
        insertions[j] = c == kApostrophe ? 0.05f : (j > 1 && c == candidate[j - 2]) ? 0.25f : 0.55f;
    }
    // Only cells that can stay within the limit are computed: such a cell needs a neighbour
    // above, to the left or two rows up (a transposition) within it, as every step costs
    // something or nothing. Cells past a row's computed end count as beyond the limit.
    constexpr float beyond = std::numeric_limits<float>::infinity();
    // Row 0 reaches the candidate's letters from an empty typed key by insertions alone.
    // previousReach is the last column within the limit.
    previous[0] = 0;
    qsizetype previousReach = 0;
    for (qsizetype j = 1; j <= m; ++j) {
        previous[j] = previous[j - 1] + insertions[j];
        if (previous[j] <= limit)
            previousReach = j;
    }
    qsizetype previousEnd = m;
    // These values stand for a row that does not exist yet: olderReach + 2 is 0, so it never
    // widens the first row, and no column counts as computed.
    qsizetype olderReach = -2;
    qsizetype olderEnd = -1;
    float previousMinimum = 0;

    for (qsizetype i = 1; i <= n; ++i) {
        const char t = typed[i - 1];
        // Deleting a repeated letter costs 0.3, a letter next to a neighbouring key in the typed
        // word 0.45, and any other 0.7.
        float deletion = 0.7f;
        if (i > 1 && t == typed[i - 2])
            deletion = 0.3f;
        else if ((i > 1 && adjacent[typed[i - 2]][t]) || (i < n && adjacent[typed[i]][t]))
            deletion = 0.45f;

        const qsizetype end = std::min(m, std::max(previousReach + 1, olderReach + 2));
        current[0] = previous[0] + deletion;
        float rowMinimum = current[0];
        // -1 marks a row with no cell within the limit so far; the next row then gets no columns
        // from it.
        qsizetype reach = current[0] <= limit ? 0 : -1;
        qsizetype j = 1;
        for (; j <= end; ++j) {
            const char c = candidate[j - 1];
            const float substitution = t == c ? 0.0f : adjacent[t][c] ? 0.45f : 1.0f;
            // The rows are reused and the stack buffer starts uninitialised, so a cell past the
            // computed end holds a stale or undefined value and must not be read.
            const float above = j <= previousEnd ? previous[j] : beyond;
            const float diagonal = j - 1 <= previousEnd ? previous[j - 1] : beyond;
            float best = std::min(
                {current[j - 1] + insertions[j], above + deletion, diagonal + substitution});
            // Two swapped letters cost 0.5, counted from the cell two rows up and two columns
            // left, before both letters. Equal letters are excluded, as they already match at no
            // cost.
            if (i > 1 && j > 1 && t != c && t == candidate[j - 2] && c == typed[i - 2] &&
                j - 2 <= olderEnd)
                best = std::min(best, older[j - 2] + 0.5f);
            current[j] = best;
            rowMinimum = std::min(rowMinimum, best);
            if (best <= limit)
                reach = j;
        }
        // Past the end only insertions along the row can stay within the limit.
        for (; j <= m && current[j - 1] + insertions[j] <= limit; ++j) {
            current[j] = current[j - 1] + insertions[j];
            reach = j;
        }
        // Later rows build on this row or, through a swap, on the one before it, so both must be
        // out of reach before giving up. With limit 1.3 and a row minimum of 1.4, a previous
        // minimum of 0.9 stops the search, while 0.7 could still give 1.2.
        if (rowMinimum > limit && previousMinimum + 0.5f > limit)
            return beyond;
        previousMinimum = rowMinimum;
        olderReach = previousReach;
        olderEnd = previousEnd;
        previousReach = reach;
        // j stands one past the last column written by either loop.
        previousEnd = j - 1;
        // The two swaps rotate the rows: previous becomes older, current becomes previous, and the
        // oldest row is reused for the next round.
        std::swap(older, previous);
        std::swap(previous, current);
    }
    // If the last row stopped short of column m, its final cell was never computed and the cost is
    // over the limit.
    return previousEnd == m ? previous[m] : beyond;
}

QList<QString> WordPredictor::completions(const QString &prefix, int limit,
                                          const QSet<QString> &boost) const
{
    if (limit <= 0)
        return {};
    const QString lowerPrefix = prefix.toLower();
    const std::optional<Key> prefixKey = key(lowerPrefix);
    if (!prefixKey || prefixKey->isEmpty())
        return {};

    struct Scored
    {
        QString word;
        float score;
    };
    QList<Scored> found;
    QSet<QString> listed;
    const qsizetype start = lowerBound(*prefixKey);
    for (qsizetype position = start;
         position < m_order.size() && position - start < kCompletionScanLimit; ++position) {
        const Word &word = m_words[m_order[position]];
        if (!word.key.startsWith(*prefixKey))
            break;
        // A key no longer than the prefix is the typed word itself, not a completion.
        if (word.key.size() <= prefixKey->size())
            continue;
        const QString form = m_lexicon.entries()[word.entry].word;
        const QString lower = form.toLower();
        if (isBlocked(lower))
            continue;
        found.append({form, word.weight + (boost.contains(lower) ? kBoost : 0.0f)});
        listed.insert(lower);
    }

    QList<QString> learned(m_learned.cbegin(), m_learned.cend());
    // A set has no fixed order, and learned words all get the same score, so sorting them keeps
    // the result the same from call to call.
    std::sort(learned.begin(), learned.end());
    const qsizetype prefixLength = characters::count(lowerPrefix);
    for (const QString &word : learned) {
        // A learned word already found in the lexicon is skipped, so it keeps its listed spelling
        // and weight and appears once.
        if (word.startsWith(lowerPrefix) && characters::count(word) > prefixLength &&
            !listed.contains(word))
            found.append({word, kLearnedCompletionScore});
    }

    std::stable_sort(found.begin(), found.end(),
                     [](const Scored &a, const Scored &b) { return a.score > b.score; });
    QList<QString> result;
    for (qsizetype i = 0; i < found.size() && i < limit; ++i)
        result.append(matchCase(prefix, found[i].word));
    return result;
}

// Narrows the words by cheap tests before the costly distance: letter buckets, letter count, first
// letter, then the bound from the letter masks. The result is empty when typed has no valid key,
// is too long, holds no letters or the call is cancelled.
QList<WordPredictor::Ranked> WordPredictor::corrections(const QString &typed,
                                                        const QSet<QString> &context,
                                                        const QList<KeyTapEvidence> &taps,
                                                        std::stop_token cancel) const
{
    const std::optional<Key> typedKey = key(typed.toLower());
    if (!typedKey || typedKey->isEmpty() || typedKey->size() > kMaximumTypedKey)
        return {};
    const Key letters = lettersOf(*typedKey);
    if (letters.isEmpty())
        return {};
    const qsizetype count = letters.size();
    const char first = letters[0];
    const float limit = costLimit(count);
    const TypedLetters typedLetters(letters);
    const qsizetype allowedDifference = count <= 5 ? 2 : 3;
    const bool typedCapital = startsWithCapital(typed);

    // A word can be in several buckets; marking it here makes the loop below visit it once, in
    // lexicon order.
    std::vector<bool> chosen(m_words.size(), false);
    // Covers a missed first letter: typed "ello" reaches "hello" through its second letter e.
    for (const qsizetype w : m_bySecond[first])
        chosen[w] = true;
    for (char letter = 0; letter < 26; ++letter) {
        if (letter == first || areNeighbours(first, letter)) {
            for (const qsizetype w : m_byFirst[letter])
                chosen[w] = true;
        }
    }

    QList<Ranked> ranked;
    int examined = 0;
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        if (!chosen[w])
            continue;
        // Tested on the first chosen word and then on every 128th. Cancelling drops the partial
        // ranking, so callers cannot tell it from finding no corrections.
        if (examined++ % kCancellationStride == 0 && cancel.stop_requested())
            return {};
        const Word &word = m_words[w];
        // Four typed letters admit words of two to six letters, and six admit three to nine.
        if (std::abs(word.letterCount - count) > allowedDifference)
            continue;
        const char wordFirst =
            word.key[0] == kApostrophe && word.key.size() > 1 ? word.key[1] : word.key[0];
        const bool secondIsFirst = word.key.size() > 1 && word.key[1] == first;
        if (wordFirst != first && !areNeighbours(first, wordFirst) && !secondIsFirst)
            continue;
        // Most candidates share too few letters to come within the limit: the distance itself
        // is computed only for the others.
        if (leastCostByLetters(typedLetters, word) > limit)
            continue;
        // The typed side has no apostrophes but the candidate keeps its own, so each one in the
        // candidate is paid for as an insertion.
        const float cost = editCost(letters, word.key, limit);
        if (!(cost <= limit))
            continue;
        const QString form = m_lexicon.entries()[word.entry].word;
        const QString lower = form.toLower();
        if (isBlocked(lower))
            continue;
        // Words with capitals of their own, such as names, are offered only when the typed word
        // starts with a capital. "I" and its contractions are exempt.
        if (form != u"I"_s && !typedCapital && form != lower && !form.startsWith(u"I'"_s))
            continue;

        float tapTerm = 0;
        // Taps and letters are paired by position, which makes sense only with one tap per letter
        // and equal letter counts. For three letters costing 0.2, 0.4 and no evidence, the term is
        // (0.2 + 0.4 + 2.5) / 3 * 0.3 = 0.31.
        if (taps.size() == count && word.letterCount == count) {
            const Key candidateLetters = lettersOf(word.key);
            float sum = 0;
            for (qsizetype p = 0; p < count; ++p) {
                const QString letter(QChar(u'a' + candidateLetters[p]));
                sum += std::min(kMaximumTapCost, taps[p].costs.value(letter, kMaximumTapCost));
            }
            tapTerm = sum / float(count) * kTapWeight;
        }
        const float bonus = context.contains(lower) ? kContextBonus : 0.0f;
        // A common word can outweigh its edits: cost 0.45 and weight 5 score 0.45 - 0.9 = -0.45
        // without tap or context terms. The bare cost is kept beside the score because accepted
        // tests it for short words.
        ranked.append({form, cost, cost + tapTerm - kFrequencyWeight * word.weight - bonus});
    }

    std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.score != b.score)
            return a.score < b.score;
        // Breaking ties by spelling gives a fixed order, which std::sort alone does not promise.
        return a.word < b.word;
    });
    for (Ranked &entry : ranked)
        entry.word = matchCase(typed, entry.word);
    return ranked;
}

QList<QString> WordPredictor::corrections(const QString &typed, int limit) const
{
    QList<QString> words;
    for (const Ranked &entry : corrections(typed, {}, {}).mid(0, limit))
        words.append(entry.word);
    return words;
}

std::optional<QString> WordPredictor::autocorrection(const QString &word, const IsValid &isValid,
                                                     std::stop_token cancel) const
{
    // nullopt means the word stays as typed. A word with a digit or any other sign that is neither
    // a letter nor an apostrophe is left alone.
    if (word.isEmpty() || !isWordOfLetters(word))
        return std::nullopt;
    const QString lower = word.toLower();
    if (const auto contraction = contractions().constFind(lower);
        contraction != contractions().cend())
        return matchCase(word, *contraction);
    if (isLearnedShorthandOrListed(lower))
        return lexiconForm(word);
    // Without a validity callback the word counts as not valid, so it goes on to the ranked
    // corrections.
    if (isValid && isValid(word))
        return std::nullopt;
    return accepted(corrections(word, {}, {}, cancel), word);
}

QList<QString> WordPredictor::predictions(const WordContext &context, const NextWords &nextWords,
                                          bool capitalizeSentences) const
{
    QList<QString> words = nextWords.suggestions(context.recent, 3, context.sentenceStart);
    for (QString &word : words) {
        if (word == word.toLower()) {
            if (const std::optional<QString> form = lexiconForm(word))
                word = *form;
        }
        // Must follow the lexicon lookup, which refuses a word that already has a capital.
        if (capitalizeSentences && context.sentenceStart)
            word = upperCasingFirst(word);
    }
    return words;
}

// A typed word is always the first suggestion, followed by at most two others. The stop token
// reaches only the ranking of corrections; the other steps run to their end.
QList<Suggestion> WordPredictor::suggestions(const WordContext &context, const NextWords &nextWords,
                                             bool capitalizeSentences,
                                             const QList<KeyTapEvidence> &taps,
                                             const QSet<QString> &extraWords,
                                             const IsValid &isValid, std::stop_token cancel) const
{
    QList<Suggestion> answer;
    if (context.partial.isEmpty()) {
        for (const QString &word : predictions(context, nextWords, capitalizeSentences))
            answer.append({word, Suggestion::Kind::prediction});
        return answer;
    }

    const QString &partial = context.partial;
    const QString lower = partial.toLower();
    QSet<QString> contextWords;
    // Up to twelve likely next words serve as context: they raise matching completions and lower
    // the score of matching corrections.
    for (const QString &word : nextWords.suggestions(context.recent, 12, false))
        contextWords.insert(word.toLower());

    QList<QString> extra;
    const qsizetype partialLength = characters::count(partial);
    for (const QString &word : extraWords) {
        // Compared with the lower-cased partial word, so an extra word that starts with a capital
        // never matches.
        if (word.startsWith(lower) && characters::count(word) > partialLength)
            extra.append(word);
    }
    std::sort(extra.begin(), extra.end());
    QList<QString> completionList;
    for (const QString &word : extra)
        completionList.append(matchCase(partial, word));
    // Extra words come first, so three of them leave no room for completions from the lexicon.
    completionList.append(completions(partial, 3, contextWords));
    completionList = completionList.mid(0, 3);

    answer.append({partial, Suggestion::Kind::literal});

    // Ranking is the costly step and several branches below may want it, so it runs on first need
    // and at most once. The validity check is handled the same way.
    std::optional<QList<Ranked>> ranked;
    const auto rankedNow = [&]() -> const QList<Ranked> & {
        if (!ranked)
            ranked = corrections(partial, contextWords, taps, cancel);
        return *ranked;
    };
    std::optional<bool> validity;
    const auto valid = [&] {
        if (!validity)
            validity = isValid && isValid(partial);
        return *validity;
    };

    std::optional<QString> correction;
    const bool letters = isWordOfLetters(partial);
    const bool known = letters && isLearnedShorthandOrListed(lower);
    if (letters) {
        // Follows the same order as autocorrection, but ranks with context and taps, so the two
        // can settle on different words.
        if (const auto contraction = contractions().constFind(lower);
            contraction != contractions().cend())
            correction = matchCase(partial, *contraction);
        else if (known)
            correction = lexiconForm(partial);
        else if (!valid())
            correction = accepted(rankedNow(), partial);
    }

    if (correction && *correction != partial) {
        answer.append({*correction, Suggestion::Kind::correction});
        QList<QString> offers = completionList;
        // With no completion to show, the runners-up of the ranking compete for the last place.
        // The correction itself may be among them, so it is skipped without regard to case.
        if (offers.isEmpty()) {
            for (const Ranked &entry : rankedNow().mid(0, 3))
                offers.append(entry.word);
        }
        const QString correctionLower = correction->toLower();
        for (const QString &word : offers) {
            if (word.toLower() != correctionLower) {
                answer.append({word, Suggestion::Kind::completion});
                break;
            }
        }
        return answer;
    }

    QList<QString> offers = completionList;
    // An unknown word with no correction good enough to apply still gets its two closest matches
    // as choices.
    if (offers.isEmpty() && !isLearnedShorthandOrListed(lower) && !valid()) {
        for (const Ranked &entry : rankedNow().mid(0, 2))
            offers.append(entry.word);
    }
    for (const QString &word : offers) {
        // The literal already takes one of the three places. An offer that differs from it only in
        // case is skipped below.
        if (answer.size() >= 3)
            break;
        if (word.toLower() != lower)
            answer.append({word, Suggestion::Kind::completion});
    }
    return answer;
}

} // namespace talmora
