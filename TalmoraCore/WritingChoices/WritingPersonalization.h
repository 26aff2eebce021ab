#pragma once

#include "WritingChoices/DictionaryEntry.h"
#include "WritingChoices/TextSnippet.h"

#include <QList>
#include <QString>

#include <optional>

// The logic behind the personal dictionary and the snippets: validating the lists, replacing
// spoken forms in a transcript, the whole-dictation snippet request and the recogniser's
// spelling hint. Every operation is a pure function of its arguments.
namespace talmora::WritingPersonalization {

// Limits, in UTF-16 code units where they are lengths.
inline constexpr qsizetype maxEntries = 200;
inline constexpr qsizetype maxSnippets = 100;
inline constexpr qsizetype maxWordLength = 120;
inline constexpr qsizetype maxCueLength = 80;
inline constexpr qsizetype maxSnippetLength = 10'000;
inline constexpr qsizetype maxTextLength = 100'000;
inline constexpr qsizetype maxVocabularyLength = 800;
inline constexpr qsizetype maxPromptLength = 1'000;

// One word of a text: its UTF-16 range (end exclusive) and its text composed canonically and
// lower-cased.
struct Token
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString key;

    friend bool operator==(const Token &, const Token &) = default;
};

// The words of text. Joiners such as "'", "-", ".", "@" and "/" keep a word together when a
// word character follows them, as do "://" and trailing runs of "+" or "#".
QList<Token> tokens(QStringView text);

// The usable entries, trimmed, without duplicates, in input order, at most maxEntries.
QList<DictionaryEntry> sanitizedEntries(const QList<DictionaryEntry> &entries);
// The usable snippets with their cues collapsed, without duplicates, at most maxSnippets.
QList<TextSnippet> sanitizedSnippets(const QList<TextSnippet> &snippets);

// Every run of words that matches an entry's word or spoken form replaced by the entry's word;
// the longest run wins and everything between runs is kept.
QString applyDictionary(const QString &text, const QList<DictionaryEntry> &entries);

// The stored text of the snippet that a whole dictation of "insert " and its cue asks for.
std::optional<QString> matchSnippet(const QString &text, const QList<TextSnippet> &snippets);

// "Spell these as given: " and the dictionary's words; empty when there are none.
QString spellingHint(const QList<DictionaryEntry> &entries);

// The online recogniser's prompt: the base prompt and the vocabulary within maxPromptLength.
std::optional<QString> transcriptionPrompt(const std::optional<QString> &base,
                                           const QString &vocabulary);

bool isWithinTextLimit(QStringView text);
QString clampedToTextLimit(const QString &text);

// The longest prefix of whole characters whose UTF-16 length is at most limit.
QString truncated(const QString &text, qsizetype limit);

} // namespace talmora::WritingPersonalization
