/*
 * Opens the meeting reader on a note, clicks its real buttons and compares what it shows with the
 * note read back from the fixture's store. Widgets are found by object name, so those names are
 * part of what the tests fix. The view gets a note by value in the test and also the store: tests
 * about saving or following changes store the note first, while the rest open it unsaved. A
 * request to edit comes back through a callback into m_edited.
 */
#include "Notes/MeetingNoteView.h"

#include "NotesFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace talmora::test {
namespace {

class MeetingNoteViewTest : public NotesFixture
{
protected:
    // Clears m_edited first, so a value left by an earlier view cannot satisfy a later check. The
    // view has to be shown here because isVisible() is false for any button inside a window that
    // was never shown. The callback captures the fixture, so a view must not outlive its test.
    std::unique_ptr<MeetingNoteView> open(const SyncedNote &note)
    {
        m_edited.reset();
        auto view = std::make_unique<MeetingNoteView>(
            note, store(), m_sync.get(), AccountNotesTheme::meetings(false), false,
            [this](const SyncedNote &edited) { m_edited = edited; });
        view->show();
        return view;
    }

    static QStringList texts(const QWidget &view, const QString &identifier)
    {
        QStringList found;
        for (const QLabel *label : view.findChildren<QLabel *>(identifier))
            found.append(label->text());
        return found;
    }

