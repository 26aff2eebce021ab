/*
 * Drives the quick transform controller through its fixture, which stands in for the operations,
 * the workspace, the click monitor and the timers. A test builds the controller with makeQuick(),
 * opens it on a text with openOn(), starts a row with run(), and then supplies results and phases
 * by hand to see which stage the controller reports and whether the panel stays. Closing happens
 * in two steps: the controller closes at once, while its window goes only when the hideTask timer
 * expires. Pending timers are queried and fired by name, so no test waits for real time.
 */
#include "QuickTestEnvironment.h"

#include "Defaults.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Stage = QuickTransformController::Stage;
using Tab = QuickTransformController::Tab;
using Phase = Operations::Phase;

namespace {

// The id also goes into the name and the instruction, so formats made with different ids differ in
// all three.
OutputShape customFormat(const QString &id)
{
    return OutputShape(id, u"custom "_s + id, std::nullopt, u"Write it as "_s + id, std::nullopt,
                       false);
}

class QuickController : public test::QuickFixture
{
};

struct StageCase
{
    const char *name;
    // The transform's operation runs (not at rest) and is still the controller's current one.
    bool running;
    // Looked at only when running is true; it then decides whether the operation keeps its id or
    // gets a new one.
    bool sameOperation;
    // When false, no result is supplied and the three flags below are ignored.
    bool result;
    bool inserted;
    bool retryTransform;
    bool uncertain;
    Stage stage;
};

// The order of precedence shows in the rows: a run of its own is working, without a result it is
// choosing, and an inserted result is done even though retryTransform and uncertain are set as
// well. Those two make a problem only when nothing was inserted.
const StageCase stageCases[] = {
    {"runningIsWorking", true, true, false, false, false, false, Stage::working},
    {"anotherOperationRunningIsNotWorking", true, false, false, false, false, false,
     Stage::choosing},
    {"noResultIsChoosing", false, true, false, false, false, false, Stage::choosing},
    {"plainResultIsPreview", false, true, true, false, false, false, Stage::preview},
    {"insertedIsDone", false, true, true, true, true, true, Stage::done},
    {"retryableIsProblem", false, true, true, false, true, false, Stage::problem},
    {"uncertainIsProblem", false, true, true, false, false, true, Stage::problem},
};

class StageTable : public test::QuickFixture, public testing::WithParamInterface<StageCase>
{
};

TEST_P(StageTable, FollowsTheTransformsOperation)
{
    const StageCase &row = GetParam();
    makeQuick();
    openOn(u"hello there"_s);
    // Every row begins with a real run, so the controller has a current operation to compare
    // against.
    quick->run(0);
    ASSERT_EQ(quick->stage(), Stage::working);
    if (row.result) {
        finish(u"Hello there."_s);
        // The flags are overwritten after finish(), which supplies the plain result they belong
        // to.
        setResult([&](OperationResult &result) {
            result.inserted = row.inserted;
            result.retryTransform = row.retryTransform;
            result.uncertain = row.uncertain;
        });
    }
    // The phase is set last, so the result is already in place when the stage is finally read.
    if (row.running) {
        operations.setPhase(Phase::processing);
        if (!row.sameOperation)
            operations.renewID();
    } else {
        operations.setPhase(Phase::atRest);
    }
    EXPECT_EQ(quick->stage(), row.stage);
}

INSTANTIATE_TEST_SUITE_P(Cases, StageTable, testing::ValuesIn(stageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickController, OpensBesideThePointerWithTheFirstNineFormatsBuiltInsFirst)
{
    makeQuick();
    // The built-ins come first and four custom formats follow, twelve in all and so eight
    // built-ins. Nine rows then hold those eight and the custom format "a"; "b", "c" and "d" are
    // left out.
    QList<OutputShape> stored = OutputShape::builtIns();
    for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
        stored.append(customFormat(id));
    model->store()->saveShapes(stored);
    ASSERT_EQ(stored.size(), 12);
    openOn(u"hello there"_s);

    ASSERT_TRUE(quick->isOpen());
    EXPECT_TRUE(quick->shown());
    ASSERT_EQ(quick->formats().size(), 9);
    EXPECT_EQ(quick->formats().first().id, OutputShape::builtIns().first().id);
    EXPECT_EQ(quick->formats().last().id, u"a"_s);
    // Nine formats: h = 472 fits below the pointer at (1000, 800).
    EXPECT_TRUE(quick->alignedLeading());
    EXPECT_TRUE(quick->alignedTop());
    // The top edge works out as 900 - 260 - 568 = 72. The height of 568 is 96 more than the 472
    // that has to fit.
    EXPECT_EQ(quick->panel()->geometry(), QRect(968, 900 - 260 - 568, 428, 568));
    EXPECT_TRUE(quick->panel()->isVisible());
    // An open panel holds Escape and has exactly one click monitor. Both are given up again on
    // closing.
    EXPECT_TRUE(quick->holdsEscape());
    EXPECT_EQ(clicks.monitorCount(), 1);
}

struct TabCase
{
    const char *name;
    // Without a value the key is left unset, which is a case of its own beside an unknown text.
    std::optional<QString> stored;
    Tab tab;
};

// The stored text must match exactly: "Actions" with a capital letter is not recognized and falls
// back to the formats tab.
const TabCase tabCases[] = {
    {"absent", std::nullopt, Tab::formats},
    {"formats", u"formats"_s, Tab::formats},
    {"actions", u"actions"_s, Tab::actions},
    {"otherText", u"Actions"_s, Tab::formats},
};

class TabTable : public test::QuickFixture, public testing::WithParamInterface<TabCase>
{
};

TEST_P(TabTable, OpensOnTheStoredTab)
{
    // Stored before the controller is built, so the value is there whether it is read on
    // construction or on opening.
    if (GetParam().stored)
        localDefaults()->setValue(u"quick.tab"_s, *GetParam().stored);
    makeQuick();
    openOn(u"hello"_s);
    EXPECT_EQ(quick->tab(), GetParam().tab);
}

INSTANTIATE_TEST_SUITE_P(Cases, TabTable, testing::ValuesIn(tabCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickController, HighlightsTheCurrentFormatOrTheFirstRow)
{
    makeQuick();
    // The highlight is an index into the offered rows, so the built-in at index 3 gives 3.
    model->setShapeID(OutputShape::builtIns()[3].id);
    openOn(u"hello"_s);
    EXPECT_EQ(quick->highlighted(), 3);

    // Closed first so that the next openOn() is a fresh opening, which chooses the highlight anew.
    model->closeTransform();
    model->setShapeID(u"not-offered"_s);
    openOn(u"hello"_s);
    EXPECT_EQ(quick->highlighted(), 0);

    // The current format is at index 3 again, yet the actions tab starts at row 0: a format's
    // position means nothing in the list of actions.
    model->setShapeID(OutputShape::builtIns()[3].id);
    quick->selectTab(Tab::actions);
    EXPECT_EQ(quick->highlighted(), 0);
}

TEST_F(QuickController, SwitchingTabIsStoredForTheNextOpen)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->selectTab(Tab::actions);
    // The choice is written as soon as the tab changes, not when the panel closes.
    EXPECT_EQ(localDefaults()->text(u"quick.tab"_s), u"actions"_s);
    model->closeTransform();
    openOn(u"hello"_s);
    EXPECT_EQ(quick->tab(), Tab::actions);
}

TEST_F(QuickController, ClosingReleasesTheKeysAndMonitorsAndOrdersOutLater)
{
    makeQuick();
    openOn(u"hello"_s);
    // Makes sure there are claimed keys to release; otherwise the empty check below would prove
    // nothing.
    ASSERT_FALSE(claimed().isEmpty());
    model->closeTransform();
    settle();
    EXPECT_FALSE(quick->isOpen());
    EXPECT_FALSE(quick->shown());
    EXPECT_FALSE(quick->holdsEscape());
    EXPECT_TRUE(claimed().isEmpty());
    EXPECT_EQ(clicks.monitorCount(), 0);
    // The window is still visible although the controller is closed. It goes only when hideTask
    // expires.
    EXPECT_TRUE(quick->panel()->isVisible());
    expire("hideTask");
    EXPECT_FALSE(quick->panel()->isVisible());

    // Closing again changes nothing.
    quick->close();
    // A second close() must not start another hideTask for a window that is already hidden.
    EXPECT_FALSE(running("hideTask"));
}

TEST_F(QuickController, OpeningAgainBeforeTheOrderOutKeepsThePanel)
{
    makeQuick();
    openOn(u"hello"_s);
    model->closeTransform();
    ASSERT_TRUE(running("hideTask"));
    openOn(u"hello again"_s);
    // The pending task has to be stopped on reopening, or it would hide the panel that has just
    // been opened again.
    EXPECT_FALSE(running("hideTask"));
    EXPECT_TRUE(quick->panel()->isVisible());
    EXPECT_TRUE(quick->isOpen());
}

TEST_F(QuickController, AClickOnTheCardStaysAndAClickElsewhereCloses)
{
    makeQuick();
    openOn(u"hello"_s);
    ASSERT_TRUE(quick->frames().contains(QuickTransformController::card));
    // Frames are in the panel's own coordinates while the monitor reports global ones, so the
    // points are mapped before each click.
    const QRectF card = quick->frames().value(QuickTransformController::card);
    clicks.click(quick->panel()->mapToGlobal(card.center().toPoint()));
    settle();
    EXPECT_TRUE(model->showingTransform());
    // The canvas around the card lets clicks through: a click there is elsewhere.
    clicks.click(quick->panel()->mapToGlobal(QPoint(2, 2)));
    settle();
    EXPECT_FALSE(model->showingTransform());
    EXPECT_FALSE(quick->isOpen());
}

// Cancelling while the rewrite goes into the other application would leave text there with
// no receipt: a click elsewhere then leaves the panel and the insertion alone.
TEST_F(QuickController, AClickElsewhereWhileInsertingLeavesTheInsertionRunning)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->run(0);
    finish(u"Hello."_s);
    phase(Phase::inserting);
    // Loud and quiet cancels are counted together, so the insertion cannot be cancelled by either
    // way unnoticed.
    const int cancels = operations.cancels + operations.quietCancels;
    clicks.click({5, 5});
    settle();
    EXPECT_TRUE(model->showingTransform());
    EXPECT_TRUE(quick->isOpen());
    EXPECT_EQ(operations.cancels + operations.quietCancels, cancels);
    EXPECT_EQ(operations.phase(), Phase::inserting);
}

TEST_F(QuickController, AnotherApplicationComingForwardClosesUnlessInserting)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->run(0);
    finish(u"Hello."_s);
    phase(Phase::inserting);
    // The same notice is sent twice and only the phase differs: it is ignored during the insertion
    // and closes the panel once the operation is at rest.
    Q_EMIT workspace.applicationActivated(FakeWorkspace::application(4242, u"Editor"_s));
    settle();
    EXPECT_TRUE(quick->isOpen());
    phase(Phase::atRest);
    Q_EMIT workspace.applicationActivated(FakeWorkspace::application(4242, u"Editor"_s));
    settle();
    EXPECT_FALSE(quick->isOpen());
}

