/*
 * Checks which draft commands can run in each state and what they do, through the toolbar, the
 * clear button of a whole DraftView, and the menu actions driven by key presses. Tests prepare the
 * fixture's model with signIn(), transcribed() and step(), then read the buttons, the blocker
 * text, the clipboard and the requests that the fakes recorded. Order matters: an account is set
 * before the draft, and a field is captured and the operation brought to rest before insert is
 * enabled.
 */
#include "Draft/DraftCommands.h"
#include "Draft/DraftToolbar.h"
#include "Draft/DraftView.h"
#include "Model/AppModelSupport.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"

#include "DraftTestEnvironment.h"
#include "support/ShownText.h"

#include <QAction>
#include <QMessageBox>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class DraftActions : public test::DraftTestEnvironment
{
protected:
    // The toolbar is built on first use, so a test can prepare the model before it exists. Later
    // calls return the same toolbar, which then has to follow the model's changes.
    DraftToolbar &toolbar()
    {
        if (!m_toolbar) {
            m_toolbar = std::make_unique<DraftToolbar>(*model, draftEnvironment());
            m_toolbar->resize(900, 40);
            m_toolbar->show();
        }
        return *m_toolbar;
    }
    // The result of find() is used without a null check, so the name must belong to a button in
    // the toolbar.
    bool enabled(const char *name) { return find(toolbar(), name)->isEnabled(); }
    QString blocker()
    {
        const auto *text = find<QLabel>(toolbar(), "mac.draft.blocker");
        // A hidden label counts as no blocker, whatever text it still holds.
        return shown(text) ? text->text() : QString();
    }

    // Destroyed before the model it refers to, because a derived fixture's members go before those
    // of its base.
    std::unique_ptr<DraftToolbar> m_toolbar;
};

// What the toolbar offers in each state of the operation.
struct ToolbarCase
{
    const char *name;
    Operations::Phase phase;
    bool draft;
    bool signedIn;
    bool rewrite;
    bool improve;
    bool copy;
    // Expected of the progress indicator as well, which shows and hides together with the cancel
    // button.
    bool cancel;
    // Empty where no blocker may show.
    const char *blocker;
};

class ToolbarStates : public DraftActions, public testing::WithParamInterface<ToolbarCase>
{
};

TEST_P(ToolbarStates, EnableWhatTheStateAllows)
{
    const ToolbarCase &row = GetParam();
    // The account comes first because it brings its own draft, which would take the place of the
    // transcribed words.
    if (row.signedIn)
        signIn();
    if (row.draft)
        transcribed(u"the words"_s);
    // The toolbar does not exist yet: the first enabled() call below builds it. These cases
    // therefore check how a new toolbar reads a state that is already set.
    step(row.phase);
    EXPECT_EQ(enabled("mac.rewrite"), row.rewrite);
    EXPECT_EQ(enabled("mac.transform.open"), row.improve);
    EXPECT_EQ(enabled("mac.copy"), row.copy);
    EXPECT_EQ(shown(find(toolbar(), "mac.draft.cancel")), row.cancel);
    EXPECT_EQ(shown(find<QWidget>(toolbar(), "mac.draft.progress")), row.cancel);
    EXPECT_EQ(blocker(), QString::fromUtf8(row.blocker));
}

using Step = Operations::Phase;
// A blocker text shows only at rest; while an operation runs, rewriting is off without a stated
// reason. Signing out blocks mac.rewrite but not mac.transform.open. Copy depends on the draft
// alone in these rows, and cancel shows for processing and inserting but not for listening or
// preparing.
const ToolbarCase kToolbars[] = {
    {"idleEmpty", Step::atRest, false, true, false, false, false, false,
     "say or type something first."},
    {"result", Step::atRest, true, true, true, true, true, false, ""},
    {"resultSignedOut", Step::atRest, true, false, false, true, true, false, "sign in to rewrite."},
    {"listening", Step::listening, true, true, false, false, true, false, ""},
    {"preparing", Step::preparing, true, true, false, false, true, false, ""},
    {"processing", Step::processing, true, true, false, false, true, true, ""},
    {"inserting", Step::inserting, true, true, false, false, true, true, ""},
};

