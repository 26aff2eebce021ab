/*
 * Matches words by a folded key, so that dictionary replacement and snippet requests ignore case,
 * canonical composition and the amount of whitespace. tokens cuts a text into ranges with keys,
 * and phraseKey applies the same cutting to an entry's word or spoken form, so a stored phrase and
 * a dictated one meet as equal strings in ReplacementMap. The functions that match against a list
 * pass it through its sanitizer first, which settles limits and duplicates beforehand. Nothing is
 * remembered between calls.
 */
#include "WritingChoices/WritingPersonalization.h"

#include "Vocabulary/TextCharacters.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora::WritingPersonalization {

namespace {

QString keyOf(QStringView text)
{
    // ASCII text is already in canonical composition.
    if (std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; }))
        return text.toString().toLower();
    // Composition gives a letter with a separate combining accent and its single-character form
    // the same key.
    return text.toString().normalized(QString::NormalizationForm_C).toLower();
}

// Trimmed, whitespace runs collapsed, composed canonically and lower-cased.
QString normalized(const QString &text)
{
    return keyOf(text.simplified());
}

bool continuesToken(QStringView character)
{
    // The underscore counts as a word character, so snake_case is one token. tokens uses the same
    // test to find where a token may start, which keeps a leading quote or dot outside.
    return characters::isCharacter(character, u'_') || characters::isWordCharacter(character);
}

bool isJoiner(QStringView character)
{
    static constexpr char16_t joiners[] = {u'\'',     u'\u2019', u'\u02BC', u'-', u'\u2010',
                                           u'\u2011', u'\u2012', u'.',      u'@', u'/'};
    // The size test comes first because front() needs a non-empty view, and reading past the end
    // yields an empty one.
    return character.size() == 1 &&
           std::ranges::find(joiners, character.front().unicode()) != std::ranges::end(joiners);
}

bool isRepeatMark(QStringView character)
{
    return characters::isCharacter(character, u'+') || characters::isCharacter(character, u'#');
}

// Reads the text character by character; past the end reads as an empty character.
class CharacterReader
{
public:
    explicit CharacterReader(QStringView text)
        : m_text(text), m_bounds(characters::boundaries(text))
    {
    }

    qsizetype count() const { return m_bounds.size() - 1; }
    // n characters need n + 1 offsets, so offset(count()) is valid and gives the end of the text;
    // tokens relies on that for a word that reaches the end.
    qsizetype offset(qsizetype index) const { return m_bounds[index]; }
    QStringView at(qsizetype index) const
    {
        if (index >= count())
            return {};
        return m_text.sliced(m_bounds[index], m_bounds[index + 1] - m_bounds[index]);
    }

private:
    // Only a view: the text has to outlive the reader.
    QStringView m_text;
    QList<qsizetype> m_bounds;
};

// The index of the first character after the token that starts at index.
qsizetype tokenEnd(const CharacterReader &reader, qsizetype index)
{
    // The caller has already tested the first character, so it is taken unseen, and the result is
    // always beyond the start.
    ++index;
    while (index < reader.count()) {
        const QStringView character = reader.at(index);
        if (continuesToken(character)) {
            ++index;
        } else if (isJoiner(character)) {
            // A joiner counts only with a word character right after it: "don't" stays whole,
            // "end." stops before the dot, and "a--b" splits at the first hyphen.
            if (!continuesToken(reader.at(index + 1)))
                break;
            ++index;
        } else if (isRepeatMark(character)) {
            // Takes the whole run and asks for nothing after it, so "c++" is one token. The loop
            // then goes on, which keeps "c++11" whole as well.
            while (isRepeatMark(reader.at(index)))
                ++index;
        } else if (characters::isCharacter(character, u':') &&
                   characters::isCharacter(reader.at(index + 1), u'/') &&
                   characters::isCharacter(reader.at(index + 2), u'/')) {
            // Skips the three characters at once; taken singly, the colon is no joiner and would
            // end the token after the scheme.
            index += 3;
        } else {
            break;
        }
    }
    return index;
}

