/*
 * Runs a real operation controller as the operations of a real model and checks what crosses
 * between them: results, state changes, refusals and the start cue. Each test wires the two,
 * drives the controller directly and reads the effect from the model or from the fake sounds. An
 * operation is still under way when its start call returns, so the tests wait on the event loop
 * for it to move on.
 */
#include "ModelTestEnvironment.h"

#include "Desktop/MacFeedback.h"
#include "FakeSpeechSource.h"
#include "Model/MacOperationController.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

// The model with the real controller as its operations: the controller's callbacks are the
// model's handlers.
class MacModelOperationsTest : public ModelTestEnvironment, public testing::Test
{
protected:
    MacModel &makeWiredModel()
    {
        MacModel::Environment given = environment();
        // Takes the place of the operations that environment() filled in, so it has to come before
        // the model is built from given.
        given.operations = &controller;
        model = std::make_unique<MacModel>(given);
        return *model;
    }

    MacOperationRequest draftRequest(const QString &source)
    {
        MacOperationRequest request;
        request.kind = MacOperationKind::transform;
        request.source = source;
        return request;
    }

    MacOperationController controller;
    // Declared after the controller and so destroyed before it: the pointer the model was given
    // stays valid for the model's whole life.
    std::unique_ptr<MacModel> model;
};

TEST_F(MacModelOperationsTest, ResultsAndStatesReachTheModel)
{
    MacModel &wired = makeWiredModel();
    ASSERT_TRUE(controller.startProcessing(draftRequest(u"text for the draft"_s)));
    EXPECT_TRUE(wired.busy());

    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().isAtRest(); }, 20'000));

    EXPECT_EQ(wired.draft(), u"text for the draft"_s);
    EXPECT_FALSE(wired.busy());
    EXPECT_EQ(wired.captureState(), MacModel::CaptureState::idle);
    ASSERT_TRUE(wired.outcome());
    EXPECT_EQ(wired.outcome()->kind, MacModel::Outcome::Kind::transcribed);
    EXPECT_EQ(wired.outcome()->text, u"text for the draft"_s);
}

TEST_F(MacModelOperationsTest, ARefusalIsTheModelsProblem)
{
    MacModel &wired = makeWiredModel();
    ASSERT_TRUE(controller.startProcessing(draftRequest(u"first"_s)));

    // The event loop gets no turn between the two calls, so the first operation is still running
    // here.
    EXPECT_FALSE(controller.startProcessing(draftRequest(u"second"_s)));

    EXPECT_EQ(wired.message(), QString(MacOperationController::busyText));
}

// The controller's cue for a dictation that began listening reaches the model's sounds.
TEST_F(MacModelOperationsTest, TheControllersCueSounds)
{
    makeWiredModel();
    MacOperationRequest request;
    request.kind = MacOperationKind::dictation;
    ASSERT_TRUE(
        controller.startListening(std::move(request), std::make_shared<FakeSpeechSource>()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state() == MacOperationState::listening; },
                                20'000));

    ASSERT_EQ(sounds.made.size(), allFeedbackCues.size());
    // The sounds are made in the order of allFeedbackCues, whose first entry is the start cue.
    EXPECT_EQ(sounds.made[0]->wav, MacFeedback::wavData(MacFeedbackCue::start));
    EXPECT_EQ(sounds.made[0]->plays, 1);
    controller.cancel(true);
}

} // namespace

} // namespace talmora::test