// The case name becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(States, ToolbarStates, testing::ValuesIn(kToolbars),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DraftActions, AFailedOperationLeavesItsWordsReadyToCopy)
{
    signIn();
    transcribed(u"the words"_s);
    step(Step::processing);
    // The problem is reported while the operation is still processing, and the rest follows. The
    // draft has to come through both for rewrite and copy to be enabled again.
    model->reportProblem(u"the rewrite failed."_s);
    step(Step::atRest);
    EXPECT_TRUE(enabled("mac.rewrite"));
    EXPECT_TRUE(enabled("mac.copy"));
    EXPECT_FALSE(shown(find(toolbar(), "mac.draft.cancel")));
}

TEST_F(DraftActions, TheBlockersOfferTheWayToTheAccount)
{
    int accountOpened = 0;
    // The counter stands in for the account settings. Both blocker actions, "account" and
    // "privacy", have to arrive at this one callback, so it ends at 2.
    model->showAccountSettings = [&accountOpened] { ++accountOpened; };
    transcribed(u"the words"_s);
    EXPECT_EQ(blocker(), u"sign in to rewrite."_s);
    // This pointer is used again after the account changes, so the toolbar has to update the
    // button's text and keep the button itself.
    QAbstractButton *action = find(toolbar(), "mac.draft.blockerAction");
    EXPECT_EQ(action->text(), u"account"_s);
    action->click();
    EXPECT_EQ(accountOpened, 1);

    // A new account brings its own draft: the draft comes after it.
    model->setSession(account(u"u-1"_s, u"tok-1"_s));
    // With the session in place the sign-in blocker is gone, and the missing consent becomes the
    // reason shown.
    model->setConsent(false);
    model->setDraft(u"the words"_s);
    EXPECT_EQ(blocker(), u"allow sharing with OpenAI to rewrite."_s);
    EXPECT_EQ(action->text(), u"privacy"_s);
    action->click();
    EXPECT_EQ(accountOpened, 2);
}

TEST_F(DraftActions, WithThePaletteOpenAndNoDraftNothingCanRun)
{
    signIn();
    model->setShowingTransform(true);
    EXPECT_FALSE(enabled("mac.rewrite"));
    EXPECT_FALSE(enabled("mac.transform.open"));
    EXPECT_FALSE(enabled("mac.copy"));
    EXPECT_FALSE(enabled("mac.insert"));
    // The open palette adds no reason of its own: the empty draft is still what the blocker names.
    EXPECT_EQ(blocker(), u"say or type something first."_s);
}

TEST_F(DraftActions, EachButtonCallsItsOperation)
{
    signIn();
    transcribed(u"the words"_s);

    find(toolbar(), "mac.copy")->click();
    EXPECT_EQ(clipboard.items(), FakePasteboard::text(u"the words"_s));
    EXPECT_EQ(model->message(), u"copied."_s);

    find(toolbar(), "mac.rewrite")->click();
    EXPECT_TRUE(model->showingTransform());
    EXPECT_EQ(model->transformSource(), u"the words"_s);
    // The active format's rewrite runs at once in the palette.
    EXPECT_EQ(operations.processed.size(), 1);
    // Closed before the next click, so that showingTransform() below can only be true because the
    // second button opened the palette.
    model->closeTransform();

    find(toolbar(), "mac.transform.open")->click();
    EXPECT_TRUE(model->showingTransform());
    // The count stays at 1: this button opens the palette without starting a rewrite, unlike
    // mac.rewrite.
    EXPECT_EQ(operations.processed.size(), 1);
    model->closeTransform();

    step(Step::processing);
    find(toolbar(), "mac.draft.cancel")->click();
    // Comparing the whole list checks that cancel was asked for once and that it carried false.
    EXPECT_EQ(pillOperations.cancels, QList<bool>{false});
}

