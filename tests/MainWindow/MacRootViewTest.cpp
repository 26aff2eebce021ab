/*
 * Builds the main window through the shared fixture, acts on it as a user or the program would,
 * and checks what its widgets then show. Tests that need a session, history or a note at the start
 * put it in the model before makeRoot(), so the first build already has it; later steps go through
 * mouse clicks, nav or the model. A click on a sidebar row is the user's choice and
 * nav.setSection() the program's own, a difference one of the tests turns on. Two table-driven
 * suites cover the sidebar rows and the wording of sync messages, and the last test draws the
 * window in both appearances.
 */
#include "MainWindowFixture.h"

#include "Brand/MacBrand.h"
#include "Brand/MacSymbol.h"
#include "MainWindow/AccountBlock.h"
#include "MainWindow/SectionRow.h"
#include "MainWindow/StatusBanner.h"
#include "MainWindow/VerifyAccountPanel.h"
#include "Notes/AccountNotesView.h"
#include "Notes/MeetingBar.h"
#include "Notes/MeetingNotesView.h"
#include "Sync/AccountSync.h"
#include "support/WindowPictures.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Phase = MacOperations::Phase;

namespace {

// Adds nothing to the fixture but a suite name. GoogleTest makes a new fixture object for each
// test, so members set in one test do not carry over to the next.
class RootView : public test::MainWindowFixture
{
};

TEST_F(RootView, TheFirstWindowShowsTheDraftWithItsRowSelected)
{
    makeRoot();
    // ASSERT rather than EXPECT: the lines below index the list, and going on with fewer rows
    // would read past its end.
    ASSERT_EQ(root->sectionRows().size(), 3);
    EXPECT_TRUE(root->sectionRows()[0]->isSelected());
    EXPECT_FALSE(root->sectionRows()[1]->isSelected());
    EXPECT_EQ(root->sectionContent()->objectName(), u"mac.draftSection"_s);
}

struct RowCase
{
    const char *name;
    // The index into sectionRows(), top row 0. It is not the place of the case in the table.
    int row;
    MacSection section;
    // Kept as a UTF-16 literal so that the table can be constexpr; the test makes a QString of it,
    // which reads up to the terminating zero.
    const char16_t *tooltip;
    bool history;
};

// The shortcut's digit is the row's index plus one: row 1 is Ctrl+2, row 2 is Ctrl+3 and row 0 is
// Ctrl+1.
constexpr RowCase kRows[] = {
    {"history", 1, MacSection::history, u"history Ctrl+2", true},
    {"meetings", 2, MacSection::notes, u"meetings Ctrl+3", false},
    {"draft", 0, MacSection::draft, u"draft Ctrl+1", false},
};

// WithParamInterface adds only the parameter, since the fixture already brings the test base
// class; TestWithParam would bring a second one.
class SectionRows : public test::MainWindowFixture, public testing::WithParamInterface<RowCase>
{
};

TEST_P(SectionRows, EachRowSelectsItsSection)
{
    const RowCase &row = GetParam();
    makeRoot();
    // The window opens on the draft, so its case first moves to history. Otherwise the click would
    // land on a row already selected and prove nothing.
    if (row.section == MacSection::draft)
        nav.setSection(MacSection::history);
    SectionRow *clicked = root->sectionRows()[row.row];
    EXPECT_EQ(clicked->toolTip(), QString::fromUtf16(row.tooltip));

    QTest::mouseClick(clicked, Qt::LeftButton);

    EXPECT_EQ(nav.section(), row.section);
    // Exactly one row may be selected: for the meetings case the three rows must answer false,
    // false, true.
    for (const SectionRow *other : root->sectionRows())
        EXPECT_EQ(other->isSelected(), other == clicked) << other->objectName().toStdString();
    EXPECT_EQ(qobject_cast<HistorySection *>(root->sectionContent()) != nullptr, row.history);

    // Clicking the shown section again keeps it selected and changes nothing.
    QPointer<QWidget> content = root->sectionContent();
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked->isSelected());
    // The QPointer turns null when its widget is destroyed, so a section that was rebuilt fails
    // here even if the new one took the same address.
    EXPECT_EQ(root->sectionContent(), content.data());
}

