#pragma once

#include "Shared/DictationResult.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace talmora {

// The history's entries that contain the search, newest first: one row per shown entry, in the
// order of the history it is given. The search is matched as HistoryQuery matches it.
class HistoryListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        // The entry's id, the row's identity.
        entryIdRole = Qt::UserRole + 1,
        // When the entry was made.
        createdAtRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Takes the history's entries and shows those that match the search.
    void setEntries(const QList<DictationResult> &entries);
    void setSearch(const QString &search);

    // Counts the histories given: what is known of an entry by its place holds while it stays.
    int entriesGeneration() const { return m_generation; }
    const DictationResult &entry(int row) const { return m_entries[m_shown[row]]; }
    // Where a shown row's entry stands in the history given.
    qsizetype entryIndex(int row) const { return m_shown[row]; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void filter();

    QList<DictationResult> m_entries;
    QString m_search;
    int m_generation = 0;
    QList<qsizetype> m_shown;
};

} // namespace talmora
