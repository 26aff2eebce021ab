#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <memory>

struct UCollator;
struct UStringSearch;

namespace talmora {

// The history's search: the search text trimmed of white space and newlines, matched against a
// text as a localized containment test that ignores case and keeps accents (cafe does not find
// café), with canonically equivalent sequences equal. Made once per search text and asked for
// each entry.
class HistoryQuery
{
public:
    // The user's locale.
    explicit HistoryQuery(const QString &search);
    HistoryQuery(const QString &search, const char *locale);
    ~HistoryQuery();
    HistoryQuery(const HistoryQuery &) = delete;
    HistoryQuery &operator=(const HistoryQuery &) = delete;

    const QString &query() const { return m_query; }
    // An empty query selects every entry.
    bool isEmpty() const { return m_query.isEmpty(); }
    bool matches(QStringView text) const;

    // When the entry was made, relative to now ("yesterday", "2 hours ago"), then " · " and the
    // time of day in the short style.
    static QString timeText(const QDateTime &createdAt, const QDateTime &now);

private:
    struct CloseCollator
    {
        void operator()(UCollator *collator) const;
    };
    struct CloseSearch
    {
        void operator()(UStringSearch *search) const;
    };

    QString m_query;
    bool m_plainQuery = false;
    std::unique_ptr<UCollator, CloseCollator> m_collator;
    std::unique_ptr<UStringSearch, CloseSearch> m_search;
};

} // namespace talmora
