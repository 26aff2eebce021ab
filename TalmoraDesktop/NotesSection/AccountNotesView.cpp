#include "NotesSection/AccountNotesView.h"

#include "Brand/ClampedText.h"
#include "Brand/Pieces.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "NotesSection/MeetingNoteView.h"
#include "NotesSection/NoteActionStyle.h"
#include "NotesSection/NoteEditor.h"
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

#include <algorithm>
#include <ranges>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// Titles, previews and meta lines come from notes, some synced from other devices: the kit's
// label shows them as plain text.
QLabel *noteLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    return Pieces::label(text, font, colour, false, parent);
}

// Two lines never show more than this much of a long note, so the rest is not laid out.
constexpr qsizetype previewShownAtMost = 1000;

// A row's preview: two whole lines of the text, the second ending in "…" when more is left. Its
// size at a width is worked out once per text, not on every pass of the list's layout over all
// its rows. One pass asks at several widths (the scroll area tries the list with and without its
// scroll bar, the rows ask inside their margins), so each width's answer is kept.
class NotePreview : public ClampedText
{
public:
    NotePreview(const QString &text, QWidget *parent, const QColor &colour)
        : ClampedText(text.left(previewShownAtMost), TypeScale::font(TypeScale::callout), colour, 2,
                      parent),
          m_colour(colour)
    {
        setObjectName(u"talmora.notes.preview"_s);
    }

    // A new text in place: only a changed text is measured and drawn again.
    void setPreview(const QString &text)
    {
        const QString shown = text.left(previewShownAtMost);
        if (shown == this->text())
            return;
        m_heights.clear();
        m_hint = {};
        m_linesWidth = -1;
        setText(shown);
        setAccessibleName(shown);
    }

    int heightForWidth(int width) const override
    {
        auto known = m_heights.constFind(width);
        if (known == m_heights.cend())
            known = m_heights.insert(width, ClampedText::heightForWidth(width));
        return *known;
    }
    QSize sizeHint() const override
    {
        if (!m_hint.isValid())
            m_hint = ClampedText::sizeHint();
        return m_hint;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRect area = contentsRect();
        if (area.width() != m_linesWidth) {
            m_linesWidth = area.width();
            m_lines = lines(area.width());
        }
        QPainter painter(this);
        painter.setPen(m_colour);
        const QFontMetrics metrics = fontMetrics();
        int baseline = area.top() + metrics.ascent();
        for (const QString &line : std::as_const(m_lines)) {
            painter.drawText(QPoint(area.left(), baseline), line);
            baseline += metrics.lineSpacing();
        }
    }

private:
    QColor m_colour;
    mutable QHash<int, int> m_heights;
    mutable QSize m_hint;
    int m_linesWidth = -1;
    QStringList m_lines;
};

// What a row shows of a note; a row changes in place into another content of the same form.
struct RowContent
{
    bool meeting = false;
    QString title;
    // The meeting's date and length.
    QString meta;
    std::optional<QString> preview;
    QString accessible;

    bool sameForm(const RowContent &other) const
    {
        return meeting == other.meeting && preview.has_value() == other.preview.has_value();
    }
};

RowContent rowContent(const SyncedNote &note, const MeetingDocument *meeting)
{
    if (!meeting) {
        const QString title = note.title.isEmpty() ? u"untitled note"_s : note.title;
        return {false, title, {}, note.text.isEmpty() ? u"empty note"_s : note.text, title};
    }
    const QString title = note.title.isEmpty() ? u"untitled meeting"_s : note.title;
    std::optional<QString> preview = meeting->summaryText();
    if (!preview && !meeting->transcript.isEmpty())
        preview = meeting->transcript.front().text;
    const QString meta = meeting->metaLine();
    return {true, title, meta, preview, title + u", "_s + meta};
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

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

    // Lays out the row's labels for the content, in the theme's colours.
    void build(const RowContent &content, const AccountNotesTheme &colours)
    {
        m_content = content;
        QVBoxLayout *column = Pieces::column(this, content.meeting ? 5 : 4, {14, 10, 14, 10});
        m_title = noteLabel(content.title, TypeScale::font(TypeScale::emphasis, QFont::DemiBold),
                            colours.ink, this);
        column->addWidget(m_title);
        if (content.meeting) {
            m_meta = noteLabel(content.meta, TypeScale::monospaced(TypeScale::caption),
                               colours.muted, this);
            column->addWidget(m_meta);
        }
        if (content.preview) {
            m_preview = new NotePreview(*content.preview, this, colours.muted);
            column->addWidget(m_preview);
        }
        for (QLabel *label : findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(content.accessible);
        setText(content.accessible);
    }
    // Shows another content of the same form in place; false when the form differs.
    bool change(const RowContent &content)
    {
        if (!content.sameForm(m_content))
            return false;
        m_title->setText(content.title);
        if (m_meta)
            m_meta->setText(content.meta);
        if (m_preview)
            m_preview->setPreview(*content.preview);
        if (content.accessible != m_content.accessible) {
            setAccessibleName(content.accessible);
            setText(content.accessible);
        }
        m_content = content;
        return true;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_fill;
        if (isDown())
            fill = fill.darker(106);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    }
    void contextMenuEvent(QContextMenuEvent *event) override { m_menu(event->globalPos()); }
    void keyPressEvent(QKeyEvent *event) override
    {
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
    RowContent m_content;
    QLabel *m_title = nullptr;
    QLabel *m_meta = nullptr;
    NotePreview *m_preview = nullptr;
};

} // namespace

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
    applyColours();
    reload();
}

