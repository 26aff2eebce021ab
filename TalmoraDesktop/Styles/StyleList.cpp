/*
 * Draws one reorderable list of rows and turns clicks, menu picks, Alt with an arrow key and drags
 * into signals that carry an entry's id or a pair of positions. The entries do not change here in
 * answer to the user: the owner changes them, and setEntries brings the result back, matching rows
 * to entries by id and having showEntry fill each row. m_entries and m_rows run in parallel, so
 * one index serves both. The list filters the events of its use buttons to notice keyboard moves
 * and the start of a drag, while the drop reaches the list itself.
 */
#include "Styles/StyleList.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"
#include "Brand/SettingsKit.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include <QMimeData>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

constexpr int kSymbolSize = 18;

QLabel *rowLabel(const QString &text, int pixels, const QColor &colour, QWidget *parent)
{
    QLabel *label = Pieces::label(text, TypeScale::font(pixels), colour, false, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The row's use button: the mark, the name, "in use" when it is, over the whole width; the
// labels inside let every click through to the button. Made once for its row and shown again
// with each entry the row stands for.
class UseButton : public QAbstractButton
{
public:
    explicit UseButton(QWidget *parent) : QAbstractButton(parent)
    {
        const Brand::Palette colours = Brand::palette();
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        SettingsKit::setAccessibleToggle(this, QAccessible::RadioButton);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 6, 4, 6);
        layout->setSpacing(10);
        m_mark = new SymbolView(u"circle"_s, kSymbolSize, colours.secondaryText, this);
        layout->addWidget(m_mark);
        m_name = rowLabel(QString(), TypeScale::body, colours.ink, this);
        m_name->setObjectName(u"mac.styles.rowName"_s);
        // Ignored keeps the name's length out of the row's width: a long name would otherwise push
        // the row wider. The layout gives the label what the others leave, down to the 40 pixels
        // set below.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_name->setMinimumWidth(40);
        layout->addWidget(m_name, 1);
        m_inUse = rowLabel(u"in use"_s, TypeScale::caption, colours.secondaryText, this);
        m_inUse->setObjectName(u"mac.styles.inUse"_s);
        m_inUse->hide();
        layout->addWidget(m_inUse);
    }

    void showEntry(const StyleList::Entry &entry)
    {
        const Brand::Palette colours = Brand::palette();
        setChecked(entry.inUse);
        m_mark->setSymbol(entry.inUse ? u"checkmark.circle.fill"_s : u"circle"_s);
        m_mark->setColour(entry.inUse ? colours.ink : colours.secondaryText);
        m_inUse->setVisible(entry.inUse);
        m_fullName = entry.name;
        elideName();
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // The model decides which one is in use: a click asks for it and the entries come back.
    void nextCheckState() override {}

    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        elideName();
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Brand::palette().fieldBorder, 1));
        // Half a pixel inwards, the one-pixel line fills whole pixels and stays inside the button:
        // at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 1 and 99 to
        // 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    // A name longer than the row ends in "…"; the accessible name keeps it whole.
    void elideName()
    {
        m_name->setText(
            m_name->fontMetrics().elidedText(m_fullName, Qt::ElideRight, m_name->width()));
    }

    // The label may hold a shortened text, so each fitting starts again from the full name.
    QString m_fullName;
    SymbolView *m_mark = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_inUse = nullptr;
};

} // namespace

