#pragma once

#include "Keyboard/KeyHitTesting.h"
#include "Keyboard/NextWords.h"
#include "Keyboard/SwipeLexicon.h"
#include "Keyboard/WordContext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <stop_token>

namespace talmora {

struct Suggestion
{
    enum class Kind
    {
        literal,
        correction,
        completion,
        prediction,
    };

    QString text;
    Kind kind = Kind::literal;

    friend bool operator==(const Suggestion &, const Suggestion &) = default;
};

// The keyboard's word engine: the word as typed, an autocorrection, completions, or next-word
// predictions. An immutable value built from a lexicon and the user's learned words.
class WordPredictor
{
public:
    // A word's key: "a" to "z" as 0 to 25, either apostrophe as 26.
    using Key = QByteArray;
    using IsValid = std::function<bool(const QString &)>;

    struct Word
    {
        qint32 entry = 0;
        Key key;
        // Key bytes that are letters; apostrophes do not count.
        qint16 letterCount = 0;
        // log10 of the frequency, frequencies below 1 counted as 1.
        float weight = 0;
        // Bit k set when the key holds letter k; when a letter of the key is beside letter k.
        quint32 letterMask = 0;
        quint32 neighbourMask = 0;
    };

    struct Ranked
    {
        QString word;
        // Edit cost; lower is closer.
        float cost = 0;
        // Lower is better.
        float score = 0;

        friend bool operator==(const Ranked &, const Ranked &) = default;
    };

    static constexpr char kApostrophe = 26;

    WordPredictor(SwipeLexicon lexicon, const QSet<QString> &learned);

    static const QHash<QString, QString> &contractions();
    static const QSet<QString> &shorthand();
    static const QSet<QString> &blockedWords();
    static const QList<QString> &blockedPrefixes();
    static bool isBlocked(const QString &lowerCased);
    static bool areNeighbours(char a, char b);

    static std::optional<Key> key(const QString &word);
    std::optional<qsizetype> index(const QString &word) const;
    bool isKnown(const QString &word) const;
    static bool expandsToContraction(const QString &word);
    std::optional<QString> lexiconForm(const QString &word) const;
    static QString matchCase(const QString &typed, const QString &word);
    // Keyboard-weighted restricted Damerau-Levenshtein distance, +infinity past the limit.
    static float editCost(const Key &typedLetters, const Key &candidate, float limit);

    QList<QString> completions(const QString &prefix, int limit, const QSet<QString> &boost) const;
    QList<Ranked> corrections(const QString &typed, const QSet<QString> &context,
                              const QList<KeyTapEvidence> &taps, std::stop_token cancel = {}) const;
    QList<QString> corrections(const QString &typed, int limit) const;

    std::optional<QString> autocorrection(const QString &word, const IsValid &isValid,
                                          std::stop_token cancel = {}) const;
    QList<Suggestion> suggestions(const WordContext &context, const NextWords &nextWords,
                                  bool capitalizeSentences, const QList<KeyTapEvidence> &taps,
                                  const QSet<QString> &extraWords, const IsValid &isValid,
                                  std::stop_token cancel = {}) const;

    const SwipeLexicon &lexicon() const { return m_lexicon; }
    const QList<Word> &words() const { return m_words; }
    const QSet<QString> &learned() const { return m_learned; }

private:
    qsizetype lowerBound(const Key &key) const;
    bool isLearnedShorthandOrListed(const QString &lowerCased) const;
    QList<QString> predictions(const WordContext &context, const NextWords &nextWords,
                               bool capitalizeSentences) const;

    SwipeLexicon m_lexicon;
    QList<Word> m_words;
    QList<qint32> m_order;
    QSet<QString> m_learned;
    std::array<QList<qsizetype>, 26> m_byFirst;
    std::array<QList<qsizetype>, 26> m_bySecond;
};

} // namespace talmora