void AccountNotesView::setTheme(const AccountNotesTheme &theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    m_colours = theme;
    applyColours();
    if (auto *button = qobject_cast<NoteActionStyle *>(m_newButton))
        button->setTheme(theme);
    clearRows();
    m_emptyState = nullptr;
    rebuildRows();
    update();
}

void AccountNotesView::applyColours()
{
    if (m_theme) {
        // The scrolling list and its rows draw on the theme's surface.
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, m_colours.surface);
        palette.setColor(QPalette::Base, m_colours.surface);
        palette.setColor(QPalette::WindowText, m_colours.ink);
        setPalette(palette);
    }
    QPalette caption = m_caption->palette();
    caption.setColor(QPalette::WindowText, m_colours.muted);
    caption.setColor(QPalette::ButtonText, m_colours.muted);
    m_caption->setPalette(caption);
    m_searchSymbol->setColour(m_colours.muted);
    m_searchEdit->setStyleSheet(u"QLineEdit { background: transparent; }"_s);
    // The text's colours through the palette: a style sheet's colour would also decide the
    // placeholder's, and the desktop's may be meant for another background (in dark it was near
    // black on the dark field).
    QPalette search = m_searchEdit->palette();
    search.setColor(QPalette::Text, m_colours.ink);
    search.setColor(QPalette::PlaceholderText, m_colours.muted);
    m_searchEdit->setPalette(search);
    m_searchBox->setStyleSheet(
        u"QWidget#searchBox { background: %1; border: 1px solid %2; border-radius: 15px; }"_s.arg(
            m_colours.editor.name(QColor::HexArgb), m_colours.rule.name()));
}

AccountNotesView::~AccountNotesView()
{
    // An editor holding text it could not save outlives the list (the section may be changed
    // by the program, not the user): it stays open over the window until the user copies the
    // text or shortens it.
    if (m_editor && m_editor->problem()) {
        QWidget *host = window() != this ? window() : nullptr;
        m_editor->setParent(host, m_editor->windowFlags());
        m_editor->open();
    }
}

QWidget *AccountNotesView::makeCaptionRow()
{
    auto *captionRow = new QWidget(this);
    auto *row = new QHBoxLayout(captionRow);
    row->setContentsMargins(28, 20, 28, 0);
    row->setSpacing(12);
    m_caption = noteLabel({}, TypeScale::font(TypeScale::body), m_colours.muted, captionRow);
    m_caption->setObjectName(u"talmora.notes.caption"_s);
    row->addWidget(m_caption);
    row->addStretch(1);

    m_searchBox = new QWidget(captionRow);
    m_searchBox->setFixedSize(200, 30);
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->setSpacing(6);
    m_searchSymbol = new SymbolView(u"magnifyingglass"_s, 13, m_colours.muted, m_searchBox);
    searchRow->addWidget(m_searchSymbol);
    m_searchEdit = new QLineEdit(m_searchBox);
    m_searchEdit->setObjectName(u"talmora.notes.search"_s);
    m_searchEdit->setAccessibleName(u"search notes"_s);
    m_searchEdit->setPlaceholderText(u"search notes"_s);
    m_searchEdit->setFrame(false);
    m_searchEdit->setFont(TypeScale::font(TypeScale::body));
    searchRow->addWidget(m_searchEdit, 1);
    m_searchBox->setObjectName(u"searchBox"_s);
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    connect(m_searchEdit, &QLineEdit::textEdited, this, &AccountNotesView::setSearch);
    row->addWidget(m_searchBox);

    if (m_theme) {
        m_newButton =
            new NoteActionStyle(u"new note"_s, u"square.and.pencil"_s, *m_theme, captionRow);
    } else {
        m_newButton = new QPushButton(u"new note"_s, captionRow);
    }
    m_newButton->setObjectName(u"talmora.notes.new"_s);
    connect(static_cast<QAbstractButton *>(m_newButton), &QAbstractButton::clicked, this,
            &AccountNotesView::newNote);
    row->addWidget(m_newButton);
    return captionRow;
}

void AccountNotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    if (!m_theme)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_theme->surface);
}

bool AccountNotesView::isLocalOnly() const
{
    const std::optional<QString> account = m_store.accountData().currentContext().account;
    return !account || *account == u"guest";
}

void AccountNotesView::setVersion(int version)
{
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
    m_reveal = id;
    reload();
    openRevealed();
}

void AccountNotesView::setSearch(const QString &search)
{
    m_search = search;
    if (m_searchEdit->text() != search)
        m_searchEdit->setText(search);
    rebuildRows();
}

void AccountNotesView::reload()
{
    m_stored.reload(m_store.accountData());
    rebuildRows();
}

QList<SyncedNote> AccountNotesView::shown() const
{
    const QString query = m_search.trimmed();
    if (query.isEmpty())
        return notes();
    QList<SyncedNote> matching;
    for (const SyncedNote &note : notes()) {
        if (note.title.contains(query, Qt::CaseInsensitive) ||
            note.text.contains(query, Qt::CaseInsensitive))
            matching.append(note);
    }
    return matching;
}

void AccountNotesView::open(const SyncedNote &note)
{
    if (isMeeting(note.id))
        openReader({note, false});
    else
        openEditor(note);
}

void AccountNotesView::openRevealed()
{
    if (!m_reveal || m_editor || m_reader)
        return;
    const QString id = *m_reveal;
    const auto found = std::ranges::find(notes(), id, &SyncedNote::id);
    if (found == notes().cend())
        return;
    const SyncedNote note = *found;
    m_reveal.reset();
    Q_EMIT revealChanged(m_reveal);
    if (isMeeting(id))
        openReader({note, true});
    else
        openEditor(note);
}

void AccountNotesView::newNote()
{
    openEditor({QUuid::createUuid().toString(QUuid::WithoutBraces), {}, {}});
}

void AccountNotesView::editAsText(const SyncedNote &note)
{
    openEditor(note);
}

void AccountNotesView::openEditor(const SyncedNote &note)
{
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
    const SyncedNote note = *std::exchange(m_editNext, std::nullopt);
    QMetaObject::invokeMethod(
        this, [this, note] { openEditor(note); }, Qt::QueuedConnection);
}

