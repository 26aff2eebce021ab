/*
 * Shows the account's or device's notes as a searchable list and opens each in an editor or, if
 * its text parses as a meeting, in a reader. reload fetches the notes and parses the meetings,
 * then rebuildRows recreates the whole list from them; a search only does the second step. Sync
 * changes, a new version, a new reveal id and closed dialogs all lead back to reload. A note to
 * reveal waits in m_reveal until it is loaded and no dialog is open. Rows and menus hold copies of
 * their note, so a reload does not disturb them.
 */
#include "Notes/AccountNotesView.h"

#include "Notes/MeetingNoteView.h"
#include "Notes/NoteActionStyle.h"
#include "Notes/NoteEditor.h"
#include "Notes/NotesSymbol.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Store/SyncRecords.h"
#include "Sync/AccountSync.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The parent owns the label. Without the plain format QLabel would guess the format, and a title
// that looks like HTML would be rendered as rich text.
QLabel *makeLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour,
                  QWidget *parent, bool monospaced = false)
{
    // Titles, previews and meta lines come from notes, some synced from other devices.
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = monospaced ? QFont(u"monospace"_s) : label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    // Inside a row the label takes its parent button's text role, so both are set.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    label->setPalette(palette);
    return label;
}

// One note of the list: the whole rectangle opens it; a right click or the menu key offers
// its other actions, Delete asks to delete it.
class NoteRow : public QAbstractButton
{
public:
    NoteRow(const QColor &fill, std::function<void(QPoint)> menu, std::function<void()> remove,
            QWidget *parent)
        : QAbstractButton(parent), m_fill(fill), m_menu(std::move(menu)),
          m_remove(std::move(remove))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Both hints come from the layout, so one must be installed before the row is measured;
    // makeRow does so right after creating the row.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_fill;
        // A factor of 106 divides the brightness by 1.06, so a full 255 drops to about 240 while
        // the row is pressed.
        if (isDown())
            fill = fill.darker(106);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
            // A pen one pixel wide covers half a pixel on each side of its path. Inset by 1, the
            // focus ring spans 0.5 to 1.5 and is not clipped at the widget's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    }
    void contextMenuEvent(QContextMenuEvent *event) override { m_menu(event->globalPos()); }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The main delete key of a Mac keyboard arrives as Key_Backspace, so both keys count.
        // Other keys go to the base class, which keeps Space working as a click.
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            m_remove();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    QColor m_fill;
    std::function<void(QPoint)> m_menu;
    std::function<void()> m_remove;
};

} // namespace

// m_theme stays empty when no theme is given and decides between the themed and the plain look;
// m_colours is always filled, so the code that builds rows need not ask. The sync may be null, and
// each use of it here tests for that.
AccountNotesView::AccountNotesView(SharedStore &store, AccountSync *sync,
                                   const std::optional<AccountNotesTheme> &theme, QWidget *parent)
    : QWidget(parent), m_store(store), m_sync(sync), m_theme(theme),
      m_colours(theme.value_or(AccountNotesTheme::standard(QApplication::palette())))
{
    setObjectName(u"talmora.notes"_s);
    if (!theme) {
        // The desktop's own look: no fills, secondary outlines.
        m_colours.editor = Qt::transparent;
        m_colours.rule = m_colours.muted;
    }
    // The scrolling list and its rows draw on the theme's surface.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, m_colours.surface);
    palette.setColor(QPalette::Base, m_colours.surface);
    palette.setColor(QPalette::WindowText, m_colours.ink);
    // Without a theme the changed copy is dropped and the widget keeps the palette it inherits.
    if (theme)
        setPalette(palette);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeCaptionRow());

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_listArea = new QWidget(scroll);
    m_listArea->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_listArea);
    m_listLayout->setContentsMargins(20, 0, 20, 12);
    m_listLayout->setSpacing(6);
    scroll->setWidget(m_listArea);
    column->addWidget(scroll, 1);

    if (m_sync)
        connect(m_sync, &AccountSync::changeVersionChanged, this, &AccountNotesView::syncChanged);
    // Comes last, because rebuildRows fills the list layout and updates the caption and search box
    // made above.
    reload();
}

