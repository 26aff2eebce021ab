/*
 * Tests the main window through its fixture: what it shows for a given session, section, message
 * or sync state, and how it looks and behaves once drawn. State the first build should see goes
 * into the model or store before makeRoot(); after that the tests click, press Tab, activate rows
 * through accessibility, or change nav and the model, and run the event loop before reading layout
 * or pixels. Table-driven suites cover sidebar rows, sync messages, banner motion, focus marks and
 * the minimum size. Tests of focus also need the window active, and those that compare pictures
 * grab the widgets as they are drawn.
 */
#include "MainWindowFixture.h"
#include "support/ShownText.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "MainWindow/AccountBlock.h"
#include "MainWindow/SectionRow.h"
#include "MainWindow/StatusBanner.h"
#include "MainWindow/VerifyAccountPanel.h"
#include "NotesSection/AccountNotesView.h"
#include "NotesSection/MeetingBar.h"
#include "NotesSection/MeetingNotesView.h"
#include "Sync/AccountSync.h"
#include "support/WindowPictures.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Phase = Operations::Phase;

namespace {

// An empty subclass, there to name the suite. Each test gets its own fixture object and must call
// makeRoot() before it touches root.
class RootView : public test::MainWindowFixture
{
};

TEST_F(RootView, TheFirstWindowShowsTheDraftWithItsRowSelected)
{
    makeRoot();
    // The count is asserted first, because the checks below read the list by index and would run
    // past the end of a shorter one.
    ASSERT_EQ(root->sectionRows().size(), 3);
    EXPECT_TRUE(root->sectionRows()[0]->isSelected());
    EXPECT_FALSE(root->sectionRows()[1]->isSelected());
    EXPECT_EQ(root->sectionContent()->objectName(), u"mac.draftSection"_s);
}

// One sidebar row: where it is, which section it opens and what it says. The history flag tells
// whether the section's widget must be a HistorySection.
struct RowCase
{
    const char *name;
    int row;
    MainSection section;
    const char16_t *tooltip;
    bool history;
};

// The tooltips count from one and the rows from zero, so row 2 has Ctrl+3. The draft case is the
// one that needs a step before its click, as the window opens on the draft.
constexpr RowCase kRows[] = {
    {"history", 1, MainSection::history, u"history Ctrl+2", true},
    {"meetings", 2, MainSection::notes, u"meetings Ctrl+3", false},
    {"draft", 0, MainSection::draft, u"draft Ctrl+1", false},
};

// Takes the window fixture and the parameter interface side by side; the fixture already is a
// GoogleTest class, so only the parameter is added.
class SectionRows : public test::MainWindowFixture, public testing::WithParamInterface<RowCase>
{
};

TEST_P(SectionRows, EachRowSelectsItsSection)
{
    const RowCase &row = GetParam();
    makeRoot();
    // Moves off the draft first, so that choosing its row makes a real change.
    if (row.section == MainSection::draft)
        nav.setSection(MainSection::history);
    SectionRow *clicked = root->sectionRows()[row.row];
    EXPECT_EQ(clicked->toolTip(), QString::fromUtf16(row.tooltip));

    QTest::mouseClick(clicked, Qt::LeftButton);

    EXPECT_EQ(nav.section(), row.section);
    // Checks every row against the clicked one, which catches both a row left selected and a row
    // that failed to select.
    for (const SectionRow *other : root->sectionRows())
        EXPECT_EQ(other->isSelected(), other == clicked) << other->objectName().toStdString();
    EXPECT_EQ(qobject_cast<HistorySection *>(root->sectionContent()) != nullptr, row.history);

    // Clicking the shown section again keeps it selected and changes nothing.
    QPointer<QWidget> content = root->sectionContent();
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked->isSelected());
    // If the section had been made again, the QPointer would be null or still hold the old widget;
    // either way it would differ from the one now shown.
    EXPECT_EQ(root->sectionContent(), content.data());
}

