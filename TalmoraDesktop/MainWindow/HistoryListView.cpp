/*
 * Shows the history with row widgets only for the rows in or next to the viewport. Measuring turns
 * text heights into a table of row tops and a scroll range; placing reads that table to bind,
 * reuse or hide widgets. A model reset or a resize does both in that order, while scrolling only
 * places. The widget list and the list of rows they show run in parallel, with -1 for a hidden
 * spare.
 */
#include "MainWindow/HistoryListView.h"

#include "Brand/Brand.h"
#include "MainWindow/HistoryListModel.h"
#include "MainWindow/HistoryRow.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>

namespace talmora {

namespace {

// Between two rows, and to the right of the rows, beside the scroll bar.
constexpr int historyRowGap = 8;
constexpr int historyRowsRightMargin = 8;

// What a row shows before the list gives it an entry.
DictationResult blankHistoryEntry()
{
    return DictationResult(QString(), QString(), QString(), QString(), QDateTime(),
                           DictationResult::Source::app);
}

} // namespace

HistoryListView::HistoryListView(HistoryListModel &model, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list's own background is hidden so the canvas shows through.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    // This row is never shown; it only answers how high a text becomes at a given width.
    m_measure = new HistoryRow(blankHistoryEntry(), QDateTime(), this);
    m_measure->hide();
    connect(&m_model, &QAbstractItemModel::modelReset, this, &HistoryListView::reset);
    // The signal covers the whole application, so followFocus has to pick out the widgets that
    // belong to a row.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { followFocus(now); });
    reset();
}

void HistoryListView::reset()
{
    // Taken once per reset, so rows bound later by scrolling are given the same time as those
    // already in sight.
    m_now = QDateTime::currentDateTime();
    measure();
    verticalScrollBar()->setValue(0);
    placeRows();
}

void HistoryListView::measure()
{
    const int width = std::max(1, viewport()->width() - historyRowsRightMargin);
    // Heights are cached by position in the full history, not by shown row, so a search reuses
    // them. A new width or a new history makes them all stale.
    if (width != m_heightsWidth || m_model.entriesGeneration() != m_heightsEntries) {
        m_heights.clear();
        m_heightsWidth = width;
        m_heightsEntries = m_model.entriesGeneration();
    }
    const int count = m_model.rowCount();
    // The extra slot holds the end of the content. Heights of 40 and 60 give tops 0 and 48 and an
    // end of 108, as no gap follows the last row.
    m_tops.resize(count + 1);
    int top = 0;
    for (int row = 0; row < count; ++row) {
        const qsizetype entry = m_model.entryIndex(row);
        if (m_heights.size() <= entry)
            m_heights.resize(entry + 1, -1);
        if (m_heights[entry] < 0)
            m_heights[entry] = m_measure->heightFor(m_model.entry(row).text, width);
        m_tops[row] = top;
        top += m_heights[entry] + historyRowGap;
    }
    const int end = count > 0 ? top - historyRowGap : 0;
    m_tops[count] = end;
    verticalScrollBar()->setPageStep(viewport()->height());
    // Must follow the filling of the table: a smaller range can move the bar, which runs placeRows
    // at once through scrollContentsBy.
    verticalScrollBar()->setRange(0, std::max(0, end - viewport()->height()));
}

// Needs a measured table, which has at least one slot even with no rows. With tops 0 and 48 and an
// end of 108, y 47 gives row 0, y 48 gives row 1, and y 108 gives 2, the row count, which callers
// must limit.
int HistoryListView::rowAt(int y) const
{
    // The first row whose end is below y.
    const auto after = std::upper_bound(m_tops.cbegin() + 1, m_tops.cend(), y);
    return int(after - (m_tops.cbegin() + 1));
}

void HistoryListView::placeRows()
{
    const int count = m_model.rowCount();
    const int offset = verticalScrollBar()->value();
    // One row beyond each edge is placed too, so Tab can reach a row out of sight and followFocus
    // can scroll to it. With no rows, last becomes -1 and nothing is placed.
    const int first = std::max(0, rowAt(offset) - 1);
    const int last = std::min(count - 1, rowAt(offset + viewport()->height()) + 1);

    // A widget that shows a row still in sight keeps it, and with it the focus.
    QHash<QString, HistoryRow *> bound;
    QList<HistoryRow *> free;
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        const int row = m_rowOf[index];
        // After a reset the remembered row numbers are from before it, so a widget is kept only if
        // its row still exists and holds the same id.
        if (row >= first && row <= last && row < count &&
            m_model.entry(row).id == m_rows[index]->entry().id)
            bound.insert(m_rows[index]->entry().id, m_rows[index]);
        else
            free.append(m_rows[index]);
    }
    QList<HistoryRow *> placed;
    QList<int> rowOf;
    const int width = std::max(1, viewport()->width() - historyRowsRightMargin);
    for (int row = first; row <= last; ++row) {
        HistoryRow *widget = bound.take(m_model.entry(row).id);
        if (!widget)
            widget = takeRow(free);
        widget->setEntry(m_model.entry(row), m_now);
        widget->setGeometry(0, m_tops[row] - offset, width,
                            m_tops[row + 1] - m_tops[row] - (row + 1 < count ? historyRowGap : 0));
        widget->show();
        placed.append(widget);
        rowOf.append(row);
    }
    // Spares go after all placed rows, so loops over the rows can stop at the first -1.
    for (HistoryRow *widget : std::as_const(free)) {
        widget->hide();
        placed.append(widget);
        rowOf.append(-1);
    }
    m_rows = std::move(placed);
    m_rowOf = std::move(rowOf);
    // Tab follows the rows top to bottom, whichever entry each widget showed before.
    QWidget *previous = nullptr;
    for (qsizetype index = 0; index < m_rows.size() && m_rowOf[index] >= 0; ++index) {
        for (QWidget *button : {static_cast<QWidget *>(m_rows[index]->copyButton()),
                                static_cast<QWidget *>(m_rows[index]->recoverButton())}) {
            if (previous)
                QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
}

HistoryRow *HistoryListView::takeRow(QList<HistoryRow *> &free)
{
    if (!free.isEmpty())
        return free.takeFirst();
    // The viewport owns the new row. Its signals are connected only here, as a reused widget keeps
    // its connections.
    auto *row = new HistoryRow(blankHistoryEntry(), m_now, viewport());
    row->recoverButton()->setEnabled(m_recoverEnabled);
    connect(row, &HistoryRow::copyClicked, this, &HistoryListView::copyClicked);
    connect(row, &HistoryRow::recoverClicked, this, &HistoryListView::recoverClicked);
    return row;
}

// Leaves out the rows that placeRows put just beyond the edges.
QList<HistoryRow *> HistoryListView::shownRows() const
{
    QList<HistoryRow *> shown;
    for (qsizetype index = 0; index < m_rows.size() && m_rowOf[index] >= 0; ++index) {
        const QRect geometry = m_rows[index]->geometry();
        if (geometry.bottom() >= 0 && geometry.top() < viewport()->height())
            shown.append(m_rows[index]);
    }
    return shown;
}

void HistoryListView::setRecoverEnabled(bool enabled)
{
    m_recoverEnabled = enabled;
    // Hidden spares are set as well, because takeRow hands them out again without touching the
    // button.
    for (HistoryRow *row : std::as_const(m_rows))
        row->recoverButton()->setEnabled(enabled);
}

void HistoryListView::scrollToRow(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    QScrollBar *bar = verticalScrollBar();
    const int top = m_tops[row];
    const int bottom = m_tops[row + 1] - (row + 1 < m_model.rowCount() ? historyRowGap : 0);
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(std::min(top, bottom - viewport()->height()));
}

void HistoryListView::followFocus(QWidget *focused)
{
    for (qsizetype index = 0; focused && index < m_rows.size(); ++index) {
        if (m_rowOf[index] >= 0 && m_rows[index]->isAncestorOf(focused)) {
            // Scrolling can run placeRows, which replaces the lists being walked, so the loop must
            // end here.
            scrollToRow(m_rowOf[index]);
            return;
        }
    }
}

void HistoryListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    measure();
    placeRows();
}

// The distances are not needed, since placeRows sets each position from the bar's current value.
void HistoryListView::scrollContentsBy(int, int)
{
    placeRows();
}

} // namespace talmora