AccountNotesView::~AccountNotesView() = default;

QWidget *AccountNotesView::makeCaptionRow()
{
    auto *captionRow = new QWidget(this);
    auto *row = new QHBoxLayout(captionRow);
    row->setContentsMargins(28, 20, 28, 0);
    row->setSpacing(12);
    m_caption = makeLabel({}, 13, QFont::Normal, m_colours.muted, captionRow);
    m_caption->setObjectName(u"talmora.notes.caption"_s);
    row->addWidget(m_caption);
    row->addStretch(1);

    m_searchBox = new QWidget(captionRow);
    m_searchBox->setFixedSize(200, 30);
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->setSpacing(6);
    searchRow->addWidget(new NotesSymbol(u"magnifyingglass"_s, 13, m_colours.muted, m_searchBox));
    m_searchEdit = new QLineEdit(m_searchBox);
    m_searchEdit->setObjectName(u"talmora.notes.search"_s);
    m_searchEdit->setAccessibleName(u"search notes"_s);
    m_searchEdit->setPlaceholderText(u"search notes"_s);
    m_searchEdit->setFrame(false);
    QFont searchFont = m_searchEdit->font();
    searchFont.setPixelSize(13);
    m_searchEdit->setFont(searchFont);
    m_searchEdit->setStyleSheet(
        u"QLineEdit { background: transparent; color: %1; }"_s.arg(m_colours.ink.name()));
    searchRow->addWidget(m_searchEdit, 1);
    // The selector names the box by its object name, so the rule does not spread to the symbol and
    // the field inside; the name set below must match it. The radius of 15 is half the fixed
    // height of 30, which gives round ends. The fill is written with its alpha: transparent
    // becomes #00000000, where the plain form would be #000000, an opaque black.
    m_searchBox->setStyleSheet(
        u"QWidget#searchBox { background: %1; border: 1px solid %2; border-radius: 15px; }"_s.arg(
            m_colours.editor.name(QColor::HexArgb), m_colours.rule.name()));
    m_searchBox->setObjectName(u"searchBox"_s);
    // Has this plain widget paint the background and border from its style sheet.
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    // textEdited is sent for the user's typing but not for setText, so the setText in setSearch
    // does not call back here.
    connect(m_searchEdit, &QLineEdit::textEdited, this, &AccountNotesView::setSearch);
    row->addWidget(m_searchBox);

    if (m_theme) {
        m_newButton =
            new NoteActionStyle(u"new note"_s, u"square.and.pencil"_s, *m_theme, captionRow);
    } else {
        m_newButton = new QPushButton(u"new note"_s, captionRow);
    }
    m_newButton->setObjectName(u"talmora.notes.new"_s);
    // The cast is unchecked: whatever either branch creates must derive from QAbstractButton.
    connect(static_cast<QAbstractButton *>(m_newButton), &QAbstractButton::clicked, this,
            &AccountNotesView::newNote);
    row->addWidget(m_newButton);
    return captionRow;
}

void AccountNotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing reloads, asks for a sync and tries the reveal; the notes may have
    // changed since the constructor loaded them. What the sync brings arrives later through
    // changeVersionChanged.
    if (m_appeared)
        return;
    m_appeared = true;
    reload();
    if (m_sync)
        m_sync->syncNow();
    openRevealed();
}

void AccountNotesView::paintEvent(QPaintEvent *)
{
    // Without a theme nothing is painted here and the ordinary window background shows.
    if (!m_theme)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_theme->surface);
}

// No account and the guest account both count as local, which selects the wording of the caption
// and of the delete question.
bool AccountNotesView::isLocalOnly() const
{
    const std::optional<QString> account = m_store.accountData().currentContext().account;
    return !account || *account == u"guest";
}

void AccountNotesView::setVersion(int version)
{
    // An unchanged number costs nothing; a different one, higher or lower, reloads and gives a
    // waiting reveal another try.
    if (version == m_version)
        return;
    m_version = version;
    reload();
    openRevealed();
}

void AccountNotesView::setReveal(const std::optional<QString> &id)
{
    if (id == m_reveal)
        return;
    // A new id replaces one still waiting, and nullopt withdraws it. The reload comes first, so
    // that a note saved just before can be found.
    m_reveal = id;
    reload();
    openRevealed();
}