// An assistive technology's activation only toggled the row's mark: it opens the section.
TEST_P(SectionRows, ActivatingARowThroughAccessibilityOpensItsSection)
{
    const RowCase &row = GetParam();
    makeRoot();
    if (row.section == MainSection::draft)
        nav.setSection(MainSection::history);
    SectionRow *activated = root->sectionRows()[row.row];
    // Qt keeps this interface in its own cache, so the test must not delete it.
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(activated);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->actionInterface(), nullptr);
    const QStringList actions = element->actionInterface()->actionNames();
    // The list is asserted non-empty because actions.first() may not be called on an empty one.
    ASSERT_FALSE(actions.isEmpty());

    element->actionInterface()->doAction(actions.first());
    QCoreApplication::processEvents();

    EXPECT_EQ(nav.section(), row.section);
    for (const SectionRow *other : root->sectionRows())
        EXPECT_EQ(other->isSelected(), other == activated) << other->objectName().toStdString();
    // This is the state a screen reader announces. It has to agree with isSelected(), which the
    // loop above read from the row itself.
    EXPECT_TRUE(element->state().checked);

    // Activating the shown section again leaves it shown and marked.
    element->actionInterface()->doAction(actions.first());
    QCoreApplication::processEvents();
    EXPECT_EQ(nav.section(), row.section);
    // A plain toggle would have cleared the mark on this second activation.
    EXPECT_TRUE(activated->isSelected());
}

// Both tests of the suite run for each of the three cases, six runs in all, named after the case,
// as in EachRowSelectsItsSection/history.
INSTANTIATE_TEST_SUITE_P(Sidebar, SectionRows, testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

// Choosing another section while listening stops the dictation with its words kept; a result at
// rest, waiting for review, is kept; a section the program shows cancels nothing.
TEST_F(RootView, OnlyTheUsersChoiceStopsARunningOperation)
{
    // The program moves to notes while listening and nothing stops. The click on history then
    // cancels once and brings the words back as the draft; the clicks on draft and meetings find
    // nothing running, so the count stays at 1.
    makeRoot();
    operations.setPhase(Phase::listening);
    operations.words = u"words so far"_s;
    nav.setSection(MainSection::notes);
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
    EXPECT_TRUE(block->findChild<QWidget *>(u"mac.account.sync"_s)->isHidden())
        << model->sync()->message().toStdString();

    QTest::mouseClick(block->accountRow(), Qt::LeftButton);
    // Makes the two clicks distinguishable: the settings row must open the tab nav holds now,
    // while the account row opened the account tab regardless.
    nav.setSettingsTab(SettingsTab::words);
    QTest::mouseClick(block->settingsRow(), Qt::LeftButton);
    EXPECT_EQ(opened, (QList<SettingsTab>{SettingsTab::account, SettingsTab::words}));
}

TEST_F(RootView, ASignedInAccountRowNamesTheAccount)
{
    model->setSession(account(u"ada"_s, u"token"_s));
    makeRoot();
    AccountBlock *block = root->accountBlock();
    EXPECT_EQ(block->accountRow()->text(), u"account"_s);
    // Compares the characters the tooltip shows, not its raw string, which may hold markup or
    // escapes around the address.
    EXPECT_EQ(test::shownText(block->accountRow()->toolTip()), u"ada@example.com"_s);
    EXPECT_EQ(block->accountRow()->accessibleName(),
              u"account ada@example.com, opens account settings"_s);
    // Not needed, so not even made: the window's first show builds only what it shows.
    EXPECT_EQ(root->verifyPanel(), nullptr);
    EXPECT_TRUE(root->sectionContent()->isEnabled());
}

// A sync message with what the account block should make of it; the two flags are independent, as
// a problem can show without a retry.
struct SyncCase
{
    const char *name;
    const char16_t *message;
    bool line;
    bool retry;
};

// The three ordinary states show no line. "2 Pending" has a capital letter and so is not matched
// as pending: its line shows, its retry does not.
constexpr SyncCase kSyncLines[] = {
    {"savedOnDevice", u"saved on this device", false, false},
    {"synced", u"synced with your account", false, false},
    {"syncing", u"syncing…", false, false},
    {"busyElsewhere", u"sync is busy on another device. retry shortly.", true, false},
    {"pending", u"2 pending · couldn't sync. your changes are saved locally; retry when connected.",
     true, true},
    {"pendingIsCaseSensitive", u"2 Pending · offline", true, false},
};

// Only static functions on a string are tested, so these cases skip the window fixture and stay
// quick.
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
    // Polls while the event loop runs, for up to 10 s, and goes on as soon as the failed run has
    // left its line; on a timeout the message that was there instead is printed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model->sync()->message().contains(u"pending"_s); }, 10000))
        << model->sync()->message().toStdString();
    AccountBlock *block = root->accountBlock();
    EXPECT_FALSE(block->findChild<QWidget *>(u"mac.account.sync"_s)->isHidden());
    // Compared with the live message rather than a fixed wording, so the check holds whatever
    // reason the sync gives.
    EXPECT_EQ(block->syncText()->text(), model->sync()->message());
    const auto *retry = block->findChild<QAbstractButton *>(u"mac.account.sync.retry"_s);
    ASSERT_TRUE(retry);
    EXPECT_FALSE(retry->isHidden());

    // The line ("0 pending · sync is not available on this server") was cut at the sidebar's
    // width: it wraps, within the sidebar.
    QCoreApplication::processEvents();
    QLabel *text = block->syncText();
    const int lines = text->fontMetrics().lineSpacing();
    // The three amounts add up to 62: in a block 240 wide the text must be at least 178 wide.
    EXPECT_GE(text->width(), block->width() - 36 - 18 - 8) << "the text has the row's width";
    // The height asked for is what the text needs, but no more than three lines. With a line
    // spacing of 16, a text needing 32 must get 32, and one needing 80 is asked for 48 only.
    EXPECT_GE(text->height(), std::min(text->heightForWidth(text->width()), 3 * lines))
        << "up to its three lines show: " << text->text().toStdString();
    EXPECT_GE(text->height(), 2 * lines) << "one line is cut";
    // The text and the button are both mapped into the block's coordinates, since positions
    // relative to different parents cannot be compared.
    const QRect inBlock(text->mapTo(block, QPoint(0, 0)), text->size());
    EXPECT_LE(inBlock.right(), block->width() - 18);
    EXPECT_FALSE(inBlock.intersects(QRect(retry->mapTo(block, QPoint(0, 0)), retry->size())));
}