TEST_F(QuickController, ADictationStartingClosesThePanel)
{
    makeQuick();
    openOn(u"hello"_s);
    // A new id makes the listening operation a different one from the transform's, which is what
    // tells the controller to give way.
    operations.renewID();
    phase(Phase::listening);
    EXPECT_FALSE(model->showingTransform());
    EXPECT_FALSE(quick->isOpen());
}

TEST_F(QuickController, TheTransformsOwnRunKeepsThePanelOpen)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->run(0);
    // No new id here, unlike for a dictation: the operation is still the transform's own, so its
    // phase change must not close the panel.
    phase(Phase::processing);
    EXPECT_TRUE(quick->isOpen());
    EXPECT_EQ(quick->stage(), Stage::working);
}

TEST_F(QuickController, MorePanelsForThePaletteCloseTheQuickPanel)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->selectTab(Tab::actions);
    // This action hands over to the larger panel. The transform therefore stays shown while its
    // quick flag is dropped, and that closes the quick panel without ending the transform.
    quick->run(5);
    settle();
    EXPECT_TRUE(model->showingTransform());
    EXPECT_FALSE(model->transformQuick());
    EXPECT_EQ(model->transformInitialAction(), TransformAction::translate);
    EXPECT_FALSE(quick->isOpen());
}