std::optional<QString> phraseKey(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QList<Token> found = tokens(trimmed);
    if (found.isEmpty())
        return std::nullopt;
    QStringList keys;
    for (const Token &token : found)
        keys.append(token.key);
    QString key = keys.join(u' ');
    // Accepts the text only when its tokens, joined by single spaces, give back all of it. "New
    // York" yields "new york" on both sides; "hello, world" yields "hello world" against "hello,
    // world" and is refused. runPhrase builds keys without punctuation between tokens, so such an
    // entry could never match.
    if (key != normalized(trimmed))
        return std::nullopt;
    return key;
}

struct ReplacementMap
{
    // From the key of a word or phrase to the spelling that replaces it.
    QHash<QString, QString> words;
    qsizetype longestPhrase = 1;
    // First words of the keys of two or more words: only a run starting with one of them can
    // match more than one token.
    QSet<QString> phraseStarts;

    void claim(const std::optional<QString> &key, const QString &word)
    {
        // The first claim on a key wins, so earlier entries take precedence over later ones.
        if (!key || words.contains(*key))
            return;
        words.insert(*key, word);
        const qsizetype space = key->indexOf(u' ');
        if (space < 0)
            return;
        // Keys separate their tokens by exactly one space, so "new york city" with two spaces
        // counts as three tokens.
        longestPhrase = std::max(longestPhrase, key->count(u' ') + 1);
        phraseStarts.insert(key->first(space));
    }

    qsizetype longestRunFrom(const QString &firstKey) const
    {
        // The bound is shared by all phrases, so a run may be tried at lengths that its first word
        // has no key for; that costs lookups, not correctness.
        return phraseStarts.contains(firstKey) ? longestPhrase : 1;
    }
};

ReplacementMap replacementMap(const QList<DictionaryEntry> &entries)
{
    ReplacementMap map;
    for (const DictionaryEntry &entry : entries) {
        const std::optional<QString> wordKey = phraseKey(entry.word);
        // The word is claimed under its own key too, so a dictated "iban" becomes "IBAN" even when
        // the entry has no spoken form.
        map.claim(wordKey, entry.word);
        const std::optional<QString> spokenKey = phraseKey(entry.spokenAs);
        if (spokenKey != wordKey)
            map.claim(spokenKey, entry.word);
    }
    return map;
}

bool isBlankSeparator(QStringView between)
{
    // all_of is true for an empty range, so the emptiness test is what demands at least one space.
    return !between.isEmpty() && std::ranges::all_of(between, [](QChar c) { return c.isSpace(); });
}

// The phrase of the n tokens from first, when they are separated by whitespace only.
std::optional<QString> runPhrase(QStringView text, const QList<Token> &found, qsizetype first,
                                 qsizetype n)
{
    QString phrase = found[first].key;
    for (qsizetype i = first + 1; i < first + n; ++i) {
        // Punctuation breaks a phrase: "new, york" does not match "new york". A line break is
        // whitespace and does not.
        if (!isBlankSeparator(text.sliced(found[i - 1].end, found[i].start - found[i - 1].end)))
            return std::nullopt;
        phrase += u' ' + found[i].key;
    }
    return phrase;
}

bool isSnippetStop(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'\u2026' || c == u'\u3002' ||
           c == u'\uFF01' || c == u'\uFF1F';
}

QString withoutTrailingStops(QString text)
{
    // The whole-character test keeps chop from cutting a mark off a larger character that it
    // belongs to.
    while (!text.isEmpty() && isSnippetStop(text.back()) &&
           characters::isWholeCharacterAt(text, text.size() - 1))
        text.chop(1);
    // Removing the mark of "sign off ." leaves a space at the end, which has to go before the
    // comparison with a cue.
    return text.simplified();
}