TEST_F(RootView, ASessionWithoutItsUserLocksTheContentUntilVerified)
{
    // No user, but a token and an address. The window is built with this session, so the panel has
    // to be there from the start, with sign out as the way left open.
    model->setSession(
        AuthSession(std::nullopt, u"token"_s, u"ada@example.com"_s, AccountStatus::active, false));
    makeRoot();
    EXPECT_FALSE(root->verifyPanel()->isHidden());
    EXPECT_FALSE(root->sectionContent()->isEnabled());
    EXPECT_TRUE(root->verifyPanel()->signOutButton()->isEnabled());

    model->setSession(account(u"ada"_s, u"token"_s));
    EXPECT_TRUE(root->verifyPanel()->isHidden());
    EXPECT_TRUE(root->sectionContent()->isEnabled());
}

// The panel is made the first time a session needs it, over the section the window shows.
TEST_F(RootView, ASessionThatLosesItsUserLaterLocksTheShownContent)
{
    model->setSession(account(u"ada"_s, u"token"_s));
    makeRoot();
    // Moving to history first makes sure the panel is laid over the section shown now and not over
    // the one the window opened with.
    nav.setSection(MainSection::history);
    QCoreApplication::processEvents();
    model->setSession(
        AuthSession(std::nullopt, u"token"_s, u"ada@example.com"_s, AccountStatus::active, false));
    QCoreApplication::processEvents();
    VerifyAccountPanel *panel = root->verifyPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(root->sectionContent()->isEnabled());
    // The panel must cover the content exactly; a smaller one would leave part of the locked
    // section in view.
    EXPECT_EQ(panel->geometry(), root->sectionContent()->geometry());
    const QPoint middle = panel->mapTo(root.get(), panel->rect().center());
    // childAt() gives the topmost visible child at a point, so this fails if the panel has the
    // right place but lies underneath the section. The answer may also be a label or button inside
    // the panel.
    QWidget *atMiddle = root->childAt(middle);
    EXPECT_TRUE(atMiddle == panel || panel->isAncestorOf(atMiddle));
}

TEST_F(RootView, APassingMessageClearsItselfAndAnOrdinaryOneStays)
{
    makeRoot();
    StatusBanner *banner = root->statusBanner();
    EXPECT_TRUE(banner->isHidden());

    model->showPassingMessage(u"copied."_s);
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->text()->text(), u"copied."_s);
    EXPECT_EQ(passingTask()->interval(), 4000);
    expirePassingTask();
    EXPECT_EQ(model->message(), std::nullopt);
    // The message is gone at once but the banner fades out first, so its hiding is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner->isHidden(); }, 3000));

    model->setMessage(u"signed out."_s);
    // No timer runs for an ordinary message; the click on the dismiss button is what clears it.
    EXPECT_FALSE(passingTask()->isActive());
    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(model->message(), std::nullopt);
}