StyleList::StyleList(Kind kind, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_layout(new QVBoxLayout(this))
{
    setObjectName(kind == Kind::format ? u"mac.styles.formats"_s : u"mac.styles.tones"_s);
    setAcceptDrops(true);
    m_layout->setContentsMargins(10, 6, 10, 6);
    m_layout->setSpacing(0);
}

QString StyleList::kindWord(Kind kind)
{
    return kind == Kind::format ? u"format"_s : u"tone"_s;
}

QString StyleList::useLabel(Kind kind, const Entry &entry)
{
    if (entry.inUse)
        return entry.name + u", "_s + kindWord(kind) + u" in use"_s;
    return u"use "_s + kindWord(kind) + u' ' + entry.name;
}

QString StyleList::optionsLabel(Kind kind, const QString &name)
{
    return u"options for "_s + kindWord(kind) + u' ' + name;
}

// Each entry keeps the row it had (by its id), shown again with the entry's name and mark, so
// that the focus and an assistive technology's place stay on it; only the rows of entries that
// came or went are made or dropped, and the rows take the entries' order.
void StyleList::setEntries(const QList<Entry> &entries)
{
    // Unchanged entries leave the rows alone, which spares an open menu or a press in progress.
    // Colours play no part in the comparison; changeEvent sees to them.
    if (entries == m_entries && m_rows.size() == entries.size())
        return;
    QList<QWidget *> previous = std::exchange(m_rows, {});
    const QList<Entry> previousEntries = std::exchange(m_entries, entries);
    for (const Entry &entry : std::as_const(m_entries)) {
        QWidget *row = nullptr;
        // A row taken over leaves a null in its slot, so it cannot be claimed twice, and what is
        // still set afterwards belongs to entries that went. From a, b, c to c, a, d, the rows of
        // c and a are reused, d gets a new one and b's is dropped below.
        for (int index = 0; index < previous.size() && !row; ++index) {
            if (previous.at(index) && previousEntries.at(index).id == entry.id)
                row = std::exchange(previous[index], nullptr);
        }
        // Taken out here, a kept row can be added again at its new place further down; it stays a
        // child of the list meanwhile, so it keeps its state.
        if (row)
            m_layout->removeWidget(row);
        else
            row = makeRow(entry.id);
        m_rows.append(row);
    }
    // A row may be inside its own click or menu still: it goes once that has returned.
    for (QWidget *gone : std::as_const(previous)) {
        if (!gone)
            continue;
        m_layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    for (int index = 0; index < m_rows.size(); ++index) {
        m_layout->addWidget(m_rows.at(index));
        showEntry(index);
        // The tab order is linked anew as use 0, options 0, use 1, options 1 and so on, since kept
        // rows would otherwise be visited in the order from before a move.
        if (index > 0)
            QWidget::setTabOrder(optionsButton(index - 1), useButton(index));
        QWidget::setTabOrder(useButton(index), optionsButton(index));
    }
}

// Needs m_entries and m_rows both filled up to this row, which is why setEntries calls it after
// the rows are complete. The cast holds because makeRow puts a UseButton under the name that
// useButton looks up.
void StyleList::showEntry(int row)
{
    const Entry &entry = m_entries.at(row);
    auto *use = static_cast<UseButton *>(useButton(row));
    use->showEntry(entry);
    use->setAccessibleName(useLabel(m_kind, entry));
    QToolButton *options = optionsButton(row);
    options->setAccessibleName(optionsLabel(m_kind, entry.name));
    // Deleting needs a second entry to remain. setEntries shows each row again after a change, so
    // when two entries become one the item is disabled in the row that is left.
    options->menu()
        ->findChild<QAction *>(u"mac.styles.delete"_s)
        ->setEnabled(m_entries.size() >= 2);
}

// The marks and the options symbols follow the appearance.
void StyleList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    for (int row = 0; row < m_rows.size(); ++row) {
        showEntry(row);
        optionsButton(row)->setIcon(optionsIcon());
    }
}

// The click and the menu items capture the entry's id, not a row number: rows keep their widgets
// when the order changes, and a number captured here could then point at another entry.
QWidget *StyleList::makeRow(const QString &id)
{
    auto *row = new QWidget(this);
    row->setObjectName(u"mac.styles.row"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *use = new UseButton(row);
    use->setObjectName(u"mac.styles.use"_s);
    use->setAccessibleDescription(u"alt+up or alt+down moves it"_s);
    use->installEventFilter(this);
    connect(use, &QAbstractButton::clicked, this, [this, id] { Q_EMIT useRequested(id); });
    layout->addWidget(use, 1);
    layout->addWidget(makeOptions(id));
    return row;
}

QToolButton *StyleList::makeOptions(const QString &id)
{
    auto *options = new QToolButton;
    options->setObjectName(u"mac.styles.options"_s);
    options->setAutoRaise(true);
    options->setPopupMode(QToolButton::InstantPopup);
    options->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_s);
    options->setIcon(optionsIcon());
    options->setIconSize(QSize(kSymbolSize, kSymbolSize));
    auto *menu = new QMenu(options);
    // Each request arrives after the menu has closed.
    const auto later = [this, id](void (StyleList::*signal)(const QString &)) {
        return [this, id, signal] {
            // The queued call runs from the event loop, with the list as its context, so it is
            // dropped if the list is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, id, signal] { Q_EMIT std::invoke(signal, this, id); },
                Qt::QueuedConnection);
        };
    };
    connect(menu->addAction(u"edit"_s), &QAction::triggered, this,
            later(&StyleList::editRequested));
    connect(menu->addAction(u"duplicate"_s), &QAction::triggered, this,
            later(&StyleList::duplicateRequested));
    QAction *remove = menu->addAction(u"delete"_s);
    remove->setObjectName(u"mac.styles.delete"_s);
    connect(remove, &QAction::triggered, this, later(&StyleList::deleteRequested));
    options->setMenu(menu);
    return options;
}

