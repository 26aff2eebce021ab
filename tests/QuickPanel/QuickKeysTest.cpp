/*
 * Checks what the quick panel's controller does with the keyboard: which key codes it claims at
 * each stage, and what each press leads to. A press that triggers an action first records it in
 * fired() and starts the fireTask timer; the action itself runs when that timer expires. The tests
 * therefore press, look at fired(), expire the timer by hand and then look at the fake operations
 * or the model. Later stages are reached by running a row, finishing the operation and editing its
 * result through setResult, so a test has to build the controller and open it on a selection
 * first.
 */
#include "QuickTestEnvironment.h"

#include "Pasteboard.h"
#include "fake/FakePasteboard.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Stage = QuickTransformController::Stage;
using Tab = QuickTransformController::Tab;
using Phase = Operations::Phase;
using Q = QuickTransformController;

namespace {

class QuickKeys : public test::QuickFixture
{
protected:
    // The flash lasts until a test lets it pass, so that no check after a key races its 90 ms
    // on a slow machine.
    void makeFlashingQuick(bool signedIn = true)
    {
        makeQuick(signedIn);
        timer("fireTask")->setInterval(std::chrono::minutes(1));
    }

    // A signed-in panel offering the stored formats, the first one current.
    void openWithFormats(const QString &selection = u"hello there"_s)
    {
        makeFlashingQuick();
        model->setShapeID(OutputShape::builtIns()[0].id);
        openOn(selection);
        // The tests below press 18 and 19 for the first two rows and go by their built-in names,
        // so the list must not be short. A failed ASSERT returns from this helper only, not from
        // the calling test.
        ASSERT_GE(quick->formats().size(), 5);
    }

    // Runs the first format and ends with the rewrite.
    OperationResult preview(const QString &text = u"Hello there."_s)
    {
        // Runs the row directly, without a key, so no flash is pending when the preview appears.
        // Callers keep the returned result for its id, which a later replace or retry must name.
        quick->run(0);
        return finish(text);
    }