// The banner appeared and went at once, and a new message jumped: it fades in and out and
// resizes over 0.18 s, and stays still when motion is reduced. Read from the drawn window: the
// card's fill mid-fade is not yet the surface colour.
class BannerMotion : public test::MainWindowFixture, public testing::WithParamInterface<bool>
{
protected:
    // Grabs the whole window and not the banner alone, so the colour is the one seen after
    // blending with what lies behind. The point is 28 + 6 = 34 from the banner's left edge, half
    // way down.
    QColor cardFill()
    {
        StatusBanner *banner = root->statusBanner();
        const QImage image = root->grab().toImage();
        const QPoint inside = banner->mapTo(root.get(), QPoint(28 + 6, banner->height() / 2));
        return image.pixelColor(inside);
    }
};

TEST_P(BannerMotion, FadesAndResizesUnlessMotionIsReduced)
{
    const bool reduced = GetParam();
    // The parameter goes straight to makeRoot(): true builds a window with reduced motion.
    makeRoot(reduced);
    StatusBanner *banner = root->statusBanner();
    const QColor surface = Brand::palette().surface;

    model->setMessage(u"copied."_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(banner->isHidden());
    if (reduced) {
        EXPECT_EQ(banner->opacity(), 1.0);
        EXPECT_EQ(cardFill(), surface);
    } else {
        EXPECT_LT(banner->opacity(), 1.0);
        EXPECT_NE(cardFill(), surface) << "as the fade begins the card is not drawn in full";
    }
    // Waits for exactly 1.0, the end of the fade. With reduced motion this holds already and the
    // wait returns at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->opacity() == 1.0; }, 3000));
    QCoreApplication::processEvents();
    EXPECT_EQ(cardFill(), surface);
    // The height with the short message, kept as the measure for the longer one below.
    const int oneLine = banner->height();

    // A longer message grows the banner, at once or over the motion.
    model->setMessage(QString(u"this draft is too long to save in history. copy it and shorten it "
                              "before replacing or clearing it. "_s)
                          .repeated(4));
    // One round of events starts the change. It must not be a longer wait, or the motion could be
    // over before its beginning is read.
    QCoreApplication::processEvents();
    // The height the banner may take as the change begins: all of it, or where the motion is.
    const int atFirst = banner->maximumHeight();
    // While the banner resizes, its maximum height holds it back; QWIDGETSIZE_MAX is Qt's value
    // for no limit, so reaching it means the motion has ended. Only then is the final height
    // compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->maximumHeight() == QWIDGETSIZE_MAX; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->height() > oneLine; }, 3000));
    // Reduced motion never sets a limit, while the animated banner must have started below the
    // height it ended with.
    if (reduced)
        EXPECT_EQ(atFirst, QWIDGETSIZE_MAX);
    else
        EXPECT_LT(atFirst, banner->height());

    model->setMessage(std::nullopt);
    QCoreApplication::processEvents();
    // Right after the message is cleared the banner is hidden only when motion is reduced;
    // otherwise it is still there, fading, and the next line waits for it to go.
    EXPECT_EQ(banner->isHidden(), reduced) << "the banner fades out before it goes";
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner->isHidden(); }, 3000));
}

// testing::Bool() runs false and then true, named "motion" and "reducedMotion".
INSTANTIATE_TEST_SUITE_P(StatusBanner, BannerMotion, testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "reducedMotion" : "motion");
});

// No keyboard focus showed anywhere: moving the focus from "start dictation" to the history
// row changed no pixel. Each control draws its focus, read from the drawn window.
struct FocusCase
{
    const char *name;
    // Matched against a widget's object name or, for a button, against its text.
    const char *control;
    // The section to open before looking for the control; a control in another section would not
    // be visible.
    MainSection section;
};

const FocusCase kFocusCases[] = {
    {"dictationButton", "mac.dictation", MainSection::draft},
    {"writingOptions", "mac.writingOptions", MainSection::draft},
    {"clearDraft", "mac.draft.clear", MainSection::draft},
    {"historyRow", "mac.section.history", MainSection::draft},
    {"shownSectionRow", "mac.section.draft", MainSection::draft},
    {"settingsRow", "mac.account.settings", MainSection::draft},
    {"accountRow", "mac.account.row", MainSection::draft},
    {"historyCopy", "copy", MainSection::history},
};