void AccountNotesView::requestDelete(const SyncedNote &note)
{
    closeConfirmation();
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

// A changed note's row shows the change in place, or is made anew when the note took another
// form (a meeting note edited into plain text); the others stay, and the layout is touched only
// when the rows or their order changed.
void AccountNotesView::rebuildRows()
{
    if (!m_caption)
        return;
    m_caption->setText(isLocalOnly() ? u"notes on this computer."_s : u"notes in your account."_s);
    m_searchBox->setVisible(notes().size() >= searchThreshold);
    if (notes().isEmpty()) {
        if (m_emptyState)
            return;
        clearRows();
        m_emptyState = makeEmptyState();
        m_listLayout->addWidget(m_emptyState, 1);
        return;
    }
    if (m_emptyState) {
        clearRows();
        m_emptyState = nullptr;
    }
    const QList<SyncedNote> visible = shown();
    QList<QWidget *> rows;
    if (visible.isEmpty())
        rows.append(makeNoMatchRow());
    QHash<QString, Row> noteRows;
    for (const SyncedNote &note : visible) {
        Row row = m_noteRows.take(note.id);
        if (row.widget && row.note != note && changeRow(row.widget, note))
            row.note = note;
        if (!row.widget || row.note != note) {
            if (row.widget)
                row.widget->deleteLater();
            row = {note, makeRow(note)};
        }
        rows.append(row.widget);
        noteRows.insert(note.id, row);
    }
    for (const Row &gone : std::as_const(m_noteRows))
        gone.widget->deleteLater();
    m_noteRows = std::move(noteRows);
    for (QWidget *row : std::as_const(m_rows)) {
        // The no-match row is made for each search.
        if (row->objectName() == u"talmora.notes.noMatch")
            row->deleteLater();
    }
    if (rows != m_rows)
        placeRows(rows);
    m_rows = rows;
}

// A row made anew for a changed note takes its old row's place; only another order or another
// number of rows lays the whole list out again.
void AccountNotesView::placeRows(const QList<QWidget *> &rows)
{
    if (rows.size() == m_rows.size()) {
        const QSet<QWidget *> placed(m_rows.cbegin(), m_rows.cend());
        const bool inPlace =
            std::ranges::all_of(std::views::iota(qsizetype(0), rows.size()), [&](qsizetype index) {
                return rows[index] == m_rows[index] || !placed.contains(rows[index]);
            });
        if (inPlace) {
            for (qsizetype index = 0; index < rows.size(); ++index) {
                if (rows[index] != m_rows[index])
                    delete m_listLayout->replaceWidget(m_rows[index], rows[index]);
            }
            return;
        }
    }
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    for (QWidget *row : rows)
        m_listLayout->addWidget(row);
    m_listLayout->addStretch(1);
}

void AccountNotesView::clearRows()
{
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rows.clear();
    m_noteRows.clear();
}

const MeetingDocument *AccountNotesView::meetingOf(const QString &id) const
{
    const auto meeting = m_stored.meetings().constFind(id);
    return meeting != m_stored.meetings().cend() ? &*meeting : nullptr;
}

SyncedNote AccountNotesView::rowNote(const QString &id) const
{
    return m_noteRows.value(id).note;
}

QWidget *AccountNotesView::makeRow(const SyncedNote &note)
{
    // The row asks for its note when used, so that a change in place reaches its actions.
    const QString id = note.id;
    auto *row = new NoteRow(
        m_colours.editor, [this, id](QPoint at) { showContextMenu(rowNote(id), at); },
        [this, id] { requestDelete(rowNote(id)); }, m_listArea);
    const RowContent content = rowContent(note, meetingOf(id));
    row->setObjectName(content.meeting ? u"talmora.notes.meeting"_s : u"talmora.notes.note"_s);
    row->build(content, m_colours);
    connect(row, &QAbstractButton::clicked, this, [this, id] { open(rowNote(id)); });
    return row;
}

bool AccountNotesView::changeRow(QWidget *row, const SyncedNote &note) const
{
    return static_cast<NoteRow *>(row)->change(rowContent(note, meetingOf(note.id)));
}

QWidget *AccountNotesView::makeNoMatchRow()
{
    auto *row = new QLabel(m_listArea);
    row->setTextFormat(Qt::PlainText);
    row->setText(u"no note contains \u201C"_s + m_search + u"\u201D."_s);
    row->setObjectName(u"talmora.notes.noMatch"_s);
    row->setContentsMargins(14, 12, 14, 12);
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
    column->addStretch(1);
    auto *symbol = new SymbolView(u"note.text"_s, 26, m_colours.muted, empty);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel *title = noteLabel(u"no notes yet"_s, TypeScale::font(TypeScale::title, QFont::DemiBold),
                              m_colours.ink, empty);
    column->addWidget(title, 0, Qt::AlignHCenter);
    QLabel *detail = noteLabel(
        m_theme ? u"meeting notes land here. so does any thought, draft, or thing you want to "
                  u"come back to."_s
                : u"keep a thought, a draft, or something you want to come back to."_s,
        TypeScale::font(TypeScale::body), m_colours.muted, empty);
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    // Centred, a wrapping label keeps its narrow size hint and is cut: it takes its text's width
    // up to 340 points.
    detail->setFixedWidth(
        std::min(340, detail->fontMetrics().horizontalAdvance(detail->text()) + 2));
    detail->setMinimumHeight(detail->heightForWidth(detail->width()));
    column->addWidget(detail, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

void AccountNotesView::showContextMenu(const SyncedNote &note, const QPoint &globalPosition)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (isMeeting(note.id))
        menu->addAction(u"edit as text"_s, this, [this, note] { editAsText(note); });
    menu->addAction(u"delete note"_s, this, [this, note] { requestDelete(note); });
    menu->popup(globalPosition);
}

} // namespace talmora
