// The model's sound cues: the controller's cues and reported problems sound while the user has
// sounds on, nothing sounds while they are off, and turning them off silences the cue still
// sounding.
#include "ModelTestEnvironment.h"

#include "Desktop/Feedback.h"
#include "Model/AppModelKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

class AppModelSoundsTest : public ModelTestEnvironment, public testing::Test
{
protected:
    // The sound made for the cue; the cues are made once, all together.
    const FakeSounds::Record *sound(FeedbackCue cue) const
    {
        for (const auto &record : sounds.made) {
            if (record->wav == Feedback::wavData(cue))
                return record.get();
        }
        return nullptr;
    }

    int plays() const
    {
        int total = 0;
        for (const auto &record : sounds.made)
            total += record->plays;
        return total;
    }
};

// A moment of an operation, or a problem, as it reaches the model.
struct CueEvent
{
    const char *name;
    std::function<void(AppModel &, FakeOperations &)> happen;
    FeedbackCue cue;
};

void PrintTo(const CueEvent &row, std::ostream *out)
{
    *out << row.name;
}

std::function<void(AppModel &, FakeOperations &)> controllerCue(FeedbackCue cue)
{
    return [cue](AppModel &, FakeOperations &operations) { operations.handlers.feedback(cue); };
}

const CueEvent kCueEvents[] = {
    {"ListeningStarted", controllerCue(FeedbackCue::start), FeedbackCue::start},
    {"ListeningStopped", controllerCue(FeedbackCue::stop), FeedbackCue::stop},
    {"TextInserted", controllerCue(FeedbackCue::success), FeedbackCue::success},
    {"OperationFailed", controllerCue(FeedbackCue::failure), FeedbackCue::failure},
    {"ControllerRefusal",
     [](AppModel &, FakeOperations &operations) {
         operations.handlers.problem(u"finish or cancel the current operation first."_s);
     },
     FeedbackCue::failure},
    {"ReportedProblem",
     [](AppModel &model, FakeOperations &) { model.reportProblem(u"no microphone."_s); },
     FeedbackCue::failure},
};

class CueEvents : public AppModelSoundsTest, public testing::WithParamInterface<CueEvent>
{
};

TEST_P(CueEvents, PlayItsCueWhileSoundsAreOn)
{
    AppModel &ready = makeModel();
    ASSERT_TRUE(operations.handlers.feedback);
    // Prepared once the program has launched, before any cue, so that the first one starts at
    // once.
    ready.prepareSoundCues();
    ASSERT_EQ(sounds.made.size(), allFeedbackCues.size());

    GetParam().happen(ready, operations);

    ASSERT_TRUE(sound(GetParam().cue));
    EXPECT_EQ(sound(GetParam().cue)->plays, 1);
    EXPECT_TRUE(sound(GetParam().cue)->playing);
    EXPECT_EQ(plays(), 1);
    EXPECT_EQ(sounds.made.size(), allFeedbackCues.size());
}

TEST_P(CueEvents, PlayNothingWhileSoundsAreOff)
{
    localDefaults()->setValue(QString(soundsKey), false);
    AppModel &ready = makeModel();
    ASSERT_FALSE(ready.sounds());

    GetParam().happen(ready, operations);

    EXPECT_EQ(plays(), 0);
}

INSTANTIATE_TEST_SUITE_P(AppModelSounds, CueEvents, testing::ValuesIn(kCueEvents),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppModelSoundsTest, TurningSoundsOffSilencesTheCueStillSounding)
{
    AppModel &ready = makeModel();
    operations.handlers.feedback(FeedbackCue::start);
    ASSERT_TRUE(sound(FeedbackCue::start)->playing);

    ready.setSounds(false);

    EXPECT_FALSE(sound(FeedbackCue::start)->playing);
    operations.handlers.feedback(FeedbackCue::stop);
    EXPECT_EQ(sound(FeedbackCue::stop)->plays, 0);
}

// The cues are rendered off the start: none is made before the program asks, and a cue that comes
// first makes them all and still sounds.
TEST_F(AppModelSoundsTest, ACueBeforeTheyArePreparedMakesThemAndSounds)
{
    makeModel();
    ASSERT_TRUE(sounds.made.empty());

    operations.handlers.feedback(FeedbackCue::failure);

    EXPECT_EQ(sounds.made.size(), allFeedbackCues.size());
    ASSERT_TRUE(sound(FeedbackCue::failure));
    EXPECT_TRUE(sound(FeedbackCue::failure)->playing);
}

// Turning sounds off forgets the last cue: a success right after a stop would be held back as
// stepping on it, but not once the stop was silenced.
TEST_F(AppModelSoundsTest, TurningSoundsOffForgetsTheLastCue)
{
    AppModel &ready = makeModel();
    operations.handlers.feedback(FeedbackCue::stop);

    ready.setSounds(false);
    ready.setSounds(true);
    operations.handlers.feedback(FeedbackCue::success);

    EXPECT_EQ(sound(FeedbackCue::success)->plays, 1);
}

} // namespace
} // namespace talmora::test