class FocusRings : public test::MainWindowFixture, public testing::WithParamInterface<FocusCase>
{
};

TEST_P(FocusRings, AFocusedControlLooksFocused)
{
    const FocusCase &row = GetParam();
    // One entry and one draft go in for every case, so the history section has a row to copy from
    // and the draft section has something to clear.
    storeHistory({u"an entry"_s});
    model->setDraft(u"a draft"_s);
    makeRoot();
    root->activateWindow();
    // Qt gives a widget the focus only in the active window, so without this wait hasFocus() below
    // could be false for a reason unrelated to the control.
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    nav.setSection(row.section);
    QCoreApplication::processEvents();
    QWidget *control = nullptr;
    // Hidden widgets are passed over. The loop does not stop at the first match, so with several
    // the last one is tested.
    for (QWidget *candidate : root->findChildren<QWidget *>())
        if (candidate->isVisible() &&
            (candidate->objectName() == QLatin1StringView(row.control) ||
             (qobject_cast<QAbstractButton *>(candidate) &&
              static_cast<QAbstractButton *>(candidate)->text() == QLatin1StringView(row.control))))
            control = candidate;
    ASSERT_NE(control, nullptr);
    // A control that Tab cannot reach would never show keyboard focus, so the picture test would
    // say nothing about use.
    ASSERT_TRUE(control->focusPolicy() & Qt::TabFocus);

    // Takes the focus away from the control first. The control might hold it already, and then
    // both pictures would show it focused.
    root->setFocus();
    QCoreApplication::processEvents();
    const QImage before = control->grab().toImage();
    // The reason matters: a control may draw its ring for keyboard focus only and leave it out
    // after a click.
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus());
    QCoreApplication::processEvents();
    const QImage after = control->grab().toImage();
    // One differing pixel is enough to pass; the test asks that the focus shows, not how.
    EXPECT_NE(before, after) << "the focus changes no pixel of " << row.control;
}

