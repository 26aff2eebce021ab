/*
 * Keeps the whole history and, beside it, the positions of the entries that match the search. Rows
 * are resolved through those positions, so a new search copies no entries. Both setters rebuild
 * the positions inside a model reset, which tells the views to start over.
 */
#include "MainWindow/HistoryListModel.h"

#include "MainWindow/HistoryQuery.h"

namespace talmora {

void HistoryListModel::setEntries(const QList<DictationResult> &entries)
{
    beginResetModel();
    m_entries = entries;
    // A new search leaves this count alone, because the entries keep their positions and anything
    // cached by position stays valid.
    ++m_generation;
    filter();
    endResetModel();
}

void HistoryListModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    beginResetModel();
    m_search = search;
    filter();
    endResetModel();
}

void HistoryListModel::filter()
{
    m_shown.clear();
    const HistoryQuery query(m_search);
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        if (query.matches(m_entries[index].text))
            m_shown.append(index);
    }
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DictationResult &shown = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown.text;
    case entryIdRole:
        return shown.id;
    case createdAtRole:
        return shown.createdAt;
    default:
        return {};
    }
}

} // namespace talmora
