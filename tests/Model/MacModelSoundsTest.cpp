// The model's sound cues: the controller's cues and reported problems sound while the user has
// sounds on, nothing sounds while they are off, and turning them off silences the cue still
// sounding.
#include "ModelTestEnvironment.h"

#include "Desktop/MacFeedback.h"
#include "Model/MacModelKeys.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

class MacModelSoundsTest : public ModelTestEnvironment, public testing::Test
{
protected:
    // The sound made for the cue; the cues are made once, all together.
    const FakeSounds::Record *sound(MacFeedbackCue cue) const
    {
        for (const auto &record : sounds.made) {
            if (record->wav == MacFeedback::wavData(cue))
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
    std::function<void(MacModel &, FakeOperations &)> happen;
    MacFeedbackCue cue;
};

void PrintTo(const CueEvent &row, std::ostream *out)
{
    *out << row.name;
}

std::function<void(MacModel &, FakeOperations &)> controllerCue(MacFeedbackCue cue)
{
    return [cue](MacModel &, FakeOperations &operations) { operations.handlers.feedback(cue); };
}

const CueEvent kCueEvents[] = {
    {"ListeningStarted", controllerCue(MacFeedbackCue::start), MacFeedbackCue::start},
    {"ListeningStopped", controllerCue(MacFeedbackCue::stop), MacFeedbackCue::stop},
    {"TextInserted", controllerCue(MacFeedbackCue::success), MacFeedbackCue::success},
    {"OperationFailed", controllerCue(MacFeedbackCue::failure), MacFeedbackCue::failure},
    {"ControllerRefusal",
     [](MacModel &, FakeOperations &operations) {
         operations.handlers.problem(u"finish or cancel the current operation first."_s);
     },
     MacFeedbackCue::failure},
    {"ReportedProblem",
     [](MacModel &model, FakeOperations &) { model.reportProblem(u"no microphone."_s); },
     MacFeedbackCue::failure},
};

class CueEvents : public MacModelSoundsTest, public testing::WithParamInterface<CueEvent>
{
};

TEST_P(CueEvents, PlayItsCueWhileSoundsAreOn)
{
    MacModel &ready = makeModel();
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
    MacModel &ready = makeModel();
    ASSERT_FALSE(ready.sounds());

    GetParam().happen(ready, operations);

    EXPECT_EQ(plays(), 0);
}

INSTANTIATE_TEST_SUITE_P(MacModelSounds, CueEvents, testing::ValuesIn(kCueEvents),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MacModelSoundsTest, TurningSoundsOffSilencesTheCueStillSounding)
{
    MacModel &ready = makeModel();
    operations.handlers.feedback(MacFeedbackCue::start);
    ASSERT_TRUE(sound(MacFeedbackCue::start)->playing);

    ready.setSounds(false);

    EXPECT_FALSE(sound(MacFeedbackCue::start)->playing);
    operations.handlers.feedback(MacFeedbackCue::stop);
    EXPECT_EQ(sound(MacFeedbackCue::stop)->plays, 0);
}

// The cues are rendered off the start: none is made before the program asks, and a cue that comes
// first makes them all and still sounds.
TEST_F(MacModelSoundsTest, ACueBeforeTheyArePreparedMakesThemAndSounds)
{
    makeModel();
    ASSERT_TRUE(sounds.made.empty());

    operations.handlers.feedback(MacFeedbackCue::failure);

    EXPECT_EQ(sounds.made.size(), allFeedbackCues.size());
    ASSERT_TRUE(sound(MacFeedbackCue::failure));
    EXPECT_TRUE(sound(MacFeedbackCue::failure)->playing);
}

// Turning sounds off forgets the last cue: a success right after a stop would be held back as
// stepping on it, but not once the stop was silenced.
TEST_F(MacModelSoundsTest, TurningSoundsOffForgetsTheLastCue)
{
    MacModel &ready = makeModel();
    operations.handlers.feedback(MacFeedbackCue::stop);

    ready.setSounds(false);
    ready.setSounds(true);
    operations.handlers.feedback(MacFeedbackCue::success);

    EXPECT_EQ(sound(MacFeedbackCue::success)->plays, 1);
}

} // namespace
} // namespace talmora::test
