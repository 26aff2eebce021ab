#pragma once

#include "Brand/Brand.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace talmora {

class HistoryListModel;
class HistoryListView;
class HistoryRow;
class AppModel;
class Navigation;
class SymbolButton;

// The "history" section: the search field, the caption and "delete history…" above either an
// empty state or the list of the history's entries that contain the search, newest first.
// The search text and the delete confirmation belong to the window; the section shows the
// search it is given and reports edits and the delete request.
class HistorySection : public QWidget
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView signedInCaption{
        "the latest 200 drafts, synced with your account."};
    static constexpr QLatin1StringView signedOutCaption{"the latest 200 drafts on this computer."};

    HistorySection(AppModel &model, Navigation &nav, const QString &search,
                   QWidget *parent = nullptr);

    QString search() const { return m_search; }
    // The entries that match the search, in order.
    HistoryListModel *listModel() const { return m_listModel; }
    HistoryListView *list() const { return m_list; }
    // The rows in sight now, in order.
    QList<HistoryRow *> shownRows() const;
    QWidget *searchField() const { return m_searchField; }
    SymbolButton *clearSearchButton() const { return m_clearSearch; }
    QLabel *caption() const { return m_caption; }
    // The empty state on show, if any.
    EmptyState *emptyState() const { return m_empty; }

    // Shows the search (the window's, after an edit or a clear).
    void setSearch(const QString &search);
    // The row actions.
    void copy(const QString &text);
    void recover(const QString &text);
    // The empty states' actions.
    void startDictation();
    void clearSearch();

Q_SIGNALS:
    void searchEdited(const QString &search);
    void deleteRequested();

private:
    QWidget *makeHeader();
    QWidget *makeSearchField();
    // The model's history, given to the list afresh.
    void reloadEntries();
    // Shows the rows that match the search, or the empty state that fits.
    void applySearch();
    void showEmptyState(EmptyState *state);
    void refreshCaption();
    void refreshRecover();

    AppModel &m_model;
    Navigation &m_nav;
    QString m_search;
    QWidget *m_searchField = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    SymbolButton *m_clearSearch = nullptr;
    QLabel *m_caption = nullptr;
    BrandButton *m_delete = nullptr;
    QVBoxLayout *m_column = nullptr;
    HistoryListModel *m_listModel = nullptr;
    HistoryListView *m_list = nullptr;
    QPointer<EmptyState> m_empty;
};

} // namespace talmora