QIcon StyleList::optionsIcon() const
{
    return QIcon(Symbol::pixmap(u"ellipsis.circle"_s, kSymbolSize, Brand::palette().secondaryText,
                                devicePixelRatioF()));
}

QAbstractButton *StyleList::useButton(int row) const
{
    return m_rows.at(row)->findChild<QAbstractButton *>(u"mac.styles.use"_s);
}

QToolButton *StyleList::optionsButton(int row) const
{
    return m_rows.at(row)->findChild<QToolButton *>(u"mac.styles.options"_s);
}

int StyleList::rowOf(const QObject *button) const
{
    for (int index = 0; index < m_rows.size(); ++index) {
        if (button && button == useButton(index))
            return index;
    }
    return -1;
}

int StyleList::dropTarget(int from, const QPoint &point) const
{
    // The drop goes before the first row whose middle is below the point.
    int before = 0;
    while (before < m_rows.size() && m_rows.at(before)->geometry().center().y() < point.y())
        ++before;
    // Taking the row out shifts those after it up by one. With row middles at 25, 65 and 105, row
    // 0 dropped at 70 goes before row 2 and so ends at 1; row 2 dropped there gets 2, its own
    // place.
    return before > from ? before - 1 : before;
}

bool StyleList::eventFilter(QObject *watched, QEvent *event)
{
    const int row = rowOf(watched);
    if (row < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() != Qt::AltModifier)
            break;
        // -2 stands for any other key, because -1 is a real result: Alt+Up on row 0.
        const int to = key->key() == Qt::Key_Up     ? row - 1
                       : key->key() == Qt::Key_Down ? row + 1
                                                    : -2;
        if (to == -2)
            break;
        // At either end the key is used up without a move.
        if (to >= 0 && to < m_rows.size())
            Q_EMIT moveRequested(row, to);
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressedRow = row;
            m_pressPoint = mouse->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // m_pressedRow outlives the release, so the left button must also be held for a move to
        // count.
        if (m_pressedRow == row && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->globalPosition().toPoint() - m_pressPoint).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Cleared before the drag, which runs until the drop, so one press starts one drag.
            // Lifting the down state keeps the button from staying pressed or taking the end of
            // the drag as a click.
            m_pressedRow = -1;
            static_cast<QAbstractButton *>(watched)->setDown(false);
            startDrag(row);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void StyleList::startDrag(int row)
{
    auto *data = new QMimeData;
    // The third tone travels as "tone:2". exec returns once the drag has ended, and its result is
    // not needed here: dropEvent reports the move.
    data->setData(QString(mimeType), (kindWord(m_kind) + u':' + QString::number(row)).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(m_rows.at(row)->grab());
    drag->exec(Qt::MoveAction);
}

// The row a drag of this list carries; -1 for anything else, a row of the other list included,
// so that a tone never lands among the formats.
int StyleList::draggedRow(const QMimeData *data) const
{
    if (!data || !data->hasFormat(QString(mimeType)))
        return -1;
    const QString carried = QString::fromUtf8(data->data(QString(mimeType)));
    const QString prefix = kindWord(m_kind) + u':';
    if (!carried.startsWith(prefix))
        return -1;
    bool ok = false;
    const int row = carried.mid(prefix.size()).toInt(&ok);
    // Entries may have come or gone during the drag, so the number is checked against the rows
    // there are now: with three tones, "tone:2" gives 2 and "tone:3" gives -1.
    return ok && row >= 0 && row < m_rows.size() ? row : -1;
}

void StyleList::dragEnterEvent(QDragEnterEvent *event)
{
    if (draggedRow(event->mimeData()) >= 0)
        event->acceptProposedAction();
}

void StyleList::dragMoveEvent(QDragMoveEvent *event)
{
    if (draggedRow(event->mimeData()) >= 0)
        event->acceptProposedAction();
}

void StyleList::dropEvent(QDropEvent *event)
{
    const int from = draggedRow(event->mimeData());
    if (from < 0)
        return;
    event->acceptProposedAction();
    const int to = dropTarget(from, event->position().toPoint());
    if (to != from)
        Q_EMIT moveRequested(from, to);
}

void StyleList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::palette().surface);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace talmora