INSTANTIATE_TEST_SUITE_P(Window, FocusRings, testing::ValuesIn(kFocusCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Tab went through invisible, unnamed stops and left the reading order where views were made
// again. Every stop shows and has a name, and the window reads top to bottom, left to right:
// the sidebar first, then the section.
TEST_F(RootView, TabStopsAreNamedAndInReadingOrder)
{
    model->setDraft(u"a draft to insert"_s);
    makeRoot();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    // A view made again after the window was built: the dictation row's hint comes back.
    operations.setPhase(Phase::listening);
    // Each phase is set on the operations before the model is told, so whatever reacts to the
    // notice reads the phase it announces.
    model->operationStateChanged(Phase::listening);
    operations.setPhase(Phase::atRest);
    model->operationStateChanged(Phase::atRest);
    QCoreApplication::processEvents();

    // Starts at the top of the sidebar, so the walk below collects the stops from a known first
    // one.
    root->sectionRows().first()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> stops;
    // The limit ends the walk if the focus never comes back to a stop already seen, which would
    // otherwise loop for ever.
    for (int step = 0; step < 60; ++step) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // A stop seen before means that Tab has gone round; it is not added twice.
        if (stops.contains(focus))
            break;
        stops.append(focus);
        // The draft takes Tab as a character; Ctrl+Tab leaves it, as in every editor.
        const auto *editor = qobject_cast<QPlainTextEdit *>(focus);
        QTest::keyClick(focus, Qt::Key_Tab,
                        editor && !editor->tabChangesFocus() ? Qt::ControlModifier
                                                             : Qt::NoModifier);
    }
    EXPECT_EQ(model->draft(), u"a draft to insert"_s) << "a Tab went into the draft";
    QStringList names;
    // Holds the last stop's left edge and the middle of its height. The start value lies above and
    // left of any stop in the window, so the first one always passes.
    QPoint previous(-1, -1);
    bool inSection = false;
    for (QWidget *stop : stops) {
        // The name is the accessible name or, where that is empty, a button's own text, which Qt
        // offers to assistive technology in its place.
        const QString name = stop->accessibleName().isEmpty()
                                 ? (qobject_cast<QAbstractButton *>(stop)
                                        ? static_cast<QAbstractButton *>(stop)->text()
                                        : QString())
                                 : stop->accessibleName();
        names.append(stop->objectName() + u'=' + name);
        EXPECT_TRUE(stop->isVisible()) << names.last().toStdString();
        EXPECT_FALSE(name.isEmpty()) << "an unnamed stop: " << names.last().toStdString();
        const QPoint at = stop->mapTo(root.get(), QPoint(0, 0));
        const bool sectionStop = root->sectionContent()->isAncestorOf(stop);
        // The section's column starts at the top again, higher than the last sidebar row, so the
        // comparison begins anew. This happens once: a return to the sidebar later is judged as an
        // ordinary step and can fail.
        if (sectionStop && !inSection) {
            inSection = true;
            previous = QPoint(-1, -1);
        }
        // Within a column: lower, or on the same line further right.
        const bool sameLine = std::abs(at.y() + stop->height() / 2 - previous.y()) < 12;
        EXPECT_TRUE(sameLine ? at.x() > previous.x() : at.y() + stop->height() / 2 > previous.y())
            << "out of reading order: " << names.last().toStdString();
        previous = QPoint(at.x(), at.y() + stop->height() / 2);
    }
    // Without this the test would pass on a walk that never left the sidebar.
    EXPECT_TRUE(inSection);
    const QString order = names.join(u", "_s);
    // The list reads as object name, equals sign, spoken name. Beginning, end and one neighbouring
    // pair are pinned; the stops between may change without breaking the test.
    EXPECT_TRUE(order.startsWith(u"mac.section.draft"_s)) << order.toStdString();
    EXPECT_TRUE(order.contains(u"mac.draft=draft, mac.draft.clear"_s)) << order.toStdString();
    EXPECT_TRUE(order.endsWith(u"mac.draft.blockerAction=account, mac.copy=copy"_s))
        << order.toStdString();
}

// At the window's minimum size the history caption lay over the search field, the meetings
// heading was cut and "sign in to rewrite." wrapped into its button. Nothing that shows
// overlaps another control or is cut, in every section.
struct MinimumCase
{
    const char *name;
    MainSection section;
    // Whether history entries are stored, and next to it whether a draft is set, before the window
    // is made.
    bool entries;
    bool draft;
};

// No case sets a session, so each section is measured signed out, where the draft section also has
// to fit its request to sign in.
const MinimumCase kMinimumCases[] = {
    {"draftFirstUse", MainSection::draft, false, false},
    {"draftSignedOutWithText", MainSection::draft, false, true},
    {"historyEmpty", MainSection::history, false, false},
    {"historyWithEntries", MainSection::history, true, false},
    {"meetings", MainSection::notes, false, false},
};

class MinimumSize : public test::MainWindowFixture, public testing::WithParamInterface<MinimumCase>
{
protected:
    // The controls and texts that show, in the root's coordinates.
    QList<std::pair<QWidget *, QRect>> shownControls() const
    {
        // Takes labels, buttons, line edits and headings at any depth, leaving out plain
        // containers, which enclose other controls by design.
        QList<std::pair<QWidget *, QRect>> shown;
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            const bool control =
                qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget) ||
                qobject_cast<QLineEdit *>(widget) || qobject_cast<StyledText *>(widget);
            // A widget without area takes no part in overlaps, and one that is hidden cannot be
            // cut.
            if (!control || !widget->isVisible() || widget->size().isEmpty())
                continue;
            // A label without text shows no words that could be cut, so its area may lie under
            // something else.
            if (const auto *label = qobject_cast<QLabel *>(widget);
                label && label->text().isEmpty())
                continue;
            // Mapped to the root, since the areas of widgets with different parents are compared
            // below.
            shown.append({widget, QRect(widget->mapTo(root.get(), QPoint(0, 0)), widget->size())});
        }
        return shown;
    }
};

