#pragma once

#include "NotesSection/AccountNotesTheme.h"
#include "Shared/NoteSaveStatus.h"
#include "Store/AccountContext.h"
#include "Store/SyncRecords.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace talmora {

class AccountSync;
class NoteActionStyle;
class SharedStore;

// The sheet in which one note is written as plain text. There is no save button: each edit
// of the user's is written at once under the account that was active when the sheet opened,
// within the two length limits. It follows changes of the note that arrive from elsewhere
// without writing them back, and closes when the account changes or the note was deleted.
class NoteEditor : public QDialog
{
    Q_OBJECT

public:
    static constexpr qsizetype titleLimit = 200;
    static constexpr qsizetype textLimit = 100'000;
    static constexpr QLatin1StringView limitProblem{
        "keep the title under 200 characters and the note under 100,000. copy longer text "
        "before closing."};

    // `sync` may be absent (no sync service); without a theme the desktop's own colours are
    // used and the device is called "this device".
    NoteEditor(const SyncedNote &note, SharedStore &store, AccountSync *sync,
               const std::optional<AccountNotesTheme> &theme, QWidget *parent = nullptr);

    const SyncedNote &note() const { return m_note; }
    std::optional<QString> problem() const { return m_problem; }
    NoteSaveState saveState() const;
    QString statusText() const;

    QPlainTextEdit *textField() const { return m_textField; }
    QLabel *statusLine() const { return m_status; }

    // The done button: closes unless a problem holds the sheet open.
    void finish();
    // While a problem is shown, only a successful write lets the sheet close.
    void reject() override;

private:
    QWidget *makeFooter(const AccountNotesTheme &theme);
    void titleEdited(const QString &title);
    void textEdited();
    // Writes the note as it stands, or records why it cannot be written.
    void save();
    // A change of the account's records, here or on another device.
    void syncChanged();
    // Whether the sheet still belongs to the account it opened under; closes it when not.
    bool ownerStillCurrent();
    bool isStored() const;
    std::optional<SyncedNote> storedNote() const;
    // Puts a note from elsewhere into the fields without treating it as the user's edit.
    void showNote(const SyncedNote &note);
    void refreshStatus();
    void refreshOutlines();
    bool eventFilter(QObject *watched, QEvent *event) override;

    SyncedNote m_note;
    SharedStore &m_store;
    AccountSync *m_sync;
    AccountNotesTheme m_theme;
    QString m_deviceName;
    std::optional<AccountContext> m_owner;
    std::optional<QString> m_problem;
    bool m_hasSaved = false;
    bool m_closing = false;

    QLineEdit *m_titleField = nullptr;
    QPlainTextEdit *m_textField = nullptr;
    QLabel *m_status = nullptr;
    NoteActionStyle *m_done = nullptr;
};

} // namespace talmora
