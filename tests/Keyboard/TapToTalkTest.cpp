/*
 * Pins down what a tap on the talk button does in each engine phase, and when that action is on
 * offer. Both rules are plain functions of their arguments, so two tables drive the tests and no
 * engine is needed.
 */
#include "Keyboard/TapToTalk.h"

#include <gtest/gtest.h>

using namespace talmora;
using Action = TapToTalk::Action;

namespace {

struct PhaseCase
{
    EnginePhase::Value phase;
    Action action;
    bool idle;
};

// Work that is still taking in speech is stopped, and work on speech already taken in is
// cancelled. An error counts as idle, so the next tap starts afresh.
const PhaseCase kPhaseCases[] = {
    {EnginePhase::idle, Action::start, true},
    {EnginePhase::starting, Action::stop, false},
    {EnginePhase::recording, Action::stop, false},
    {EnginePhase::transcribing, Action::cancel, false},
    {EnginePhase::transforming, Action::cancel, false},
    {EnginePhase::error, Action::start, true},
};

class TapToTalkPhases : public testing::TestWithParam<PhaseCase>
{
};

TEST_P(TapToTalkPhases, TapDependsOnThePhaseAlone)
{
    EXPECT_EQ(TapToTalk::action(GetParam().phase), GetParam().action);
    EXPECT_EQ(TapToTalk::isIdle(GetParam().phase), GetParam().idle);
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, TapToTalkPhases, testing::ValuesIn(kPhaseCases),
                         [](const auto &info) {
                             // The phase's raw text becomes the test name, so it has to be unique
                             // and made of characters that GoogleTest accepts.
                             return EnginePhase(info.param.phase).toRaw().toStdString();
                         });

TEST(TapToTalk, EveryPhaseIsCovered)
{
    // A new phase without a row in the table makes the counts differ and fails here.
    EXPECT_EQ(EnginePhase::allCases().size(), std::size(kPhaseCases));
}

struct AvailabilityCase
{
    const char *name;
    std::optional<Action> action;
    bool startAllowed;
    bool cancelBlocked;
    bool expected;
};

// Each action looks at its own flag only: start ignores cancelBlocked, cancel ignores
// startAllowed, and stop ignores both.
const AvailabilityCase kAvailabilityCases[] = {
    {"startAllowed", Action::start, true, true, true},
    {"startNotAllowed", Action::start, false, false, false},
    {"stopWhateverTheFlags", Action::stop, false, true, true},
    {"cancelFree", Action::cancel, false, false, true},
    {"cancelBlocked", Action::cancel, true, true, false},
    {"noAction", std::nullopt, true, false, false},
};

class TapToTalkAvailability : public testing::TestWithParam<AvailabilityCase>
{
};

TEST_P(TapToTalkAvailability, Offered)
{
    const AvailabilityCase &c = GetParam();
    EXPECT_EQ(TapToTalk::isAvailable(c.action, c.startAllowed, c.cancelBlocked), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TapToTalkAvailability, testing::ValuesIn(kAvailabilityCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