TEST_P(MinimumSize, NothingOverlapsOrIsCut)
{
    const MinimumCase &row = GetParam();
    if (row.entries)
        storeHistory({u"let's move the launch review to thursday at ten, and ask maria to bring "
                      "the numbers."_s,
                      u"Ship it."_s});
    if (row.draft)
        model->setDraft(u"a draft that needs an account to rewrite"_s);
    makeRoot();
    // The window's minimum less its menu bar.
    root->resize(780, 620 - 30);
    nav.setSection(row.section);
    // Laying out the new size can post further events; the second round handles those before
    // anything is measured.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const auto shown = shownControls();
    for (const auto &[widget, area] : shown) {
        // Built for the failure messages: class, object name and, for a label, its text in quotes,
        // so that an unnamed widget can still be found.
        const std::string name =
            widget->metaObject()->className() + std::string(" ") +
            widget->objectName().toStdString() + " \"" +
            (qobject_cast<QLabel *>(widget) ? static_cast<QLabel *>(widget)->text().toStdString()
                                            : std::string()) +
            "\"";
        EXPECT_TRUE(QRect(QPoint(0, 0), root->size()).contains(area)) << "outside: " << name;
        if (const auto *label = qobject_cast<QLabel *>(widget)) {
            // A wrapping label is cut at the bottom when it has less height than its width calls
            // for; a single line is cut at the end, so there the width is checked. A label inside
            // a button is left out of the width check.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << "cut at the bottom: " << name;
            } else if (!qobject_cast<QAbstractButton *>(label->parentWidget())) {
                EXPECT_GE(label->width(), label->minimumSizeHint().width())
                    << "cut at the end: " << name;
            }
        }
        // A heading narrower than its one line shows it on as many lines as it needs.
        if (const auto *heading = qobject_cast<StyledText *>(widget);
            heading && heading->width() < heading->sizeHint().width()) {
            // A heading that wants 200 and gets 150 must be able to wrap, and then be as high as
            // the wrapped text needs at 150.
            EXPECT_TRUE(heading->hasHeightForWidth())
                << "cut at the end: " << name << " " << heading->accessibleName().toStdString();
            EXPECT_GE(heading->height(), heading->heightForWidth(heading->width()))
                << "cut at the bottom: " << name << " " << heading->accessibleName().toStdString();
        }
        for (const auto &[other, otherArea] : shown) {
            // A widget lies inside its ancestors by nature, so only unrelated widgets are
            // compared.
            if (other == widget || widget->isAncestorOf(other) || other->isAncestorOf(widget))
                continue;
            // Compares each pair once: the pair is checked when the widget with the lower address
            // is the outer one, and skipped the other way round.
            if (other < widget)
                continue;
            EXPECT_FALSE(area.intersects(otherArea))
                << "overlap: " << name << " and " << other->metaObject()->className() << " "
                << other->objectName().toStdString();
        }
    }
    // The picture is kept beside the test program for a person to look at; nothing is compared
    // with it.
    const QString folder = QCoreApplication::applicationDirPath() + u"/main-window"_s;
    QDir().mkpath(folder);
    root->grab().save(folder + u"/minimum-"_s + QLatin1StringView(row.name) + u".png"_s);
}

