/*
 * Builds the note sheet and moves text between its two fields, m_note and the account's store. An
 * edit goes into m_note and through save(), which leaves either a stored note or a text in
 * m_problem; that problem then holds the sheet open and keeps arriving changes out of the fields.
 * In the other direction syncChanged() reads the stored note and showNote() puts it into the
 * fields. Both directions first check that the account is still the one the sheet opened under.
 * The status line is derived afresh from this state by saveState().
 */
#include "NotesSection/NoteEditor.h"

#include "Brand/TypeScale.h"
#include "NotesSection/NoteActionStyle.h"
#include "NotesSection/StoredNotes.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "Store/SyncRecords.h"
#include "Sync/AccountSync.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

QString colourName(const QColor &colour)
{
    // HexArgb keeps the alpha, which the plain name() drops: black at alpha 128 gives "#80000000",
    // a form style sheets accept.
    return colour.name(QColor::HexArgb);
}

} // namespace

// The store is held by reference and the sync service by pointer, so both must outlive the sheet.
NoteEditor::NoteEditor(const SyncedNote &note, SharedStore &store, AccountSync *sync,
                       const std::optional<AccountNotesTheme> &theme, QWidget *parent)
    : QDialog(parent), m_note(note), m_store(store), m_sync(sync),
      m_theme(theme.value_or(AccountNotesTheme::standard(QApplication::palette()))),
      m_deviceName(theme ? u"this computer"_s : u"this device"_s)
{
    setObjectName(u"talmora.note.editor"_s);
    setWindowTitle(u"note"_s);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(480, theme ? 460 : 420);
    resize(560, 520);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, m_theme.surface);
    palette.setColor(QPalette::WindowText, m_theme.ink);
    palette.setColor(QPalette::Text, m_theme.ink);
    palette.setColor(QPalette::Base, m_theme.editor);
    palette.setColor(QPalette::Highlight, m_theme.focus);
    palette.setColor(QPalette::HighlightedText, m_theme.onAccent);
    palette.setColor(QPalette::PlaceholderText, m_theme.muted);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    m_titleField = new QLineEdit(m_note.title, this);
    m_titleField->setObjectName(u"talmora.note.title"_s);
    m_titleField->setAccessibleName(u"note title"_s);
    m_titleField->setPlaceholderText(u"title"_s);
    m_titleField->setFrame(false);
    m_titleField->setFont(TypeScale::font(TypeScale::title, QFont::DemiBold));
    m_titleField->installEventFilter(this);
    column->addWidget(m_titleField);

    m_textField = new QPlainTextEdit(m_note.text, this);
    m_textField->setObjectName(u"talmora.note.text"_s);
    m_textField->setAccessibleName(u"note text"_s);
    m_textField->setMinimumHeight(220);
    m_textField->setFont(TypeScale::font(TypeScale::headline));
    m_textField->document()->setDocumentMargin(12);
    m_textField->installEventFilter(this);
    column->addWidget(m_textField, 1);
    column->addWidget(makeFooter(m_theme));

    // The owner and whether the note is stored are taken once, as the sheet opens.
    m_owner = m_store.accountData().currentContext();
    // Tells a note deleted elsewhere from a new one not yet written: syncChanged() closes the
    // sheet for a missing note only when this is set.
    m_hasSaved = isStored();

    // Connected after the fields got their first texts, so that filling them is not taken for an
    // edit. QLineEdit's textEdited leaves out setText(), while QPlainTextEdit has only
    // textChanged, which reports both; textEdited() sorts them out.
    connect(m_titleField, &QLineEdit::textEdited, this, &NoteEditor::titleEdited);
    connect(m_textField, &QPlainTextEdit::textChanged, this, &NoteEditor::textEdited);
    connect(m_titleField, &QLineEdit::returnPressed, this, &NoteEditor::finish);
    if (m_sync) {
        connect(m_sync, &AccountSync::changeVersionChanged, this, &NoteEditor::syncChanged);
        connect(m_sync, &AccountSync::messageChanged, this, &NoteEditor::refreshStatus);
        connect(m_sync, &AccountSync::hasSyncedChanged, this, &NoteEditor::refreshStatus);
    }
    // The focus is set once both fields exist, because a focus event runs refreshOutlines(), which
    // touches both.
    if (theme)
        m_titleField->setFocus();
    // Both need the fields and the footer's label, and refreshStatus() also reads m_hasSaved.
    refreshOutlines();
    refreshStatus();
}