TEST_F(QuickController, RunningAFormatOrAnActionNamesItsWork)
{
    makeQuick();
    openOn(u"hello"_s);
    const OutputShape first = quick->formats().first();
    quick->run(0);
    EXPECT_EQ(quick->workingLabel(), u"turning into "_s + first.name);
    EXPECT_EQ(model->transformActionTitle(), first.name);
    ASSERT_EQ(operations.processed.size(), 1);

    // The first run needs a result before chooseAnother() can lead back to the choosing stage,
    // from which the second row is run.
    finish(u"Hi."_s);
    quick->chooseAnother();
    settle();
    ASSERT_EQ(quick->stage(), Stage::choosing);
    quick->selectTab(Tab::actions);
    quick->run(3);
    // An action has separate wording for the work in progress and for its title, whereas a format
    // uses its name in both.
    EXPECT_EQ(quick->workingLabel(), u"making it more formal"_s);
    EXPECT_EQ(model->transformActionTitle(), u"more formal"_s);
}

TEST_F(QuickController, ThePointerMovesTheHighlightAndFindsTheHotControl)
{
    makeQuick();
    openOn(u"hello"_s);
    // Rows are keyed by their index and controls by named constants, both in the same table of
    // frames.
    ASSERT_TRUE(quick->frames().contains(2));
    quick->pointerMoved(quick->frames().value(2).center());
    EXPECT_EQ(quick->highlighted(), 2);
    // A row under the pointer is highlighted but is not a hot control; the two are tracked
    // separately.
    EXPECT_EQ(quick->hot(), std::nullopt);
    EXPECT_TRUE(quick->pointerInside());
    quick->pointerMoved(quick->frames().value(QuickTransformController::moreOptions).center());
    EXPECT_EQ(quick->hot(), QuickTransformController::moreOptions);
    // The point lies on the panel but in the canvas around the card, so it counts as outside.
    quick->pointerMoved(QPointF(2, 2));
    EXPECT_FALSE(quick->pointerInside());
    EXPECT_EQ(quick->hot(), std::nullopt);
    quick->pointerMoved(quick->frames().value(QuickTransformController::closeHint).center());
    EXPECT_EQ(quick->hot(), QuickTransformController::closeHint);
    // No position means that the pointer has left, which clears the hot control and the inside
    // flag together.
    quick->pointerMoved(std::nullopt);
    EXPECT_EQ(quick->hot(), std::nullopt);
    EXPECT_FALSE(quick->pointerInside());
}

