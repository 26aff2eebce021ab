#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace talmora {

using WordCount = std::pair<QString, qint64>;

// Descending count, then ascending word; stable.
QList<WordCount> sortWordCounts(QList<WordCount> counts);

// Learns which word the user types after which word and pair of words, and offers the words
// most likely to come next. A plain value: its owner serialises access.
class NextWords
{
public:
    using Counts = QHash<QString, QHash<QString, qint64>>;

    static const QList<QString> sentenceStarters;
    static const QList<QString> commonWords;
    static const QList<std::pair<QString, QList<QString>>> &contextFollowers();
    static const QList<std::pair<QString, QList<QString>>> &wordFollowers();

    NextWords() = default;

    void learn(const QList<QString> &context, const QString &next);
    void forget(const QList<QString> &context, const QString &next);
    QList<QString> suggestions(const QList<QString> &context, int limit, bool sentenceStart) const;
    QList<QString> followers(const std::optional<QString> &word, int limit,
                             bool sentenceStart) const;

    QByteArray encoded() const;
    // Absent when a present key holds anything but a map of maps of positive whole counts.
    static std::optional<NextWords> decoded(QByteArrayView json);

    static QString normalized(QStringView word);
    static QString displayForm(const QString &word);

    const Counts &learned() const { return m_learned; }
    qint64 pairCount() const { return m_pairCount; }
    const Counts &learnedContexts() const { return m_learnedContexts; }

    friend bool operator==(const NextWords &, const NextWords &) = default;

private:
    void learnPair(const QString &previous, const QString &next);
    void prune();
    void pruneContexts();

    Counts m_learned;
    qint64 m_pairCount = 0;
    Counts m_learnedContexts;
};

} // namespace talmora