QWidget *NoteEditor::makeFooter(const AccountNotesTheme &theme)
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    m_status = new QLabel(footer);
    // It names the device that saved the note last.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setObjectName(u"talmora.note.saveStatus"_s);
    m_status->setWordWrap(true);
    m_status->setFont(TypeScale::font(TypeScale::callout));
    row->addWidget(m_status, 1);
    m_done = new NoteActionStyle(u"done"_s, {}, theme, footer);
    m_done->setObjectName(u"talmora.note.done"_s);
    connect(m_done, &QAbstractButton::clicked, this, &NoteEditor::finish);
    row->addWidget(m_done);
    return footer;
}

void NoteEditor::titleEdited(const QString &title)
{
    m_note.title = title;
    save();
}

void NoteEditor::textEdited()
{
    const QString text = m_textField->toPlainText();
    // The field also reports the texts put into it from elsewhere; only a change of the
    // user's is written.
    if (text == m_note.text)
        return;
    m_note.text = text;
    save();
}

bool NoteEditor::ownerStillCurrent()
{
    // Once closing, the answer stays false, so no later edit or sync signal can write or call
    // done() a second time.
    if (m_closing)
        return false;
    if (m_owner == std::optional(m_store.accountData().currentContext()))
        return true;
    // Set before done(), so that anything reacting to the close already finds the sheet closing.
    m_closing = true;
    done(QDialog::Rejected);
    return false;
}

// Every path past the owner check settles m_problem, either with a text or by clearing it, and
// then refreshes the status. A refused note stays in m_note and in the fields, so the next edit or
// finish() tries again with the whole note.
void NoteEditor::save()
{
    if (!ownerStillCurrent())
        return;
    // A title of exactly 200 passes and 201 is refused. size() counts UTF-16 units, so a character
    // outside the basic plane, such as most emoji, counts as two.
    if (m_note.title.size() > titleLimit || m_note.text.size() > textLimit) {
        m_problem = QString(limitProblem);
        refreshStatus();
        return;
    }
    // Asks the store itself, so a note that was stored and then emptied goes on to be written
    // empty.
    if (m_note.title.isEmpty() && m_note.text.isEmpty() && !isStored()) {
        // A note that was never stored is not created empty.
        m_problem.reset();
        refreshStatus();
        return;
    }
    AccountDataStore &data = m_store.accountData();
    // The count is taken before the write, so that errorTextSince() reports on this write and not
    // on an older failure.
    const quint64 failures = data.failureCount();
    data.saveRecord(m_note.toJson(), QString(RecordKind::note), m_note.id,
                    QDateTime::currentDateTimeUtc(), std::nullopt);
    m_problem = data.errorTextSince(failures);
    m_hasSaved = !m_problem.has_value();
    refreshStatus();
}

void NoteEditor::finish()
{
    // Retries the write that failed. save() may clear the problem, or find another account active
    // and close the sheet itself, so both flags are read again below.
    if (m_problem)
        save();
    if (!m_problem && !m_closing)
        accept();
}

void NoteEditor::reject()
{
    // Escape and the window's close button reach a QDialog through here, so this keeps text that
    // could not be written from being lost. The sheet's own closing calls done() directly and is
    // not held back.
    if (m_problem && !m_closing)
        return;
    QDialog::reject();
}

void NoteEditor::syncChanged()
{
    if (!ownerStillCurrent())
        return;
    // A refusal of this note, or its queued change sent, shows at once.
    refreshStatus();
    // The fields hold text the store does not have; taking over the stored note now would
    // overwrite it.
    if (m_problem)
        return;
    const std::optional<SyncedNote> stored = storedNote();
    if (!stored) {
        // A new note that was never written is missing from the store too, and its sheet stays
        // open.
        if (m_hasSaved) {
            // Deleted elsewhere.
            m_closing = true;
            done(QDialog::Rejected);
        }
        return;
    }
    // After the sheet's own write the stored note equals m_note, and the fields are left alone.
    if (*stored != m_note)
        showNote(*stored);
}