TEST_F(QuickController, UndoThatEndsOutsideTheDoneStageCloses)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->run(0);
    const OperationResult result = finish(u"Hello."_s);
    setResult([](OperationResult &done) {
        // The undo works from a result that is inserted and has a receipt, so both are set before
        // undo() is called.
        done.inserted = true;
        done.receipt = std::make_shared<test::QuickReceipt>();
    });
    ASSERT_EQ(quick->stage(), Stage::done);
    quick->undo();
    EXPECT_TRUE(quick->undoing());
    EXPECT_EQ(undos, QList<QUuid>{result.id});
    // The done timer must not run during the undo, or it could close the panel before the outcome
    // is known.
    EXPECT_FALSE(running("doneTask"));
    phase(Phase::inserting);
    // While the undo writes into the other application, the inserting phase counts as working
    // although the result is still marked as inserted.
    EXPECT_EQ(quick->stage(), Stage::working);
    EXPECT_TRUE(quick->isOpen());
    // The undo's result has nothing inserted: the stage is preview, so the panel closes.
    setResult([](OperationResult &undone) {
        undone.inserted = false;
        undone.receipt.reset();
    });
    phase(Phase::atRest);
    EXPECT_FALSE(quick->isOpen());
}

TEST_F(QuickController, UndoThatEndsDoneStaysWithANewDoneTimer)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->run(0);
    finish(u"Hello."_s);
    setResult([](OperationResult &done) {
        done.inserted = true;
        done.receipt = std::make_shared<test::QuickReceipt>();
    });
    quick->undo();
    phase(Phase::inserting);
    // Only the receipt and the message change. The result stays marked as inserted, so the stage
    // returns to done instead of preview.
    setResult([](OperationResult &undone) {
        undone.receipt.reset();
        undone.message = u"original text restored."_s;
    });
    phase(Phase::atRest);
    EXPECT_TRUE(quick->isOpen());
    EXPECT_EQ(quick->stage(), Stage::done);
    // The undo's end starts the timer again; without it the panel would have nothing to close it
    // by itself.
    EXPECT_TRUE(running("doneTask"));
}

// The pipeline refuses an undo whose request is no longer valid: the done stage stays, and its
// timer runs again, for Escape is not held there.
TEST_F(QuickController, RefusedUndoKeepsTheDoneStageWithItsTimer)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->run(0);
    const OperationResult result = finish(u"Hello."_s);
    setResult([](OperationResult &done) {
        done.inserted = true;
        done.receipt = std::make_shared<test::QuickReceipt>();
    });
    // Set before undo(): the request is still recorded in undos, but no operation starts from it.
    refuseUndo = true;
    quick->undo();
    EXPECT_EQ(undos, QList<QUuid>{result.id});
    // The undoing flag has to be cleared on refusal, since no later phase change will come to end
    // it.
    EXPECT_FALSE(quick->undoing());
    EXPECT_EQ(quick->stage(), Stage::done);
    ASSERT_TRUE(running("doneTask"));
    expire("doneTask");
    EXPECT_FALSE(quick->isOpen());
}

// Escape, the close hint or the done timer close the panel while the rewrite is being put in:
// the insertion finishes all the same, as it does for a click elsewhere.
TEST_F(QuickController, ClosingWhileInsertingLetsTheInsertionFinish)
{
    makeQuick();
    openOn(u"hello"_s);
    quick->run(0);
    finish(u"Hello."_s);
    phase(Phase::inserting);
    ASSERT_EQ(quick->stage(), Stage::working);
    // Taken before closing, so the comparison covers whatever the close itself triggers.
    const int cancelsBefore = operations.cancels + operations.quietCancels;
    // Closes through the model, not by a click, so the rule that spares a running insertion has to
    // hold on this path too. Unlike after a click elsewhere, the panel does close.
    model->closeTransform();
    settle();
    EXPECT_FALSE(quick->isOpen());
    EXPECT_EQ(operations.cancels + operations.quietCancels, cancelsBefore);
    EXPECT_EQ(operations.phase(), Phase::inserting);
}

} // namespace