INSTANTIATE_TEST_SUITE_P(Sidebar, SectionRows, testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Choosing another section while listening stops the dictation with its words kept; a result at
// rest, waiting for review, is kept; a section the program shows cancels nothing.
TEST_F(RootView, OnlyTheUsersChoiceStopsARunningOperation)
{
    // The path through the sections is notes by the program, then history, draft and meetings by
    // clicks. Only the first click meets a running operation, so the count goes from 0 to 1 and
    // stays there.
    makeRoot();
    operations.setPhase(Phase::listening);
    operations.words = u"words so far"_s;
    nav.setSection(MacSection::notes);
    EXPECT_EQ(operations.cancels, 0) << "the program's own change";

    QTest::mouseClick(root->sectionRows()[1], Qt::LeftButton);
    EXPECT_EQ(operations.cancels, 1);
    EXPECT_EQ(model->draft(), u"words so far"_s) << "the words come back for review";

    // At rest with a result to review: nothing is cancelled.
    QTest::mouseClick(root->sectionRows()[0], Qt::LeftButton);
    QTest::mouseClick(root->sectionRows()[2], Qt::LeftButton);
    EXPECT_EQ(operations.cancels, 1);
    EXPECT_EQ(operations.quietCancels, 0);
}

TEST_F(RootView, ASignedOutAccountRowSignsIn)
{
    makeRoot();
    AccountBlock *block = root->accountBlock();
    EXPECT_EQ(block->accountRow()->text(), u"sign in"_s);
    EXPECT_EQ(block->accountRow()->toolTip(), u"sign in to your account"_s);
    EXPECT_EQ(block->accountRow()->accessibleName(), u"sign in, opens account settings"_s);
    EXPECT_TRUE(block->syncLine()->isHidden()) << model->sync()->message().toStdString();

    QTest::mouseClick(block->accountRow(), Qt::LeftButton);
    // Set before the second click, so that the result tells the two rows apart: the account row
    // opens the account tab whatever nav holds, the settings row opens the tab nav holds at that
    // moment.
    nav.setSettingsTab(SettingsTab::words);
    QTest::mouseClick(block->settingsRow(), Qt::LeftButton);
    EXPECT_EQ(opened, (QList<SettingsTab>{SettingsTab::account, SettingsTab::words}));
}

TEST_F(RootView, ASignedInAccountRowNamesTheAccount)
{
    // The session comes before makeRoot(), so this checks the first build and not an update of a
    // signed-out window.
    model->setSession(account(u"ada"_s, u"token"_s));
    makeRoot();
    AccountBlock *block = root->accountBlock();
    EXPECT_EQ(block->accountRow()->text(), u"account"_s);
    EXPECT_EQ(block->accountRow()->toolTip(), u"ada@example.com"_s);
    // The row's visible text is only "account", so the spoken name has to carry the address as
    // well.
    EXPECT_EQ(block->accountRow()->accessibleName(),
              u"account ada@example.com, opens account settings"_s);
    EXPECT_TRUE(root->verifyPanel()->isHidden());
    EXPECT_TRUE(root->sectionContent()->isEnabled());
}

// One sync message with the two answers expected for it: whether the line shows at all, and
// whether it offers a retry.
struct SyncCase
{
    const char *name;
    const char16_t *message;
    bool line;
    bool retry;
};

// The last two cases differ in the capital letter: "2 Pending" is still a problem, so the line
// shows, but it is not matched as pending, so there is no retry. The busy message also shows
// without a retry, as it counts no pending change.
constexpr SyncCase kSyncLines[] = {
    {"savedOnDevice", u"saved on this device", false, false},
    {"synced", u"synced with your account", false, false},
    {"syncing", u"syncing…", false, false},
    {"busyElsewhere", u"sync is busy on another device. retry shortly.", true, false},
    {"pending", u"2 pending · couldn't sync. your changes are saved locally; retry when connected.",
     true, true},
    {"pendingIsCaseSensitive", u"2 Pending · offline", true, false},
};

// No window is needed: the two functions under test are static and judge the message text alone.
class SyncLines : public testing::TestWithParam<SyncCase>
{
};

TEST_P(SyncLines, AProblemShowsTheLineAndPendingChangesARetry)
{
    const SyncCase &row = GetParam();
    const QString message = QString::fromUtf16(row.message);
    EXPECT_EQ(!AccountBlock::syncIsNormal(message), row.line);
    EXPECT_EQ(AccountBlock::syncHasPending(message), row.retry);
}

INSTANTIATE_TEST_SUITE_P(AccountBlock, SyncLines, testing::ValuesIn(kSyncLines),
                         [](const auto &info) { return std::string(info.param.name); });

// A signed-in session syncs with a service that has no sync: the failed run leaves its pending
// line, which the block shows with its retry.
TEST_F(RootView, AFailedSyncShowsItsLineWithARetry)
{
    model->setSession(account(u"ada"_s, u"token"_s));
    makeRoot();
    // qWaitFor runs the event loop while it polls, which lets the sync finish. It returns as soon
    // as the text appears and gives up after 10 s, then printing the message it was left with.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model->sync()->message().contains(u"pending"_s); }, 10000))
        << model->sync()->message().toStdString();
    AccountBlock *block = root->accountBlock();
    EXPECT_FALSE(block->syncLine()->isHidden());
    EXPECT_EQ(block->syncText()->text(), model->sync()->message());
    EXPECT_FALSE(block->syncRetry()->isHidden());
}

TEST_F(RootView, ASessionWithoutItsUserLocksTheContentUntilVerified)
{
    // A session with a token and an address but no user. The lock covers the section's content
    // only; signing out must stay possible, or the user could not leave this state.
    model->setSession(
        AuthSession(std::nullopt, u"token"_s, u"ada@example.com"_s, AccountStatus::active, false));
    makeRoot();
    EXPECT_FALSE(root->verifyPanel()->isHidden());
    EXPECT_FALSE(root->sectionContent()->isEnabled());
    EXPECT_TRUE(root->verifyPanel()->signOutButton()->isEnabled());

    // The same window takes the complete session: the lock has to lift without makeRoot() being
    // called again.
    model->setSession(account(u"ada"_s, u"token"_s));
    EXPECT_TRUE(root->verifyPanel()->isHidden());
    EXPECT_TRUE(root->sectionContent()->isEnabled());
}

TEST_F(RootView, APassingMessageClearsItselfAndAnOrdinaryOneStays)
{
    makeRoot();
    StatusBanner *banner = root->statusBanner();
    EXPECT_TRUE(banner->isHidden());

    model->showPassingMessage(u"copied."_s);
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->text()->text(), u"copied."_s);
    // The wait is read from the timer, 4000 ms, so the test need not sit through it.
    EXPECT_EQ(passingTask()->interval(), 4000);
    expirePassingTask();
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_TRUE(banner->isHidden());

    model->setMessage(u"signed out."_s);
    // An ordinary message starts no count, so it leaves only when the user dismisses it or another
    // change replaces it.
    EXPECT_FALSE(passingTask()->isActive());
    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(model->message(), std::nullopt);
}