void AccountNotesView::setSearch(const QString &search)
{
    m_search = search;
    // When the user types, the field already holds this text and is left alone, which keeps the
    // cursor in place. Only a search set from elsewhere is written into it.
    if (m_searchEdit->text() != search)
        m_searchEdit->setText(search);
    rebuildRows();
}

void AccountNotesView::reload()
{
    m_notes = m_store.notes();
    m_meetings.clear();
    for (const SyncedNote &note : std::as_const(m_notes)) {
        // If several notes share an id, the first that parses as a meeting is kept and later ones
        // are not parsed.
        if (m_meetings.contains(note.id))
            continue;
        if (std::optional<MeetingDocument> document = MeetingDocument::parse(note.text))
            m_meetings.insert(note.id, std::move(*document));
    }
    rebuildRows();
}

// Keeps the order of m_notes and matches the title or the text without regard to case: a search
// for " Plan " finds "floor plan". Spaces alone show every note.
QList<SyncedNote> AccountNotesView::shown() const
{
    const QString query = m_search.trimmed();
    if (query.isEmpty())
        return m_notes;
    QList<SyncedNote> matching;
    for (const SyncedNote &note : m_notes) {
        if (note.title.contains(query, Qt::CaseInsensitive) ||
            note.text.contains(query, Qt::CaseInsensitive))
            matching.append(note);
    }
    return matching;
}

void AccountNotesView::open(const SyncedNote &note)
{
    // The second field becomes the reader's fresh argument: false for a note opened from the list,
    // true for one opened by openRevealed.
    if (m_meetings.contains(note.id))
        openReader({note, false});
    else
        openEditor(note);
}

void AccountNotesView::openRevealed()
{
    // Leaving here or at the lookup below keeps m_reveal, so a note that has not arrived yet, or a
    // moment when a dialog is open, only postpones it until the next call.
    if (!m_reveal || m_editor || m_reader)
        return;
    const QString id = *m_reveal;
    const auto found = std::ranges::find(m_notes, id, &SyncedNote::id);
    if (found == m_notes.cend())
        return;
    // Copied before the signal, since a listener may cause a reload that replaces m_notes.
    const SyncedNote note = *found;
    // Cleared before it is announced: a listener that passes the empty value back to setReveal
    // meets its equality test and stops there.
    m_reveal.reset();
    Q_EMIT revealChanged(m_reveal);
    if (m_meetings.contains(id))
        openReader({note, true});
    else
        openEditor(note);
}

void AccountNotesView::newNote()
{
    // The new note has only an id at this point and is not in m_notes; the reload after the editor
    // closes picks up whatever was stored.
    openEditor({QUuid::createUuid().toString(QUuid::WithoutBraces), {}, {}});
}

void AccountNotesView::editAsText(const SyncedNote &note)
{
    openEditor(note);
}

void AccountNotesView::openEditor(const SyncedNote &note)
{
    // One editor at a time: a second request is dropped, not queued.
    if (m_editor)
        return;
    m_editor = new NoteEditor(note, m_store, m_sync, m_theme, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_editor, &QDialog::finished, this, [this] { reload(); });
    m_editor->open();
}

void AccountNotesView::openReader(const Reading &reading)
{
    if (m_reader)
        return;
    m_reader = new MeetingNoteView(
        reading.note, m_store, m_sync, m_colours, reading.fresh,
        [this](const SyncedNote &note) { m_editNext = note; }, this);
    m_reader->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_reader, &QDialog::finished, this, &AccountNotesView::readerClosed);
    m_reader->open();
}

// The reader's "edit as text" reaches the editor only once the reader is gone.
void AccountNotesView::readerClosed()
{
    reload();
    if (!m_editNext)
        return;
    // Taking the note out of m_editNext keeps the next closing of a reader from opening the editor
    // again. The call is queued so that the reader can finish closing first.
    const SyncedNote note = *std::exchange(m_editNext, std::nullopt);
    QMetaObject::invokeMethod(
        this, [this, note] { openEditor(note); }, Qt::QueuedConnection);
}