INSTANTIATE_TEST_SUITE_P(Window, MinimumSize, testing::ValuesIn(kMinimumCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RootView, TheSameTextKeepsItsCountAndANewOneRestartsIt)
{
    makeRoot();
    model->showPassingMessage(u"copied."_s);
    QTest::qWait(200);
    model->showPassingMessage(u"copied."_s);
    // A continued count has about 4000 - 200 = 3800 ms left, and a restarted one nearly 4000; 3850
    // lies between the two.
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
    // Makes the timer due as soon as events run. The new message is set before that, so the wait
    // that follows gives a late clearing every chance to happen.
    task->start(0);
    model->setMessage(u"couldn't save account data."_s);
    QTest::qWait(20);
    EXPECT_EQ(model->message(), u"couldn't save account data."_s);

    // Starts over with no message, for the second half: dismissing a passing message must end its
    // count as well as its text.
    model->setMessage(std::nullopt);
    model->showPassingMessage(u"copied."_s);
    QTest::mouseClick(root->statusBanner()->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(model->passingMessage(), std::nullopt);
    EXPECT_FALSE(task->isActive());
}

TEST_F(RootView, ANewAccountRebuildsTheSection)
{
    model->setSession(account(u"ada"_s, u"token"_s));
    makeRoot();
    showHistory();
    QPointer<QWidget> before = root->sectionContent();

    // Another user signs in while history is shown: the section must be a new widget, yet still
    // history.
    model->setSession(account(u"grace"_s, u"other"_s));

    EXPECT_NE(root->sectionContent(), before.data());
    // Runs the pending deleteLater() calls, which a plain look at the pointer would not wait for;
    // the old section must not live on with the first account's entries.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    EXPECT_NE(qobject_cast<HistorySection *>(root->sectionContent()), nullptr);
}

// The meetings section is the meeting bar above the account's notes, listing a stored note.
TEST_F(RootView, TheMeetingsSectionListsTheNotes)
{
    // The note is in the store before the window exists, so the view has to read it when it is
    // made.
    model->store()->saveNote({u"n"_s, u"groceries"_s, u"milk"_s});
    makeRoot();
    nav.setSection(MainSection::notes);
    QCoreApplication::processEvents();
    auto *meetings = qobject_cast<MeetingNotesView *>(root->sectionContent());
    ASSERT_NE(meetings, nullptr);
    EXPECT_TRUE(meetings->bar()->findChild<QAbstractButton *>(u"mac.meeting.start"_s)->isVisible());
    ASSERT_EQ(meetings->notes()->notes().size(), 1);
    EXPECT_EQ(meetings->notes()->notes().front().title, u"groceries"_s);
}

TEST_F(RootView, TheConfirmationClosesWithoutDeletingWhenTheUserChanges)
{
    model->setSession(account(u"ada"_s, u"token"_s));
    storeHistory({u"kept"_s});
    makeRoot();
    showHistory()->findChild<QAbstractButton *>(u"mac.history.delete"_s)->click();
    // True while the question is open. It must drop back to false when the account changes, or the
    // question would stand for the wrong user's history.
    ASSERT_TRUE(root->clearHistory());
    QPointer<QMessageBox> box = root->deleteConfirmation();
    ASSERT_TRUE(box);

    model->setSession(account(u"grace"_s, u"other"_s));
    QCoreApplication::processEvents();
    EXPECT_FALSE(root->clearHistory());
    EXPECT_FALSE(box && box->isVisible());

    // Signing the first user in again shows that the entry was kept: neither the change of user
    // nor the closing box counted as a yes.
    model->setSession(account(u"ada"_s, u"token"_s));
    EXPECT_EQ(model->history().size(), 1);
}

// The window, light and dark, with five entries and with none, at its size and at its minimum
// size: no text is cut or too faint to read (scripts/pictures keeps the pictures).
TEST_F(RootView, RendersLightAndDark)
{
    // Kept to be restored after the loops, as the palette is shared by every window of the test
    // program.
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(test::appearancePalette(original, dark));
        // Empty first: entries stored in the second pass stay in the store after the window is
        // gone, until the end of this appearance.
        for (const bool empty : {true, false}) {
            if (!empty)
                storeHistory(
                    {u"let's move the launch review to thursday at ten, and ask maria to bring the numbers."_s,
                     u"Thanks for the quick turnaround — the draft reads well. Two small notes: the intro could be shorter, and the pricing table needs the annual column."_s,
                     u"remind me to call the café about the order"_s,
                     u"- buy milk\n- pick up the parcel\n- book the dentist"_s, u"Ship it."_s});
            // Still, so that the banner is drawn whole rather than mid-fade; without the focus
            // ring, which has a test of its own.
            makeRoot(true);
            showHistory();
            model->showPassingMessage(u"copied."_s);
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            QCoreApplication::processEvents();
            const QString name =
                (empty ? u"history-empty"_s : u"history-5"_s) + (dark ? u"-dark"_s : u"-light"_s);
            SCOPED_TRACE(name.toStdString());
            QImage image = test::drawnImage(*root, QApplication::palette().color(QPalette::Window));
            EXPECT_EQ(test::cutTexts(*root), QStringList());
            EXPECT_EQ(test::faintTexts(*root, image), QStringList());
            test::keepPicture(image, u"main-window"_s, name);
            // Shrinks the window to the larger of its two minimums in each direction; it is then
            // drawn again, since the first picture shows the old size.
            root->resize(root->minimumSizeHint().expandedTo(root->minimumSize()));
            image = test::drawnImage(*root, QApplication::palette().color(QPalette::Window));
            EXPECT_EQ(test::faintTexts(*root, image), QStringList());
            test::keepPicture(image, u"main-window"_s, name + u"-minimum"_s);
            // Ends the passing message before the window goes, so that the next "copied." is a new
            // one with its own count.
            model->setMessage(std::nullopt);
            root.reset();
        }
        // The dark pass begins with the empty picture too, so the store is cleared and the model
        // reads it again.
        model->store()->setHistory({});
        model->reloadHistory();
    }
    QApplication::setPalette(original);
}

} // namespace