TEST_F(RootView, TheSameTextKeepsItsCountAndANewOneRestartsIt)
{
    makeRoot();
    model->showPassingMessage(u"copied."_s);
    QTest::qWait(200);
    model->showPassingMessage(u"copied."_s);
    // After 200 ms at most about 3800 ms are left. The limit of 3850 allows 50 ms of slack and
    // still fails a restarted count, which would read close to 4000.
    EXPECT_LE(passingTask()->remainingTime(), 3850) << "the same text does not restart the count";

    model->showPassingMessage(u"selected text imported. nothing has been sent."_s);
    EXPECT_GT(passingTask()->remainingTime(), 3900) << "a new text starts its own count";
}

// The wait only clears the text it began with: an ordinary message set during it stays.
TEST_F(RootView, AMessageSetDuringTheWaitIsNeverCleared)
{
    makeRoot();
    model->showPassingMessage(u"copied."_s);
    QTimer *task = passingTask();
    // A zero interval makes the timer due at the next turn of the event loop. The ordinary message
    // is set before any event runs, so the test holds whether setting it stops the timer or the
    // timer fires and leaves the text alone.
    task->start(0);
    model->setMessage(u"couldn't save account data."_s);
    QTest::qWait(20);
    EXPECT_EQ(model->message(), u"couldn't save account data."_s);

    model->setMessage(std::nullopt);
    model->showPassingMessage(u"copied."_s);
    QTest::mouseClick(root->statusBanner()->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(model->passingMessage(), std::nullopt);
    // Dismissing must stop the count too; a timer left running would belong to a message already
    // gone.
    EXPECT_FALSE(task->isActive());
}

TEST_F(RootView, ANewAccountRebuildsTheSection)
{
    model->setSession(account(u"ada"_s, u"token"_s));
    makeRoot();
    showHistory();
    QPointer<QWidget> before = root->sectionContent();

    model->setSession(account(u"grace"_s, u"other"_s));

    // Compared before the deferred deletes run, while the old pointer can still hold its address.
    EXPECT_NE(root->sectionContent(), before.data());
    // A widget given to deleteLater() is destroyed only when its event is handled; sending those
    // events now lets the next line prove that the old section is really gone and not just out of
    // sight.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    EXPECT_NE(qobject_cast<HistorySection *>(root->sectionContent()), nullptr);
}

// The meetings section is the meeting bar above the account's notes, listing a stored note.
TEST_F(RootView, TheMeetingsSectionListsTheNotes)
{
    // Stored before the window is made, so the notes list has to load it by itself.
    model->store()->saveNote({u"n"_s, u"groceries"_s, u"milk"_s});
    makeRoot();
    nav.setSection(MacSection::notes);
    QCoreApplication::processEvents();
    auto *meetings = qobject_cast<MeetingNotesView *>(root->sectionContent());
    ASSERT_NE(meetings, nullptr);
    EXPECT_TRUE(meetings->bar()->startButton()->isVisible());
    ASSERT_EQ(meetings->notes()->notes().size(), 1);
    EXPECT_EQ(meetings->notes()->notes().front().title, u"groceries"_s);
}

TEST_F(RootView, TheConfirmationClosesWithoutDeletingWhenTheUserChanges)
{
    model->setSession(account(u"ada"_s, u"token"_s));
    storeHistory({u"kept"_s});
    makeRoot();
    showHistory()->deleteButton()->click();
    ASSERT_TRUE(root->clearHistory());
    // Held by a QPointer because closing may destroy the box. The check below accepts both ends: a
    // null pointer, or a box that is no longer visible.
    QPointer<QMessageBox> box = root->deleteConfirmation();
    ASSERT_TRUE(box);

    model->setSession(account(u"grace"_s, u"other"_s));
    QCoreApplication::processEvents();
    EXPECT_FALSE(root->clearHistory());
    EXPECT_FALSE(box && box->isVisible());

    // Back to the first account: its one entry must still be there, as the confirmation went away
    // without an answer.
    model->setSession(account(u"ada"_s, u"token"_s));
    EXPECT_EQ(model->history().size(), 1);
}

// The window, light and dark, with five entries and with none, at its size and at its minimum
// size: no text is cut or too faint to read (scripts/pictures keeps the pictures).
TEST_F(RootView, RendersLightAndDark)
{
    // The palette belongs to the whole application, so it is put back at the end; tests run later
    // would otherwise inherit the dark one.
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        QPalette palette = original;
        palette.setColor(QPalette::Window,
                         dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEA));
        palette.setColor(QPalette::WindowText,
                         dark ? QColor(0xF4, 0xF3, 0xEE) : QColor(0x05, 0x05, 0x05));
        palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
        QApplication::setPalette(palette);
        // The empty picture comes first because the stored entries outlive the window: they stay
        // in the store until the end of this pass.
        for (const bool empty : {true, false}) {
            if (!empty)
                storeHistory(
                    {u"let's move the launch review to thursday at ten, and ask maria to bring the numbers."_s,
                     u"Thanks for the quick turnaround — the draft reads well. Two small notes: the intro could be shorter, and the pricing table needs the annual column."_s,
                     u"remind me to call the café about the order"_s,
                     u"- buy milk\n- pick up the parcel\n- book the dentist"_s, u"Ship it."_s});
            makeRoot();
            showHistory();
            model->showPassingMessage(u"copied."_s);
            QCoreApplication::processEvents();
            const QString name =
                (empty ? u"history-empty"_s : u"history-5"_s) + (dark ? u"-dark"_s : u"-light"_s);
            SCOPED_TRACE(name.toStdString());
            QImage image = test::drawnImage(*root, palette.color(QPalette::Window));
            EXPECT_EQ(test::cutTexts(*root), QStringList());
            EXPECT_EQ(test::faintTexts(*root, image), QStringList());
            test::keepPicture(image, u"main-window"_s, name);
            // expandedTo() takes the larger width and the larger height separately: 700 × 500 and
            // 780 × 400 give 780 × 500.
            root->resize(root->minimumSizeHint().expandedTo(root->minimumSize()));
            image = test::drawnImage(*root, palette.color(QPalette::Window));
            EXPECT_EQ(test::faintTexts(*root, image), QStringList());
            test::keepPicture(image, u"main-window"_s, name + u"-minimum"_s);
            // Cleared so that the next window's "copied." counts as a new message; the same text
            // shown again would keep the old count.
            model->setMessage(std::nullopt);
            root.reset();
        }
        // Emptied for the next appearance, which starts with the empty picture again; the reload
        // makes the model take up the emptied store.
        model->store()->setHistory({});
        model->reloadHistory();
    }
    QApplication::setPalette(original);
}

} // namespace