void AccountNotesView::requestDelete(const SyncedNote &note)
{
    // Must come before m_deleting is set, because closing an open question clears m_deleting.
    closeConfirmation();
    // The account context is stored together with the note, so that a later switch of account can
    // be noticed.
    m_deleting = Deleting{note, m_store.accountData().currentContext()};
    const bool local = isLocalOnly();
    m_confirmation = new QMessageBox(this);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation->setWindowModality(Qt::WindowModal);
    m_confirmation->setIcon(QMessageBox::Warning);
    m_confirmation->setText(local ? u"delete this note?"_s
                                  : u"delete this note from your account?"_s);
    m_confirmation->setInformativeText(
        local ? u"this removes the note from this device."_s
              : u"the deletion reaches your other devices when they sync."_s);
    QPushButton *remove = m_confirmation->addButton(u"delete note"_s, QMessageBox::DestructiveRole);
    m_confirmation->addButton(QMessageBox::Cancel);
    // Return falls on Cancel, so a stray key press does not choose the destructive button.
    m_confirmation->setDefaultButton(QMessageBox::Cancel);
    connect(remove, &QPushButton::clicked, this, &AccountNotesView::confirmDelete);
    connect(m_confirmation, &QMessageBox::finished, this, [this] { m_deleting.reset(); });
    m_confirmation->open();
}

void AccountNotesView::confirmDelete()
{
    if (m_deleting) {
        // The deletion belongs to the account it was asked under: after a switch the same id
        // may name a note of the new account, which must be neither deleted nor tombstoned.
        // The store checks the owner again inside its write.
        AccountDataStore &data = m_store.accountData();
        if (data.currentContext() == m_deleting->owner)
            data.deleteRecord(QString(RecordKind::note), m_deleting->note.id, m_deleting->owner);
    }
    m_deleting.reset();
    reload();
}

void AccountNotesView::syncChanged()
{
    // A question asked under another account no longer applies to what the list shows, so it is
    // withdrawn before the reload.
    if (m_deleting && m_store.accountData().currentContext() != m_deleting->owner)
        closeConfirmation();
    reload();
}

void AccountNotesView::closeConfirmation()
{
    m_deleting.reset();
    if (m_confirmation)
        m_confirmation->close();
}

void AccountNotesView::rebuildRows()
{
    if (!m_caption)
        return;
    m_caption->setText(isLocalOnly() ? u"notes on this computer."_s : u"notes in your account."_s);
    // Counts all notes, not the matches, so the field does not vanish while a search narrows the
    // list.
    m_searchBox->setVisible(m_notes.size() >= searchThreshold);
    // deleteLater lets a row finish any event it is still handling.
    for (QWidget *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    // The empty state and the trailing stretch are not in m_rows, so the layout is emptied as
    // well. takeAt hands over the item, which must be deleted here and does not take its widget
    // along; asking a row for deleteLater a second time does no harm.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (m_notes.isEmpty()) {
        // The empty state takes all the height and centres itself, so it returns before the
        // stretch that ends a list.
        m_listLayout->addWidget(makeEmptyState(), 1);
        return;
    }
    const QList<SyncedNote> visible = shown();
    if (visible.isEmpty()) {
        m_rows.append(makeNoMatchRow());
        m_listLayout->addWidget(m_rows.back());
    }
    for (const SyncedNote &note : visible) {
        m_rows.append(makeRow(note));
        m_listLayout->addWidget(m_rows.back());
    }
    // Takes up the spare height, which keeps a short list at the top.
    m_listLayout->addStretch(1);
}