TEST_F(DraftActions, InsertGoesIntoTheFieldOfTheLastDictation)
{
    transcribed(u"the words"_s);
    QAbstractButton *insert = find(toolbar(), "mac.insert");
    EXPECT_FALSE(insert->isEnabled());
    // No field has been captured yet, so the tooltip speaks of the app in general words instead of
    // naming it.
    EXPECT_EQ(test::shownText(insert->toolTip()),
              u"insert into the app you dictated from Ctrl+Return"_s);

    // The fixture's captureField hands out this field from now on. While it was null, a capture
    // ended in an error and left nothing to insert into.
    field = std::make_shared<test::FakeDestination>();
    field->name = u"Notes"_s;
    // A dictation captures the field and ends at rest.
    model->captureTarget();
    step(Step::atRest);
    insert = find(toolbar(), "mac.insert");
    ASSERT_TRUE(insert->isEnabled());
    EXPECT_EQ(test::shownText(insert->toolTip()), u"insert into Notes Ctrl+Return"_s);
    insert->click();
    // The insert reaches the operations as a processing request with the draft as its source; the
    // toolbar does not write to the field itself.
    ASSERT_EQ(operations.processed.size(), 1);
    EXPECT_EQ(operations.processed.first().source, u"the words"_s);
}

class DraftTargetName : public DraftActions, public testing::WithParamInterface<test::HostileText>
{
};

// The field's application names itself: its name is shown as it is, never read as markup.
TEST_P(DraftTargetName, IsShownAsItIs)
{
    transcribed(u"the words"_s);
    field = std::make_shared<test::FakeDestination>();
    field->name = GetParam().text;
    model->captureTarget();
    step(Step::atRest);
    // The name must come back out of the tooltip unchanged. If it were put into rich text
    // unescaped, whatever reads as a tag would be missing here.
    EXPECT_EQ(test::shownText(find(toolbar(), "mac.insert")->toolTip()),
              u"insert into "_s + GetParam().text + u" Ctrl+Return"_s);
}

INSTANTIATE_TEST_SUITE_P(Hostile, DraftTargetName, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

TEST_F(DraftActions, ClearingKeepsACopyInTheHistory)
{
    model->setHintDismissed(true);
    DraftView view(*model, draftEnvironment());
    view.resize(760, 600);
    view.show();
    model->setDraft(u"a draft to clear"_s);

    find(view, "mac.draft.clear")->click();
    // The click returns before the user has chosen, so the confirmation is fetched from the view
    // and answered by clicking its buttons.
    QMessageBox *confirmation = view.clearConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), u"clear this draft?"_s);
    EXPECT_EQ(confirmation->informativeText(), u"a copy stays in your history."_s);
    confirmation->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(model->draft(), u"a draft to clear"_s);

    find(view, "mac.draft.clear")->click();
    QAbstractButton *clear = nullptr;
    // This button is found by its text, while Cancel is a standard button with an identifier of
    // its own. The confirmation is fetched again because the second click on clear asks anew.
    for (QAbstractButton *button : view.clearConfirmation()->buttons())
        if (button->text() == u"clear draft"_s)
            clear = button;
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_EQ(model->draft(), QString());
    // Asserted first, because last() may not be called on an empty list.
    ASSERT_FALSE(model->history().isEmpty());
    EXPECT_EQ(model->history().last().text, u"a draft to clear"_s);
}

