#pragma once

#include "Notes/MeetingDocument.h"
#include "NotesSection/AccountNotesTheme.h"
#include "NotesSection/MeetingNoteView.h"
#include "NotesSection/NoteEditor.h"
#include "NotesSection/StoredNotes.h"
#include "Store/AccountContext.h"
#include "Store/SyncRecords.h"

#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace talmora {

class AccountSync;
class SymbolView;
class SharedStore;

// The account's notes: one list of every note, meeting notes and plain ones mixed, with a
// caption, a search field once there are five notes, "new note", deletion after a
// confirmation, and the editor and the meeting-note reader as sheets. It stores nothing
// itself; each deletion applies only to the account it was asked under.
class AccountNotesView : public QWidget
{
    Q_OBJECT

public:
    struct Reading
    {
        SyncedNote note;
        // Opened because the host revealed it, not by the user's click.
        bool fresh = false;
    };

    static constexpr int searchThreshold = 5;

    // `sync` may be absent; without a theme the desktop's own colours are used.
    AccountNotesView(SharedStore &store, AccountSync *sync,
                     const std::optional<AccountNotesTheme> &theme, QWidget *parent = nullptr);
    ~AccountNotesView() override;

    // Any change reloads and looks at the revealed note again.
    void setVersion(int version);
    // A note the host wants opened; cleared (revealChanged) once it has been opened.
    void setReveal(const std::optional<QString> &id);
    std::optional<QString> reveal() const { return m_reveal; }

    const QList<SyncedNote> &notes() const { return m_stored.notes(); }
    QList<SyncedNote> shown() const;
    bool isMeeting(const QString &id) const { return m_stored.meetings().contains(id); }
    bool isLocalOnly() const;
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    // New colours, on the widgets already shown (the search and the open sheets stay); the
    // rows are made afresh.
    void setTheme(const AccountNotesTheme &theme);

    void reload();
    void open(const SyncedNote &note);
    void newNote();
    // Opens the confirmation for the note, under the account current now.
    void requestDelete(const SyncedNote &note);
    // The confirmation's button.
    void confirmDelete();
    void editAsText(const SyncedNote &note);

    QLabel *caption() const { return m_caption; }
    // The rows as drawn, the no-match row first when there is one.
    QList<QWidget *> rows() const { return m_rows; }
    NoteEditor *editor() const { return m_editor; }
    MeetingNoteView *reader() const { return m_reader; }
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

Q_SIGNALS:
    void revealChanged(const std::optional<QString> &id);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Deleting
    {
        SyncedNote note;
        AccountContext owner;
    };

    QWidget *makeCaptionRow();
    void applyColours();
    void openRevealed();
    void openEditor(const SyncedNote &note);
    void openReader(const Reading &reading);
    void readerClosed();
    void syncChanged();
    void closeConfirmation();
    void rebuildRows();
    // Drops every row, so that the next rebuild makes them afresh.
    void clearRows();
    void placeRows(const QList<QWidget *> &rows);
    QWidget *makeRow(const SyncedNote &note);
    // Shows the note's change in the row made for it; false when the row cannot take it.
    bool changeRow(QWidget *row, const SyncedNote &note) const;
    const MeetingDocument *meetingOf(const QString &id) const;
    // The note as its row shows it now.
    SyncedNote rowNote(const QString &id) const;
    QWidget *makeEmptyState();
    QWidget *makeNoMatchRow();
    void showContextMenu(const SyncedNote &note, const QPoint &globalPosition);

    SharedStore &m_store;
    AccountSync *m_sync;
    std::optional<AccountNotesTheme> m_theme;
    AccountNotesTheme m_colours;
    int m_version = 0;
    std::optional<QString> m_reveal;
    bool m_appeared = false;

    StoredNotes m_stored;
    std::optional<SyncedNote> m_editNext;
    std::optional<Deleting> m_deleting;
    QString m_search;

    QLabel *m_caption = nullptr;
    QWidget *m_searchBox = nullptr;
    SymbolView *m_searchSymbol = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QWidget *m_newButton = nullptr;
    QWidget *m_listArea = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<QWidget *> m_rows;
    // The row shown for each note, with the note as that row shows it.
    struct Row
    {
        SyncedNote note;
        QWidget *widget = nullptr;
    };
    QHash<QString, Row> m_noteRows;
    QWidget *m_emptyState = nullptr;
    QPointer<NoteEditor> m_editor;
    QPointer<MeetingNoteView> m_reader;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talmora