// Builds a row from the note as it is now; its click, menu and delete actions keep that copy until
// the next rebuild. Whether the id is in m_meetings decides between the two looks, the same test
// open uses to choose the dialog.
QWidget *AccountNotesView::makeRow(const SyncedNote &note)
{
    auto *row = new NoteRow(
        m_colours.editor, [this, note](QPoint at) { showContextMenu(note, at); },
        [this, note] { requestDelete(note); }, m_listArea);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(14, 10, 14, 10);
    QString accessible;
    const auto meeting = m_meetings.constFind(note.id);
    if (meeting != m_meetings.cend()) {
        row->setObjectName(u"talmora.notes.meeting"_s);
        column->setSpacing(5);
        const QString title = note.title.isEmpty() ? u"untitled meeting"_s : note.title;
        column->addWidget(makeLabel(title, 14, QFont::DemiBold, m_colours.ink, row));
        column->addWidget(
            makeLabel(meeting->metaLine(), 11, QFont::Medium, m_colours.muted, row, true));
        // The preview is the summary, else the first transcript entry; a meeting with neither gets
        // no preview line.
        std::optional<QString> preview = meeting->summaryText();
        if (!preview && !meeting->transcript.isEmpty())
            preview = meeting->transcript.front().text;
        accessible = title + u", "_s + meeting->metaLine();
        if (preview) {
            QLabel *line = makeLabel(*preview, 12, QFont::Normal, m_colours.muted, row);
            line->setWordWrap(true);
            // Caps the preview at two lines: a line spacing of 15 gives a height of 30, and
            // further wrapped text is cut off.
            line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2);
            column->addWidget(line);
        }
    } else {
        row->setObjectName(u"talmora.notes.note"_s);
        column->setSpacing(4);
        const QString title = note.title.isEmpty() ? u"untitled note"_s : note.title;
        const QString text = note.text.isEmpty() ? u"empty note"_s : note.text;
        column->addWidget(makeLabel(title, 14, QFont::DemiBold, m_colours.ink, row));
        QLabel *line = makeLabel(text, 12, QFont::Normal, m_colours.muted, row);
        line->setWordWrap(true);
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2);
        column->addWidget(line);
        accessible = title;
    }
    // The labels cover most of the row, so they let the mouse through to the button below;
    // otherwise clicks on the text would depend on how the labels treat them.
    for (QLabel *label : row->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setAccessibleName(accessible);
    row->setText(accessible);
    connect(row, &QAbstractButton::clicked, this, [this, note] { open(note); });
    return row;
}

QWidget *AccountNotesView::makeNoMatchRow()
{
    auto *row = new QLabel(m_listArea);
    // The row repeats what the user typed, which must appear literally and not be read as rich
    // text.
    row->setTextFormat(Qt::PlainText);
    row->setText(u"no note contains \u201C"_s + m_search + u"\u201D."_s);
    row->setObjectName(u"talmora.notes.noMatch"_s);
    row->setContentsMargins(14, 12, 14, 12);
    // The fill keeps its alpha here too, so without a theme the row stays transparent.
    row->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 10px; }"_s.arg(
        m_colours.editor.name(QColor::HexArgb), m_colours.muted.name()));
    return row;
}

QWidget *AccountNotesView::makeEmptyState()
{
    auto *empty = new QWidget(m_listArea);
    empty->setObjectName(u"talmora.notes.empty"_s);
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // Together with the stretch at the end, this centres the content vertically.
    column->addStretch(1);
    auto *symbol = new NotesSymbol(u"note.text"_s, 26, m_colours.muted, empty);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel *title = makeLabel(u"no notes yet"_s, 22, QFont::DemiBold, m_colours.ink, empty);
    column->addWidget(title, 0, Qt::AlignHCenter);
    QLabel *detail = makeLabel(
        m_theme ? u"meeting notes land here. so does any thought, draft, or thing you want to "
                  u"come back to."_s
                : u"keep a thought, a draft, or something you want to come back to."_s,
        13, QFont::Normal, m_colours.muted, empty);
    // Wrapping and the maximum width work together: the text breaks within 340 pixels instead of
    // running across a wide window.
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setMaximumWidth(340);
    column->addWidget(detail, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

void AccountNotesView::showContextMenu(const SyncedNote &note, const QPoint &globalPosition)
{
    // popup returns at once, so the menu is made on the heap and deletes itself when closed.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Offered only for meetings, since a click already opens any other note in the editor.
    if (m_meetings.contains(note.id))
        menu->addAction(u"edit as text"_s, this, [this, note] { editAsText(note); });
    menu->addAction(u"delete note"_s, this, [this, note] { requestDelete(note); });
    menu->popup(globalPosition);
}

} // namespace talmora
