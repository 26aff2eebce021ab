#pragma once

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QHash>
#include <QList>

namespace talmora {

class HistoryListModel;
class HistoryRow;

// The history's list: each row's height comes from its text's first lines, and only the rows in
// sight (and one beyond each edge, so that Tab reaches the next row) are widgets, moved from
// entry to entry as the list scrolls. Focus on a row scrolls it into sight.
class HistoryListView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit HistoryListView(HistoryListModel &model, QWidget *parent = nullptr);

    // The row widgets on show now, top to bottom.
    QList<HistoryRow *> shownRows() const;
    void setRecoverEnabled(bool enabled);
    // Scrolls until the row is wholly in sight.
    void scrollToRow(int row);

Q_SIGNALS:
    void copyClicked(const QString &text);
    void recoverClicked(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The model's rows changed: heights and the scroll range again.
    void reset();
    // Each row's top at the viewport's width, and the scroll range.
    void measure();
    // Places a widget on each row in sight.
    void placeRows();
    // A widget from the free ones, or a new one.
    HistoryRow *takeRow(QList<HistoryRow *> &free);
    int rowAt(int y) const;
    void followFocus(QWidget *focused);

    HistoryListModel &m_model;
    QDateTime m_now;
    // The tops of the rows, then the end of the last.
    QList<int> m_tops;
    // Each entry's height at the width measured, by its place in the model's history.
    QList<int> m_heights;
    int m_heightsWidth = -1;
    int m_heightsEntries = -1;
    QList<HistoryRow *> m_rows;
    // The widgets' rows, in the same order as m_rows; -1 for a widget not on show.
    QList<int> m_rowOf;
    // Measures rows; never shown.
    HistoryRow *m_measure = nullptr;
    bool m_recoverEnabled = true;
};

} // namespace talmora