    // Presses a key and lets its flash pass.
    void pressAndFlash(quint16 key)
    {
        press(key);
        // A key that is ignored or acts at once starts no flash, which leaves nothing to expire.
        if (running("fireTask"))
            expire("fireTask");
    }
};

// One way to reach a stage, with the exact list of keys expected there. The lists are compared
// whole, so order counts as well as content.
struct ClaimCase
{
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    bool signedIn;
    const char16_t *selection;
    Tab tab;
    // Both steers the set-up and is the stage asserted before the keys are compared.
    Stage stage;
    QList<quint16> keys;
};

// The digit keys are listed by row, not by code: the fifth row's key is 23 and the sixth's is 22.
// With a blank selection or nobody signed in there are no rows to pick, so the digits are left
// out.
const ClaimCase claimCases[] = {
    {"sixActions",
     true,
     u"hello",
     Tab::actions,
     Stage::choosing,
     {18, 19, 20, 21, 23, 22, Q::zeroKey, Q::upKey, Q::downKey, Q::tabKey, Q::returnKey,
      Q::enterKey}},
    {"nothingSelected", true, u"   ", Tab::formats, Stage::choosing, {Q::zeroKey}},
    {"signedOut",
     false,
     u"hello",
     Tab::formats,
     Stage::choosing,
     {Q::zeroKey, Q::returnKey, Q::enterKey}},
    {"working", true, u"hello", Tab::formats, Stage::working, {}},
    {"preview",
     true,
     u"hello",
     Tab::formats,
     Stage::preview,
     {Q::returnKey, Q::enterKey, Q::deleteKey, Q::forwardDeleteKey, Q::upKey, Q::downKey}},
    {"problem",
     true,
     u"hello",
     Tab::formats,
     Stage::problem,
     {Q::returnKey, Q::enterKey, Q::deleteKey, Q::forwardDeleteKey}},
    {"done", true, u"hello", Tab::formats, Stage::done, {}},
};

class ClaimTable : public QuickKeys, public testing::WithParamInterface<ClaimCase>
{
};

TEST_P(ClaimTable, ClaimsTheKeysOfTheStage)
{
    const ClaimCase &row = GetParam();
    makeQuick(row.signedIn);
    // Stored after the controller is built but before the panel opens, so the opening has to pick
    // it up.
    if (row.tab == Tab::actions)
        localDefaults()->setValue(u"quick.tab"_s, u"actions"_s);
    openOn(QString::fromUtf16(row.selection));
    // Each later stage builds on the one before: working stops once the run has settled, preview
    // needs the finished rewrite, and problem and done are that same result with a single flag
    // changed.
    if (row.stage != Stage::choosing) {
        quick->run(0);
        settle();
        if (row.stage != Stage::working)
            finish(u"Hello."_s);
        if (row.stage == Stage::problem)
            setResult([](OperationResult &result) { result.retryTransform = true; });
        if (row.stage == Stage::done)
            setResult([](OperationResult &result) { result.inserted = true; });
    }
    // Fatal, because the keys of a different stage would say nothing about this row.
    ASSERT_EQ(quick->stage(), row.stage);
    EXPECT_EQ(claimed(), row.keys);
    // Escape is tracked apart from the claimed list: it is held even while working, where that
    // list is empty.
    EXPECT_EQ(quick->holdsEscape(), row.stage != Stage::done);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClaimTable, testing::ValuesIn(claimCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickKeys, TheDigitsStopAtTheLastRow)
{
    // The actions tab has six rows, so digitKeys[0] to digitKeys[5] are claimed and the last row
    // has index 5.
    localDefaults()->setValue(u"quick.tab"_s, u"actions"_s);
    openWithFormats();
    // Key 7 stays with the other application; up from the first row wraps to the sixth.
    EXPECT_FALSE(claimed().contains(Q::digitKeys[6]));
    press(Q::upKey);
    EXPECT_EQ(quick->highlighted(), 5);
}

TEST_F(QuickKeys, ADigitFlashesItsRowThenRunsIt)
{
    openWithFormats();
    press(19);
    EXPECT_EQ(quick->highlighted(), 1);
    EXPECT_EQ(quick->fired(), 1);
    // The highlight and the flash come at once, but nothing may start until the flash has passed.
    EXPECT_TRUE(operations.processed.isEmpty());
    // A second key within the flash is ignored.
    press(18);
    EXPECT_EQ(quick->fired(), 1);
    expire("fireTask");
    EXPECT_EQ(quick->fired(), std::nullopt);
    ASSERT_EQ(operations.processed.size(), 1);
    EXPECT_EQ(quick->stage(), Stage::working);
    EXPECT_EQ(quick->workingLabel(), u"turning into "_s + OutputShape::builtIns()[1].name);
    // Working claims nothing.
    EXPECT_TRUE(claimed().isEmpty());
}

TEST_F(QuickKeys, ArrowsWrapTabSwitchesAndReturnRunsTheHighlightedRow)
{
    openWithFormats();
    ASSERT_EQ(quick->highlighted(), 0);
    press(Q::upKey);
    EXPECT_EQ(quick->highlighted(), quick->rowCount() - 1);
    press(Q::downKey);
    EXPECT_EQ(quick->highlighted(), 0);
    // Moves the highlight to row 1 first; otherwise the 0 expected after the tab switch would
    // prove nothing.
    press(Q::downKey);
    press(Q::tabKey);
    EXPECT_EQ(quick->tab(), Tab::actions);
    EXPECT_EQ(quick->highlighted(), 0);
    // The digits follow the new row count.
    EXPECT_TRUE(claimed().contains(22));
    press(Q::downKey);
    pressAndFlash(Q::enterKey);
    ASSERT_EQ(operations.processed.size(), 1);
    EXPECT_EQ(model->transformActionTitle(), u"shorten"_s);
    EXPECT_EQ(quick->workingLabel(), u"shortening"_s);
}

TEST_F(QuickKeys, ZeroOpensTheFullPaletteOnTheFormats)
{
    openWithFormats();
    pressAndFlash(Q::zeroKey);
    EXPECT_TRUE(model->showingTransform());
    EXPECT_FALSE(model->transformQuick());
    EXPECT_EQ(model->transformInitialAction(), TransformAction::writingChoices);
    EXPECT_FALSE(quick->isOpen());
}

// Translation needs a language before it can run, so this row hands over to the full palette and
// starts no operation.
TEST_F(QuickKeys, SixOnTheActionsOpensThePaletteForTranslation)
{
    localDefaults()->setValue(u"quick.tab"_s, u"actions"_s);
    openWithFormats();
    pressAndFlash(22);
    EXPECT_TRUE(operations.processed.isEmpty());
    EXPECT_FALSE(model->transformQuick());
    EXPECT_EQ(model->transformInitialAction(), TransformAction::translate);
}

TEST_F(QuickKeys, SignedOutReturnClosesAndOpensTheAccountSettings)
{
    makeFlashingQuick(false);
    int accountSettings = 0;
    model->showAccountSettings = [&] { ++accountSettings; };
    openOn(u"hello"_s);
    press(Q::returnKey);
    // Signed out, Return has no row to run and fires the account action instead; the callback is
    // reached only after the flash.
    EXPECT_EQ(quick->fired(), Q::accountPrivacy);
    expire("fireTask");
    EXPECT_FALSE(model->showingTransform());
    EXPECT_EQ(accountSettings, 1);
}

struct ScrollCase
{
    const char *name;
    double offset;
    double limit;
    quint16 key;
    // Empty when the key must not ask for any scrolling.
    std::optional<double> target;
};

// A step is 57, kept between 0 and the limit: 30 - 57 = -27 becomes 0, 30 + 57 = 87 stands, and 80
// + 57 = 137 becomes 100.
const ScrollCase scrollCases[] = {
    {"upFromThirty", 30, 100, Q::upKey, 0},
    {"downFromThirty", 30, 100, Q::downKey, 87},
    {"downClampedAtTheEnd", 80, 100, Q::downKey, 100},
    {"nothingToScroll", 0, 0, Q::downKey, std::nullopt},
};

class ScrollTable : public QuickKeys, public testing::WithParamInterface<ScrollCase>
{
};

TEST_P(ScrollTable, ArrowsScrollThePreviewBy57)
{
    const ScrollCase &row = GetParam();
    openWithFormats();
    preview();
    quick->setScroll({row.offset, row.limit});
    // The serial counts scroll requests, so an unchanged value shows that none was made, which the
    // target alone could not tell.
    const int serial = quick->scrollSerial();
    press(row.key);
    if (row.target) {
        EXPECT_EQ(quick->scrollTarget(), *row.target);
        EXPECT_EQ(quick->scrollSerial(), serial + 1);
    } else {
        EXPECT_EQ(quick->scrollSerial(), serial);
    }
    // Arrows scroll at once, without a flash.
    EXPECT_EQ(quick->fired(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollTable, testing::ValuesIn(scrollCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickKeys, ReturnInThePreviewReplacesTheSelection)
{
    openWithFormats();
    const OperationResult result = preview();
    press(Q::returnKey);
    EXPECT_EQ(quick->fired(), Q::replace);
    expire("fireTask");
    EXPECT_EQ(operations.insertedAgain, QList<QUuid>{result.id});
}

// The stage is checked again when the flash ends, so an action chosen in one stage cannot run in
// another.
TEST_F(QuickKeys, AReplaceFlashedAsTheStageChangesDoesNothing)
{
    openWithFormats();
    preview();
    press(Q::returnKey);
    // The result turns out uncertain during the flash: the stage is no longer the preview.
    setResult([](OperationResult &result) { result.uncertain = true; });
    expire("fireTask");
    EXPECT_TRUE(operations.insertedAgain.isEmpty());
}

TEST_F(QuickKeys, WithAStatusLineReturnCopiesInstead)
{
    openWithFormats();
    preview();
    // Translating without a language leaves the preview in place and only sets a status line.
    // While that line is shown, Return and Enter mean copy, not replace.
    model->runTransform(TransformAction::translate, std::nullopt, {}, std::nullopt, std::nullopt);
    settle();
    ASSERT_EQ(model->transformStatus(), u"choose a language to translate into."_s);
    ASSERT_TRUE(quick->statusLineShown());
    press(Q::enterKey);
    EXPECT_EQ(quick->fired(), Q::copy);
    expire("fireTask");
    EXPECT_TRUE(operations.insertedAgain.isEmpty());
}

// Backspace and a PC keyboard's forward Delete alike: neither replaces the selection.
class DeleteKeys : public QuickKeys, public testing::WithParamInterface<quint16>
{
};

TEST_P(DeleteKeys, GoBackToTheListsFromThePreviewAndTheProblem)
{
    openWithFormats();
    preview();
    press(GetParam());
    EXPECT_EQ(quick->fired(), Q::another);
    expire("fireTask");
    EXPECT_EQ(quick->stage(), Stage::choosing);
    EXPECT_EQ(model->transformOperationID(), std::nullopt);
    EXPECT_TRUE(claimed().contains(18));
    EXPECT_EQ(operations.insertedAgain.size(), 0);

    // The panel is back at choosing, so a second run can bring it to the problem stage for the
    // same key.
    preview();
    setResult([](OperationResult &failed) { failed.retryTransform = true; });
    pressAndFlash(GetParam());
    EXPECT_EQ(quick->stage(), Stage::choosing);
    // The problem is retryable here, yet the delete keys leave it without retrying.
    EXPECT_TRUE(retries.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Keys, DeleteKeys, testing::Values(Q::deleteKey, Q::forwardDeleteKey),
                         [](const auto &info) {
                             return info.param == Q::deleteKey ? "Backspace" : "ForwardDelete";
                         });

TEST_F(QuickKeys, ReturnRetriesOnlyARetryableProblem)
{
    openWithFormats();
    const OperationResult result = preview();
    setResult([](OperationResult &failed) {
        failed.retryTransform = true;
        failed.message = u"the rewrite failed. try again."_s;
    });
    press(Q::returnKey);
    EXPECT_EQ(quick->fired(), Q::retry);
    expire("fireTask");
    EXPECT_EQ(retries, QList<QUuid>{result.id});

    // The same operation, now failed in a way that can't be retried: Return does nothing, so the
    // count stays at 1, while Delete still leads back to the lists.
    setResult([](OperationResult &failed) {
        failed.retryTransform = false;
        failed.uncertain = true;
    });
    press(Q::returnKey);
    EXPECT_EQ(quick->fired(), std::nullopt);
    EXPECT_EQ(retries.size(), 1);
    pressAndFlash(Q::deleteKey);
    EXPECT_EQ(quick->stage(), Stage::choosing);
}

TEST_F(QuickKeys, CopiedShowsForATimeAndAFailedCopyShowsNothing)
{
    FakePasteboard pasteboard;
    // The installed pasteboard is a local object, so it must be uninstalled before the test
    // returns. An ASSERT in this body could return early and skip that.
    Pasteboard::install(&pasteboard);
    openWithFormats();
    preview();
    quick->copyResult();
    EXPECT_TRUE(quick->copied());
    EXPECT_TRUE(running("copiedTask"));
    expire("copiedTask");
    EXPECT_FALSE(quick->copied());

    // The first copy's notice has already expired, so a true value here could only come from the
    // failed copy.
    pasteboard.setWriteFails(true);
    quick->copyResult();
    EXPECT_FALSE(quick->copied());
    Pasteboard::install(nullptr);
}

TEST_F(QuickKeys, TheDoneStageClosesAfterFourSecondsOnceThePointerLeavesTheCard)
{
    openWithFormats();
    preview();
    setResult([](OperationResult &result) {
        result.inserted = true;
        result.receipt = std::make_shared<test::QuickReceipt>();
    });
    ASSERT_EQ(quick->stage(), Stage::done);
    ASSERT_TRUE(running("doneTask"));
    EXPECT_EQ(timer("doneTask")->interval(), 4000);
    ASSERT_TRUE(quick->frames().contains(Q::card));
    // With the pointer on the card, an expiry does not close the panel but starts the timer again
    // for 1000 ms.
    quick->pointerMoved(quick->frames().value(Q::card).center());
    expire("doneTask");
    EXPECT_TRUE(quick->isOpen());
    EXPECT_TRUE(running("doneTask"));
    EXPECT_EQ(timer("doneTask")->interval(), 1000);
    // No position means the pointer is off the card, so the next expiry closes the panel.
    quick->pointerMoved(std::nullopt);
    expire("doneTask");
    EXPECT_FALSE(quick->isOpen());
    EXPECT_FALSE(model->showingTransform());
}

} // namespace