void NoteEditor::showNote(const SyncedNote &note)
{
    // Only the fields change: the note came from the store, and writing it back would stamp
    // it with a new time that could win over newer typing on another device.
    m_note = note;
    // A field is set only when its text differs, since setting it again would lose the cursor
    // position and the undo history.
    if (m_titleField->text() != note.title)
        m_titleField->setText(note.title);
    if (m_textField->toPlainText() != note.text)
        m_textField->setPlainText(note.text);
    refreshStatus();
}

bool NoteEditor::isStored() const
{
    return storedNote().has_value();
}

std::optional<SyncedNote> NoteEditor::storedNote() const
{
    return StoredNotes::find(m_store.accountData(), m_note.id);
}

// The first matching case wins, from the most pressing to the least: a local problem, nothing
// written yet, an account that does not sync, a refusal of this very note, a general sync message,
// and last synced or waiting. Moving a case up would hide the ones it passes; a refused note, for
// example, could read as merely waiting.
NoteSaveState NoteEditor::saveState() const
{
    if (m_problem)
        return NoteSaveState::message(*m_problem);
    if (!m_hasSaved)
        return NoteSaveState::editing();
    AccountDataStore &data = m_store.accountData();
    const std::optional<QString> account = data.currentContext().account;
    if (!account || *account == u"guest")
        return NoteSaveState::local();
    for (const SyncRejection &rejection : data.rejections()) {
        if (rejection.kind == RecordKind::note && rejection.id == m_note.id)
            return NoteSaveState::detail(rejection.message);
    }
    if (!m_sync)
        return NoteSaveState::waiting();
    const QString message = m_sync->message();
    // These three texts are the ordinary course of syncing, which the states below express; any
    // other message is shown as it is.
    if (message != AccountSync::savedOnDeviceText && message != AccountSync::syncingText() &&
        message != AccountSync::syncedText)
        return NoteSaveState::detail(message);
    // hasSynced() speaks for the account as a whole, so a change of this note still in the queue
    // must also be ruled out.
    if (m_sync->hasSynced() && !data.hasPendingChange(QString(RecordKind::note), m_note.id))
        return NoteSaveState::synced();
    return NoteSaveState::waiting();
}

QString NoteEditor::statusText() const
{
    return noteSaveStatus(m_deviceName, saveState());
}

void NoteEditor::refreshStatus()
{
    const NoteSaveState state = saveState();
    const bool alarming =
        state.form == NoteSaveState::Form::message || state.form == NoteSaveState::Form::detail;
    m_status->setText(noteSaveStatus(m_deviceName, state));
    // A style sheet set again is parsed and applied again, on every keystroke: only a change is
    // set.
    const QString style = u"color: %1;"_s.arg(colourName(alarming ? m_theme.alarm : m_theme.muted));
    if (m_status->styleSheet() != style)
        m_status->setStyleSheet(style);
}

// The title's underline and the text box's outline show which field has the focus.
void NoteEditor::refreshOutlines()
{
    // Reads the theme's focus colour for the focused field and its rule colour for the other. Both
    // sheets are rebuilt on each focus change, so the field just left loses its highlight in the
    // same call.
    const auto outline = [this](bool focused) {
        return colourName(focused ? m_theme.focus : m_theme.rule);
    };
    m_titleField->setStyleSheet(
        u"QLineEdit { background: transparent; color: %1; border: none; border-bottom: 1px solid "
        u"%2; padding: 10px 0; selection-background-color: %3; selection-color: %4; }"_s.arg(
            colourName(m_theme.ink), outline(m_titleField->hasFocus()), colourName(m_theme.focus),
            colourName(m_theme.onAccent)));
    m_textField->setStyleSheet(
        u"QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 20px; "
        u"padding: 4px; selection-background-color: %4; selection-color: %5; }"_s.arg(
            colourName(m_theme.editor), colourName(m_theme.ink), outline(m_textField->hasFocus()),
            colourName(m_theme.focus), colourName(m_theme.onAccent)));
}

bool NoteEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        refreshOutlines();
    // The event is only observed; passing it on lets the field handle its own focus.
    return QDialog::eventFilter(watched, event);
}

} // namespace talmora