    // Empty until a view's edit callback runs.
    std::optional<SyncedNote> m_edited;
};

// A written meeting: facts, title, each kind of section with its markers, and action rows.
TEST_F(MeetingNoteViewTest, AMeetingDocumentShowsItsSections)
{
    const SyncedNote note = meetingNote();
    saveSynced(note);
    auto view = open(note);
    ASSERT_TRUE(view->document());
    const QString meta = view->findChild<QLabel *>(u"talmora.meeting.meta"_s)->text();
    // Only the end is compared; whatever the label shows before the length and word count is left
    // open.
    EXPECT_TRUE(meta.endsWith(u"  \u00B7  2 min  \u00B7  13 words"_s)) << meta.toStdString();
    EXPECT_EQ(view->findChild<QLabel *>(u"talmora.meeting.title"_s)->accessibleName(),
              u"Weekly product sync"_s);
    const QList<QWidget *> sections = view->findChildren<QWidget *>(u"talmora.meeting.section"_s);
    // Stops the test on a wrong count, since sections[1] and sections[3] are indexed below.
    ASSERT_EQ(sections.size(), 4);
    QStringList decisions;
    // The list is compared in order: the heading and "02", then each item's number followed by its
    // text.
    for (const QLabel *label : sections[1]->findChildren<QLabel *>())
        decisions.append(label->text());
    EXPECT_EQ(decisions, (QStringList{u"decisions"_s, u"02"_s, u"01"_s, u"Ship on Friday"_s,
                                      u"02"_s, u"Keep the old pricing"_s}));
    QStringList questions;
    for (const QLabel *label : sections[3]->findChildren<QLabel *>())
        questions.append(label->text());
    EXPECT_TRUE(questions.contains(u"?"_s));
    ASSERT_EQ(view->actionButtons().size(), 2);
    EXPECT_EQ(view->actionButtons()[0]->accessibleName(), u"call the supplier"_s);
    EXPECT_FALSE(view->findChild<QLabel *>(u"talmora.meeting.notice"_s));
    EXPECT_TRUE(view->button(u"talmora.meeting.copy"_s)->isVisible());
}

// Ticking an item rewrites its line in the stored note and shows it done; ticking it again
// restores the open marker.
TEST_F(MeetingNoteViewTest, TickingAnActionItemSavesTheNote)
{
    const SyncedNote note = meetingNote();
    saveSynced(note);
    auto view = open(note);
    QTest::mouseClick(view->actionButtons()[0], Qt::LeftButton);
    // The line break before the tick pins the marker to the start of the item's line.
    EXPECT_TRUE(stored(note.id)->text.contains(u"\n\u2713 call the supplier"_s));
    EXPECT_TRUE(view->actionButtons()[0]->property("done").toBool());
    EXPECT_EQ(view->actionButtons()[0]->property("accessibleValue"), u"done"_s);
    // The buttons are fetched again for each step, so the test does not rely on a widget surviving
    // the save.
    QTest::mouseClick(view->actionButtons()[0], Qt::LeftButton);
    // Compares the whole text: ticking twice must give back the note exactly, not just the open
    // marker.
    EXPECT_EQ(stored(note.id)->text, note.text);
    EXPECT_FALSE(view->actionButtons()[0]->property("done").toBool());
}

// The transcript starts collapsed; its toggle shows every paragraph with its stamp.
TEST_F(MeetingNoteViewTest, TheTranscriptOpensAndCloses)
{
    const SyncedNote note = meetingNote();
    auto view = open(note);
    EXPECT_FALSE(view->transcriptList());
    auto *toggle = view->findChild<QAbstractButton *>(u"talmora.meeting.transcript.toggle"_s);
    EXPECT_EQ(toggle->accessibleName(), u"show transcript"_s);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(view->transcriptList());
    QStringList lines;
    for (const QLabel *label : view->transcriptList()->findChildren<QLabel *>())
        lines.append(label->text());
    // Stamps and paragraphs alternate, and each stamp counts from the start of the meeting: 65
    // seconds reads "01:05", 130 seconds "02:10".
    EXPECT_EQ(lines,
              (QStringList{u"00:00"_s, u"we reviewed the budget"_s, u"01:05"_s,
                           u"the launch is on friday"_s, u"02:10"_s, u"ana sends the report"_s}));
    // Closing takes the list away altogether; transcriptList() is null again, as before the first
    // click.
    view->setShowTranscript(false);
    EXPECT_FALSE(view->transcriptList());
}

// Without notes: the notice, no "copy notes", and sharing hands on the transcript.
TEST_F(MeetingNoteViewTest, ATranscriptWithoutNotesSharesTheTranscript)
{
    const SyncedNote note = meetingNote(false);
    auto view = open(note);
    EXPECT_TRUE(view->findChild<QLabel *>(u"talmora.meeting.notice"_s));
    EXPECT_FALSE(view->button(u"talmora.meeting.copy"_s)->isVisible());
    // With no written notes, the shared text, the clipboard and the saved file must all equal the
    // same transcriptText().
    EXPECT_EQ(view->shareText(), view->document()->transcriptText());
    QTest::mouseClick(view->button(u"talmora.meeting.copyTranscript"_s), Qt::LeftButton);
    EXPECT_EQ(m_board.plainText(), view->document()->transcriptText());
    EXPECT_EQ(view->copied(), u"transcript copied"_s);

    QTemporaryDir folder;
    EXPECT_TRUE(view->saveSharedText(folder.filePath(u"notes.txt"_s)));
    QFile saved(folder.filePath(u"notes.txt"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), view->document()->transcriptText());
    // The folder "missing" does not exist and saving does not create it. The failure returns false
    // and is told through copied(), the same message that reported the copy.
    EXPECT_FALSE(view->saveSharedText(folder.filePath(u"missing/notes.txt"_s)));
    EXPECT_TRUE(view->copied()->startsWith(u"couldn't save the file"_s));
}

// Any other text shows as its title and plain text, with only "edit as text" and "done".
TEST_F(MeetingNoteViewTest, PlainTextShowsAsItIs)
{
    auto view = open({u"p"_s, u"groceries"_s, u"milk\nbread"_s});
    EXPECT_FALSE(view->document());
    EXPECT_EQ(view->findChild<QLabel *>(u"talmora.note.shownText"_s)->text(), u"milk\nbread"_s);
    EXPECT_FALSE(view->button(u"talmora.meeting.copyTranscript"_s)->isVisible());
    EXPECT_FALSE(view->button(u"talmora.meeting.share"_s)->isVisible());
    QTest::mouseClick(view->button(u"talmora.meeting.edit"_s), Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
    // The callback gets the complete note, id included, so an editor opened from it would change
    // this note and not make a new one.
    EXPECT_EQ(m_edited, (SyncedNote{u"p"_s, u"groceries"_s, u"milk\nbread"_s}));
}

// Edits made elsewhere reach the view; the note's deletion or an account switch closes it,
// and a tick after a switch writes nothing.
TEST_F(MeetingNoteViewTest, TheViewFollowsTheStore)
{
    const SyncedNote note = meetingNote();
    saveSynced(note);
    auto view = open(note);
    // Saving under the same id with another title stands for an edit made elsewhere; the view must
    // take it over without being reopened.
    saveSynced({note.id, u"Renamed"_s, note.text});
    EXPECT_EQ(view->note().title, u"Renamed"_s);
    // A change to a note with another id must leave the view open.
    saveNote(u"other"_s, u"other"_s, {});
    EXPECT_TRUE(view->isVisible());
    deleteNote(note.id);
    EXPECT_FALSE(view->isVisible());

    saveSynced(note);
    auto second = open(note);
    activate(accountA);
    // Drops the writes counted so far, so that the last check counts only what the tick causes.
    takeWrites();
    // Calls toggleItem directly with the item's line instead of clicking, so the check does not
    // depend on whether the switch has already closed the view.
    second->toggleItem(second->document()->sections[2].items[0].line);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(takeWrites(), 0);
}

} // namespace
} // namespace talmora::test