TEST_F(DraftActions, ClearingWhenTheHistoryRefusesKeepsTheDraftAndSaysWhy)
{
    model->setHintDismissed(true);
    DraftView view(*model, draftEnvironment());
    view.show();
    model->setDraft(u"only copy"_s);
    // Locked only after the draft is set, so the draft is in place when the history starts to
    // refuse writes.
    lockStore();

    find(view, "mac.draft.clear")->click();
    for (QAbstractButton *button : view.clearConfirmation()->buttons())
        if (button->text() == u"clear draft"_s)
            button->click();
    // Clearing has to be given up when the copy cannot be kept, or the words would be lost from
    // both places.
    EXPECT_EQ(model->draft(), u"only copy"_s);
    EXPECT_EQ(model->message(), QString(AccountDataStore::saveFailedText));
}

// The draft menu's commands on a window of their own.
class DraftCommandKeys : public DraftActions
{
protected:
    void SetUp() override
    {
        // The base set-up creates the model that the commands are built on, so it has to run
        // first.
        DraftActions::SetUp();
        commands = std::make_unique<DraftCommands>(*model);
        commands->addTo(window);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // A window's shortcuts fire only while that window is active, so no key may be sent before
        // this wait has succeeded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Declared before the commands, so it is destroyed after them and outlives the actions added
    // to it.
    QWidget window;
    std::unique_ptr<DraftCommands> commands;
};

TEST_F(DraftCommandKeys, TheShortcutsAreTheDraftMenus)
{
    EXPECT_EQ(commands->rewrite()->shortcut(), QKeySequence(u"Ctrl+R"_s));
    EXPECT_EQ(commands->otherRewrites()->shortcut(), QKeySequence(u"Ctrl+Shift+T"_s));
    EXPECT_EQ(commands->copyDraft()->shortcut(), QKeySequence(u"Ctrl+Shift+C"_s));
    EXPECT_EQ(commands->insertDraft()->shortcut(), QKeySequence(u"Ctrl+Return"_s));
    // The window must hold the same actions in the same order; one left out would not react to its
    // keys.
    EXPECT_EQ(window.actions(), commands->actions());
}

TEST_F(DraftCommandKeys, EachKeyRunsItsCommandOnlyWhileItCan)
{
    // Nothing to copy: the key does nothing.
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // A copy that ran would have left "copied." as the message, so no message means that the key
    // did nothing.
    EXPECT_FALSE(model->message());

    signIn();
    transcribed(u"keyed words"_s);
    EXPECT_TRUE(commands->copyDraft()->isEnabled());
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard.items(), FakePasteboard::text(u"keyed words"_s));

    EXPECT_TRUE(commands->otherRewrites()->isEnabled());
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model->showingTransform());
    settle();
    // With the palette open none of them runs again.
    EXPECT_FALSE(commands->rewrite()->isEnabled());
    EXPECT_FALSE(commands->otherRewrites()->isEnabled());
    EXPECT_FALSE(commands->copyDraft()->isEnabled());
    EXPECT_FALSE(commands->insertDraft()->isEnabled());
    // The palette disables all four commands, so it is closed before the next key is tried.
    model->closeTransform();
    settle();

    EXPECT_TRUE(commands->rewrite()->isEnabled());
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(model->showingTransform());
    model->closeTransform();
    settle();

    // A draft is enough for the rewrites, but insert also needs a captured field, which the next
    // lines provide.
    EXPECT_FALSE(commands->insertDraft()->isEnabled());
    field = std::make_shared<test::FakeDestination>();
    model->captureTarget();
    step(Step::atRest);
    ASSERT_TRUE(commands->insertDraft()->isEnabled());
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_FALSE(operations.processed.isEmpty());
    // The rewrite started by Ctrl+R may already be in the list, so the request from the insert is
    // read from its end.
    EXPECT_EQ(operations.processed.last().source, u"keyed words"_s);

    // While listening only copy stays.
    step(Step::listening);
    EXPECT_FALSE(commands->rewrite()->isEnabled());
    EXPECT_FALSE(commands->otherRewrites()->isEnabled());
    EXPECT_TRUE(commands->copyDraft()->isEnabled());
    EXPECT_FALSE(commands->insertDraft()->isEnabled());
}

} // namespace
