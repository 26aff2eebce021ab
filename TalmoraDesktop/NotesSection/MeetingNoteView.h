#pragma once

#include "Notes/MeetingDocument.h"
#include "NotesSection/AccountNotesTheme.h"
#include "Store/AccountContext.h"
#include "Store/SyncRecords.h"

#include <QDialog>
#include <QFileDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace talmora {

class AccountSync;
class SymbolView;
class SharedStore;
class StrandField;

// The reading view of one note: the meeting layout (facts, title, sections with checkable
// action items, a collapsible transcript) when the text reads as a meeting document, the title
// and plain text otherwise; below, a bar that copies or shares the notes or the transcript,
// switches to the plain-text editor and closes. It belongs to the account it opened under and
// closes on the first change seen under another, or when its note is gone.
class MeetingNoteView : public QDialog
{
    Q_OBJECT

public:
    static constexpr int copiedMilliseconds = 2000;
    // The confirmation fades in and out this fast, at once under reduced motion.
    static constexpr int copiedFadeMilliseconds = 200;
    // A ticked item's mark changes, and the transcript appears and goes, this fast; at once under
    // reduced motion.
    static constexpr int itemChangeMilliseconds = 180;
    static constexpr int transcriptFadeMilliseconds = 220;

    MeetingNoteView(const SyncedNote &note, SharedStore &store, AccountSync *sync,
                    const AccountNotesTheme &theme, bool fresh,
                    std::function<void(const SyncedNote &)> onEdit, QWidget *parent = nullptr);

    const SyncedNote &note() const { return m_note; }
    const std::optional<MeetingDocument> &document() const { return m_document; }
    std::optional<QString> copied() const { return m_copied; }
    // What "share" hands on: the notes when there are any, else the transcript.
    QString shareText() const;

    // Ticks or unticks the action item written on that line of the note.
    void toggleItem(int line);
    void setShowTranscript(bool shown);
    void copyNotes();
    void copyTranscript();
    // Asks where to save the shared text, without blocking.
    void saveAsTextFile();
    QFileDialog *saveDialog() const { return m_saveDialog; }
    // Writes the shared text to a file; false, with the reason shown in the bar, when it
    // could not be written.
    bool saveSharedText(const QString &path);
    void editAsText();

    // The widgets, by accessibility identifier.
    QList<QAbstractButton *> actionButtons() const;
    QAbstractButton *button(const QString &identifier) const;
    QVariantAnimation *transcriptFade() const { return m_transcriptFade; }
    QVariantAnimation *copiedFade() const { return m_copiedFade; }

private:
    QWidget *makeBar();
    void rebuild();
    void addPlainLayout(QVBoxLayout *column);
    void addMeetingLayout(QVBoxLayout *column);
    QWidget *makeHeader();
    QWidget *makeSection(const MeetingDocument::Section &section);
    QWidget *makeActionRow(const MeetingDocument::Item &item);
    void showItem(QAbstractButton *row, bool done, bool moving);
    void refreshActionRows();
    QWidget *makeTranscript();
    void makeTranscriptFade();
    void refreshTranscript(bool moving);
    QWidget *makeTranscriptList();
    void refreshBar();
    void syncChanged();
    bool ownerStillCurrent();
    void copy(const QString &text, const QString &confirmation);
    void showCopied(const QString &text);
    void fadeCopied(double opacity);
    void share();
    void replaceNote(const SyncedNote &note);

    SyncedNote m_note;
    std::optional<MeetingDocument> m_document;
    SharedStore &m_store;
    AccountSync *m_sync;
    AccountNotesTheme m_theme;
    std::function<void(const SyncedNote &)> m_onEdit;
    std::optional<AccountContext> m_owner;
    bool m_showTranscript = false;
    bool m_settled = false;
    std::optional<QString> m_copied;
    QTimer m_copiedTimer;

    QScrollArea *m_scroll = nullptr;
    StrandField *m_strands = nullptr;
    QWidget *m_content = nullptr;
    QHash<int, QAbstractButton *> m_actionRows;
    QWidget *m_transcriptBox = nullptr;
    QAbstractButton *m_transcriptToggle = nullptr;
    QLabel *m_transcriptWord = nullptr;
    SymbolView *m_chevron = nullptr;
    QWidget *m_transcriptList = nullptr;
    QGraphicsOpacityEffect *m_transcriptOpacity = nullptr;
    QVariantAnimation *m_transcriptFade = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_copiedLabel = nullptr;
    QGraphicsOpacityEffect *m_copiedOpacity = nullptr;
    QVariantAnimation *m_copiedFade = nullptr;
    QPointer<QFileDialog> m_saveDialog;
};

} // namespace talmora
