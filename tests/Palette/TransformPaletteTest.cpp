/*
 * Drives TransformPalette on a signed-in model, with fakes for the operation controller and the
 * pasteboard, and checks which choices, buttons and phases it offers at each stage. A test opens
 * the palette on selected text, picks an action and starts a run, then plays the controller's part
 * itself. The fixture's finish, setResult and phase change the fake first, then notify the model
 * and let pending events run, so expectations read a settled palette. A change made directly on
 * the fake, such as renewID or a bare setPhase, sends no notice, so those tests depend on the
 * palette asking again at the time of the call.
 */
#include "PaletteTestEnvironment.h"

#include "Model/AppModel.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Phase = Operations::Phase;
using PalettePhase = TransformPalette::Phase;

namespace {

class TransformPaletteTest : public test::PaletteFixture
{
protected:
    // A palette over "hello there" in Editor whose polish preview came back.
    void previewed(const QString &text = u"Hello there."_s)
    {
        // The order matters: openOn and the later helpers need the model and palette set up here,
        // and finish copies the model's transform source into the result, so the selection has to
        // be open before it.
        makePalette();
        openOn(u"hello there"_s);
        palette->appear();
        palette->selectAction(TransformAction::polish);
        runPreview();
        finish(text);
    }
};

TEST_F(TransformPaletteTest, AppearanceTakesTheModelsInitialActionAndFormatAndFreshChoices)
{
    makePalette();
    model->setQuickTransformAvailable(true);
    model->setShapeID(u"email"_s);
    // The field is set up by hand because openOn passes true to openTransformForSelection, and
    // this test needs the route that goes by way of the quick panel.
    field = std::make_shared<test::FakeDestination>();
    field->name = u"Editor"_s;
    field->selection = u"hello"_s;
    model->openTransformForSelection(false);
    // "more options" in the quick panel hands the session to the palette.
    model->resetTransformSession(TransformAction::shorten);
    settle();

    // The model already holds shorten and email here, while the palette still shows its own
    // defaults. Only appear() carries the model's values over.
    EXPECT_EQ(palette->action(), TransformAction::writingChoices) << "before appearance";
    EXPECT_EQ(palette->formatID(), u"message"_s);
    palette->appear();
    EXPECT_EQ(palette->action(), TransformAction::shorten);
    EXPECT_EQ(palette->formatID(), u"email"_s);
    EXPECT_TRUE(palette->instruction().isEmpty());
    EXPECT_FALSE(palette->language().has_value());
    EXPECT_FALSE(palette->copied());
}

TEST_F(TransformPaletteTest, CanGenerateChecksRestResultProblemInstructionAndLanguage)
{
    // One case per row: the choices made in the palette, then setUp for a condition outside them,
    // and whether a preview may start.
    struct Row
    {
        const char *name;
        TransformAction action;
        QString instruction;
        std::optional<TargetLanguage> language;
        std::function<void()> setUp;
        bool expected;
    };
    const auto none = [] {};
    // An instruction counts only if something is left besides white space, so "  \n\t " fails and
    // " warmer \n" passes. For translate, asSpoken and asTranscribed name no language to translate
    // into and are refused just like an empty choice.
    const QList<Row> rows{
        {"polish at rest", TransformAction::polish, {}, {}, none, true},
        {"busy",
         TransformAction::polish,
         {},
         {},
         [this] { operations.setPhase(Phase::processing); },
         false},
        {"custom, only blanks", TransformAction::custom, u"  \n\t "_s, {}, none, false},
        {"custom, typed", TransformAction::custom, u" warmer \n"_s, {}, none, true},
        {"translate, none", TransformAction::translate, {}, {}, none, false},
        {"translate, as spoken",
         TransformAction::translate,
         {},
         TargetLanguage::asSpoken,
         none,
         false},
        {"translate, as transcribed",
         TransformAction::translate,
         {},
         TargetLanguage::asTranscribed,
         none,
         false},
        {"translate, hindi", TransformAction::translate, {}, TargetLanguage::hindi, none, true},
        {"no consent",
         TransformAction::polish,
         {},
         {},
         [this] { model->setConsent(false); },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        makePalette();
        openOn(u"hello there"_s);
        palette->selectAction(row.action);
        palette->setInstruction(row.instruction);
        palette->setLanguage(row.language);
        // Runs last, so that the palette is already open with its choices made and the row's
        // condition is the only thing left to stop it.
        row.setUp();
        EXPECT_EQ(palette->canGenerate(), row.expected);
        // The fake controller is shared by the rows; without this the busy row would leave it
        // processing and the next row would fail for the wrong reason.
        operations.setPhase(Phase::atRest);
    }
}

TEST_F(TransformPaletteTest, AResultInTheOtherAppOrInDoubtStopsChipsAndGenerate)
{
    for (const bool uncertain : {false, true}) {
        SCOPED_TRACE(uncertain ? "uncertain" : "inserted");
        previewed();
        EXPECT_TRUE(palette->canGenerate());
        EXPECT_TRUE(palette->chipsEnabled());
        // Exactly one flag is set per pass: inserted when uncertain is false, uncertain when it is
        // true. Each must block on its own, and the checks before this show that nothing else was
        // blocking.
        setResult([&](OperationResult &result) {
            result.inserted = !uncertain;
            result.uncertain = uncertain;
        });
        EXPECT_FALSE(palette->canGenerate());
        EXPECT_FALSE(palette->chipsEnabled());
    }
}

// Each row's change alone must make the result unusable; the first row is the usable one.
TEST_F(TransformPaletteTest, CanApplyAndUndoRecheckTheResultAndItsRequest)
{
    // The three answers are kept apart because they differ: an uncertain result can still be
    // applied but not used, a retry or empty text leaves only undo, and a missing receipt takes
    // away only undo.
    struct Row
    {
        const char *name;
        std::function<void()> change;
        bool apply;
        bool use;
        bool undo;
    };
    // The changes are stored as functions and run inside the loop, so each one acts on that row's
    // new result. Renewing the ID works because finish stamped the result with the earlier one,
    // which then no longer matches the controller's operation.
    const QList<Row> rows{
        {"current and valid", [] {}, true, true, true},
        {"another operation took over", [this] { operations.renewID(); }, false, false, false},
        {"consent withdrawn", [this] { model->setConsent(false); }, false, false, false},
        {"signed out", [this] { model->setSession(std::nullopt); }, false, false, false},
        {"busy", [this] { operations.setPhase(Phase::inserting); }, false, false, false},
        {"retry", [this] { setResult([](OperationResult &r) { r.retryTransform = true; }); }, false,
         false, true},
        {"empty text", [this] { setResult([](OperationResult &r) { r.text.clear(); }); }, false,
         false, true},
        {"uncertain", [this] { setResult([](OperationResult &r) { r.uncertain = true; }); }, true,
         false, true},
        {"no receipt", [this] { setResult([](OperationResult &r) { r.receipt.reset(); }); }, true,
         true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        previewed();
        // finish leaves the receipt empty, so without this canUndo would be false in every row and
        // the undo column would prove nothing.
        setResult([](OperationResult &result) {
            result.receipt = std::make_shared<test::PaletteReceipt>();
        });
        row.change();
        EXPECT_EQ(palette->canApply(), row.apply);
        EXPECT_EQ(palette->canUse(), row.use);
        EXPECT_EQ(palette->canUndo(), row.undo);
    }
}

TEST_F(TransformPaletteTest, GenerateRunsTheChosenActionAndFormatOnTheModel)
{
    makePalette();
    openOn(u"hello there"_s);
    palette->setFormatID(u"email"_s);
    palette->generate();
    ASSERT_EQ(operations.processed.size(), 1);
    EXPECT_EQ(operations.processed.first().source, u"hello there"_s);
    EXPECT_EQ(model->transformActionTitle(),
              TransformAction(TransformAction::writingChoices).title());
    EXPECT_EQ(operations.processed.first().writing.shape, u"email"_s);

    // Brings the controller back to rest, so the missing language is the only thing that can stop
    // the next generate.
    finish(u"Hi,\n\nhello there."_s);
    palette->selectAction(TransformAction::translate);
    palette->generate();
    EXPECT_EQ(model->transformStatus(), u"choose a language to translate into."_s);
    EXPECT_EQ(operations.processed.size(), 1) << "nothing ran";
}

TEST_F(TransformPaletteTest, CopySetsCopiedOnlyOnSuccessAndANewResultClearsIt)
{
    previewed();
    pasteboard.setWriteFails(true);
    palette->copy();
    EXPECT_FALSE(palette->copied()) << "the pasteboard refused the text";
    pasteboard.setWriteFails(false);
    palette->copy();
    EXPECT_TRUE(palette->copied());
    EXPECT_EQ(pasteboard.items(), FakePasteboard::text(u"Hello there."_s));
    palette->generate();
    EXPECT_FALSE(palette->copied()) << "a new preview says copy again";

    finish(u"Another result."_s);
    palette->copy();
    ASSERT_TRUE(palette->copied());
    // A run the palette did not start (the model's own) replaces the result.
    model->runTransform(TransformAction::shorten, std::nullopt, {}, std::nullopt, std::nullopt);
    settle();
    EXPECT_FALSE(palette->copied()) << "a different result says copy again";
    finish(u"Short."_s);

    // Without a result of this session the draft must not be copied in its place.
    model->closeTransform();
    model->setDraft(u"the draft"_s);
    palette->copy();
    EXPECT_FALSE(palette->copied());
}

TEST_F(TransformPaletteTest, UseInsertsThroughTheControllerAndUndoRevertsThroughIt)
{
    previewed();
    palette->useResult();
    ASSERT_EQ(operations.insertedAgain, QList<QUuid>{operations.finished->id});

    // The fake only records the request to insert, so the test itself reports the insertion as
    // done, with the receipt that undo needs.
    setResult([](OperationResult &result) {
        result.inserted = true;
        result.receipt = std::make_shared<test::PaletteReceipt>();
    });
    EXPECT_EQ(palette->phase(), PalettePhase::replaced);
    palette->undo();
    EXPECT_EQ(undos, QList<QUuid>{operations.finished->id});

    // The finished result and its receipt stay as they were; only the controller's ID moves on, so
    // the refusal comes from the mismatch alone.
    operations.renewID();
    palette->undo();
    EXPECT_EQ(undos.size(), 1) << "another operation's undo is refused";
}

TEST_F(TransformPaletteTest, UseWithTheDraftAsSourceReplacesTheDraftAndCloses)
{
    makePalette();
    model->setDraft(u"hello there"_s);
    // The source is the draft, with no field in another application, so using the result has to
    // write to the model.
    model->prepareDraftTransform();
    EXPECT_EQ(palette->sourceTitle(), u"original draft"_s);
    palette->selectAction(TransformAction::polish);
    runPreview();
    finish(u"Hello there."_s);
    palette->useResult();
    EXPECT_EQ(model->draft(), u"Hello there."_s);
    EXPECT_FALSE(model->showingTransform());
}

TEST_F(TransformPaletteTest, StopCancelsKeepingTheWordsAndCloseCancelsOnlyItsOwnRun)
{
    makePalette();
    openOn(u"hello there"_s);
    EXPECT_EQ(palette->sourceTitle(), u"selection · Editor"_s);
    palette->selectAction(TransformAction::polish);
    runPreview();
    EXPECT_EQ(palette->phase(), PalettePhase::working);
    // Earlier steps may have cancelled too, so the counts are compared with these starting values:
    // stop makes one more, and closing during the second run makes two.
    const int cancels = operations.cancels;
    const int quietCancels = operations.quietCancels;
    palette->stop();
    EXPECT_EQ(operations.cancels, cancels + 1);
    EXPECT_EQ(operations.quietCancels, quietCancels) << "the words are kept";
    EXPECT_FALSE(model->busy());

    runPreview();
    palette->close();
    EXPECT_EQ(operations.cancels, cancels + 2) << "closing cancels the palette's own run";
    EXPECT_FALSE(model->showingTransform());

    // A dictation that is not the palette's runs on.
    openOn(u"hello there"_s);
    runPreview();
    finish(u"Hello there."_s);
    // The palette's own result is finished and the controller now has a different ID, so the
    // listening phase belongs to someone else and close must leave the count at two.
    operations.renewID();
    phase(Phase::listening);
    palette->close();
    EXPECT_EQ(operations.cancels, cancels + 2);
    EXPECT_EQ(operations.phase(), Phase::listening);
}

TEST_F(TransformPaletteTest, PhaseFollowsTheOperationAndTheResult)
{
    previewed();
    EXPECT_EQ(palette->phase(), PalettePhase::previewed);
    setResult([](OperationResult &result) { result.retryTransform = true; });
    EXPECT_EQ(palette->phase(), PalettePhase::failed);
    EXPECT_TRUE(palette->chipsEnabled()) << "a failed run can be tried again";
    // The result still carries retryTransform, so this also shows that a running operation takes
    // precedence over a failed result.
    phase(Phase::processing);
    EXPECT_EQ(palette->phase(), PalettePhase::working);
    EXPECT_FALSE(palette->chipsEnabled());
}

} // namespace