// What may follow "insert " in a snippet request: the rest as said, and the rest without a
// final sentence mark.
QStringList snippetCandidates(const QString &text)
{
    static const QString insert = u"insert "_s;
    const QString said = normalized(text);
    QStringList candidates;
    if (!said.startsWith(insert))
        return candidates;
    // "Insert Sign off." gives "sign off." here and "sign off" below, so a cue matches whether or
    // not it was stored with its final mark.
    candidates.append(said.sliced(insert.size()));
    const QString unmarked = withoutTrailingStops(said);
    // Tested again because the stops may have been all there was: "insert ..." shrinks to
    // "insert", which no longer has the prefix.
    if (unmarked.startsWith(insert))
        candidates.append(unmarked.sliced(insert.size()));
    candidates.removeDuplicates();
    candidates.removeAll(QString());
    return candidates;
}

} // namespace

QList<Token> tokens(QStringView text)
{
    const CharacterReader reader(text);
    QList<Token> found;
    qsizetype index = 0;
    while (index < reader.count()) {
        if (!continuesToken(reader.at(index))) {
            ++index;
            continue;
        }
        const qsizetype end = tokenEnd(reader, index);
        const qsizetype start = reader.offset(index);
        found.append(
            {start, reader.offset(end), keyOf(text.sliced(start, reader.offset(end) - start))});
        // Continuing at the end keeps the tokens ascending and disjoint, which the slicing in
        // applyDictionary and runPhrase needs.
        index = end;
    }
    return found;
}

QList<DictionaryEntry> sanitizedEntries(const QList<DictionaryEntry> &entries)
{
    QList<DictionaryEntry> result;
    QSet<QUuid> seenIds;
    QSet<QString> seenPairs;
    for (const DictionaryEntry &entry : entries) {
        const QString word = entry.word.trimmed();
        const std::optional<QString> wordKey =
            word.size() <= maxWordLength ? phraseKey(word) : std::nullopt;
        if (!wordKey)
            continue;
        QString spokenAs = entry.spokenAs.trimmed();
        const std::optional<QString> spokenKey =
            spokenAs.size() <= maxWordLength ? phraseKey(spokenAs) : std::nullopt;
        // An unusable spoken form does not cost the entry; its word alone can still correct the
        // spelling.
        if (!spokenKey)
            spokenAs.clear();
        if (seenIds.contains(entry.id))
            continue;
        // The id is taken before the pair is compared, so an entry dropped as a duplicate pair
        // still blocks later ones with its id. Entries with an unusable word were skipped above
        // and block nothing.
        seenIds.insert(entry.id);
        // Keys contain no line break, so the pair is unambiguous. One word may appear several
        // times with different spoken forms.
        const QString pair = *wordKey + u'\n' + spokenKey.value_or(QString());
        if (seenPairs.contains(pair))
            continue;
        seenPairs.insert(pair);
        result.append({entry.id, word, spokenAs});
        if (result.size() == maxEntries)
            break;
    }
    return result;
}

QList<TextSnippet> sanitizedSnippets(const QList<TextSnippet> &snippets)
{
    QList<TextSnippet> result;
    QSet<QUuid> seenIds;
    QSet<QString> seenCues;
    for (const TextSnippet &snippet : snippets) {
        // Blankness is judged on the trimmed text, but length on the text as given, which is also
        // what is stored.
        if (snippet.text.trimmed().isEmpty() || snippet.text.size() > maxSnippetLength)
            continue;
        const QString cue = snippet.cue.simplified();
        if (cue.isEmpty() || cue.size() > maxCueLength)
            continue;
        const QString cueKey = normalized(cue);
        if (cueKey.isEmpty())
            continue;
        if (seenIds.contains(snippet.id))
            continue;
        seenIds.insert(snippet.id);
        if (seenCues.contains(cueKey))
            continue;
        // Cues are compared by key, so "Sign Off" and "sign off" are one cue and the first snippet
        // keeps it.
        seenCues.insert(cueKey);
        result.append({snippet.id, cue, snippet.text});
        if (result.size() == maxSnippets)
            break;
    }
    return result;
}

