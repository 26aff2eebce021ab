#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <expected>
#include <limits>
#include <set>

namespace talmora {

enum class SwipeLexiconError
{
    missingResource,
    // The resource exists but cannot be read or is not valid UTF-8.
    unreadable,
};

// The keyboard's word list: every word with the letters a finger passes over and a frequency.
// An immutable value; adding words yields a new lexicon.
class SwipeLexicon
{
public:
    struct Entry
    {
        Entry() = default;
        Entry(QString word, double frequency);
        Entry(QString word, QString letters, double frequency);

        QString word;
        // The word lower-cased with every character that is not a letter removed.
        QString letters;
        double frequency = 0;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static constexpr int defaultSwipeLimit = 25000;

    SwipeLexicon(QList<Entry> entries, int swipeLimit);

    // Reads the "swipe-en" resource of the core; its first defaultSwipeLimit entries swipe.
    static std::expected<SwipeLexicon, SwipeLexiconError> load();
    // Parses text in the word list's line format with the default swipe limit.
    static SwipeLexicon fromText(QStringView text);
    // The process-wide lexicon, read once; empty with an unlimited swipe limit when the
    // resource cannot be loaded.
    static const SwipeLexicon &shared();

    SwipeLexicon adding(const QList<QString> &words, double frequency) const;
    QList<Entry> candidates(const std::set<QString> &first, const std::set<QString> &last) const;

    const QList<Entry> &entries() const { return m_entries; }
    const QHash<QString, QList<Entry>> &buckets() const { return m_buckets; }
    int swipeLimit() const { return m_swipeLimit; }

    // The letters of a word: lower-cased, non-letters removed, letters of any script kept.
    static QString lettersOf(QStringView word);

private:
    SwipeLexicon(QList<Entry> entries, int swipeLimit, qsizetype bucketFrom);

    QList<Entry> m_entries;
    QHash<QString, QList<Entry>> m_buckets;
    int m_swipeLimit = std::numeric_limits<int>::max();
};

} // namespace talmora