QString applyDictionary(const QString &text, const QList<DictionaryEntry> &entries)
{
    const ReplacementMap map = replacementMap(sanitizedEntries(entries));
    if (map.words.isEmpty())
        return text;
    const QList<Token> found = tokens(text);
    if (found.isEmpty())
        return text;

    QString result;
    result.reserve(text.size());
    // cursor marks the end of the source text already copied, index the next token to look at.
    qsizetype cursor = 0;
    qsizetype index = 0;
    while (index < found.size()) {
        qsizetype matched = 0;
        const qsizetype longest = map.longestRunFrom(found[index].key);
        // Tries the longest run first. With "new york" and "new york city" stored, "new york
        // times" fails at three tokens and matches at two.
        for (qsizetype n = std::min(longest, found.size() - index); n >= 1; --n) {
            const std::optional<QString> phrase = runPhrase(text, found, index, n);
            const auto word = phrase ? map.words.constFind(*phrase) : map.words.constEnd();
            if (word == map.words.constEnd())
                continue;
            result += QStringView(text).sliced(cursor, found[index].start - cursor);
            // The replacement goes straight to the result and is not searched again, so entries
            // cannot feed each other.
            result += *word;
            cursor = found[index + n - 1].end;
            matched = n;
            break;
        }
        // Without a match only index moves; cursor stays, and the token is copied with the next
        // gap or with the tail.
        index += std::max<qsizetype>(matched, 1);
    }
    result += QStringView(text).sliced(cursor);
    return result;
}

std::optional<QString> matchSnippet(const QString &text, const QList<TextSnippet> &snippets)
{
    const QStringList candidates = snippetCandidates(text);
    if (candidates.isEmpty())
        return std::nullopt;
    for (const TextSnippet &snippet : sanitizedSnippets(snippets)) {
        // The whole rest must equal the cue, so "insert signature please" does not ask for
        // "signature". If both candidates are cues, the order of the list decides.
        if (candidates.contains(normalized(snippet.cue)))
            return snippet.text;
    }
    return std::nullopt;
}

QString spellingHint(const QList<DictionaryEntry> &entries)
{
    static const QString lead = u"Spell these as given: "_s;
    QStringList items;
    qsizetype length = lead.size();
    for (const DictionaryEntry &entry : sanitizedEntries(entries)) {
        QString item = entry.word;
        // The spoken form is shown only when its key differs; one that differs in case alone would
        // tell nothing new.
        if (!entry.spokenAs.isEmpty() && phraseKey(entry.spokenAs) != phraseKey(entry.word))
            item += u" ("_s + entry.spokenAs + u')';
        // The 2 stands for the ", " that join adds, so length is the exact size of the final
        // string.
        const qsizetype added = item.size() + (items.isEmpty() ? 0 : 2);
        // Stops at the first item that does not fit, so the hint covers the front of the list
        // without gaps.
        if (length + added > maxVocabularyLength)
            break;
        length += added;
        items.append(item);
    }
    if (items.isEmpty())
        return {};
    return lead + items.join(u", "_s);
}

std::optional<QString> transcriptionPrompt(const std::optional<QString> &base,
                                           const QString &vocabulary)
{
    const QString trimmedBase = base ? base->trimmed() : QString();
    QString words = vocabulary.simplified();
    // A vocabulary over the limit is dropped whole, since a cut could leave half a word. What
    // spellingHint returns stays within the same limit.
    if (words.size() > maxVocabularyLength)
        words.clear();
    if (trimmedBase.isEmpty() && words.isEmpty())
        return std::nullopt;
    if (trimmedBase.isEmpty())
        return words;
    // The base has priority: 700 units of base, the line break and 300 units of words make 1,001,
    // so the words are left out.
    if (words.isEmpty() || trimmedBase.size() + 1 + words.size() > maxPromptLength) {
        QString prompt = truncated(trimmedBase, maxPromptLength);
        if (prompt.isEmpty())
            return std::nullopt;
        return prompt;
    }
    return trimmedBase + u'\n' + words;
}

bool isWithinTextLimit(QStringView text)
{
    return text.size() <= maxTextLength;
}

QString clampedToTextLimit(const QString &text)
{
    return isWithinTextLimit(text) ? text : truncated(text, maxTextLength);
}

QString truncated(const QString &text, qsizetype limit)
{
    return text.first(characters::prefixLength(text, limit));
}

} // namespace talmora::WritingPersonalization
