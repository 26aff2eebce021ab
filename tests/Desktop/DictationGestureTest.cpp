#include "Desktop/DictationGesture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace talmora {
namespace {

using Intent = DictationGesture::Intent;
using Kind = DictationGesture::State::Phase::Kind;
using Phase = DictationGesture::State::Phase;

// Time stands still until the test moves it; due wake-ups run in deadline order.
class ManualClock final : public DictationGesture::Clock
{
public:
    double now = 1000;

    double uptime() const override { return now; }

    std::unique_ptr<Task> start(double delay, std::function<void()> wake) override
    {
        auto alive = std::make_shared<bool>(true);
        m_pending.push_back({now + delay, std::move(wake), alive});
        return std::make_unique<Handle>(alive);
    }

    void advanceTo(double time)
    {
        for (;;) {
            std::erase_if(m_pending, [](const Pending &pending) { return !*pending.alive; });
            const auto due = std::ranges::min_element(m_pending, {}, &Pending::at);
            if (due == m_pending.end() || due->at > time)
                break;
            const Pending pending = *due;
            m_pending.erase(due);
            now = pending.at;
            pending.wake();
        }
        now = time;
    }

    int pendingCount()
    {
        return int(std::ranges::count_if(m_pending, [](const Pending &p) { return *p.alive; }));
    }

private:
    struct Pending
    {
        double at;
        std::function<void()> wake;
        std::shared_ptr<bool> alive;
    };
    class Handle final : public Task
    {
    public:
        explicit Handle(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
        ~Handle() override { *m_alive = false; }

    private:
        std::shared_ptr<bool> m_alive;
    };

    std::vector<Pending> m_pending;
};

struct Delivered
{
    Intent intent;
    double at;
};

class GestureFixture
{
public:
    GestureFixture() : clock(std::make_shared<ManualClock>()), gesture(clock)
    {
        gesture.onIntent = [this](Intent intent) {
            delivered.push_back({intent, clock->now - start});
        };
        gesture.canBeginHold = [this] { return mayHold; };
        gesture.canToggle = [this] { return mayToggle; };
    }

    // Moves to `at` seconds after the start (running due deadlines), then presses or releases.
    void key(double at, bool isDown)
    {
        clock->advanceTo(start + at);
        gesture.handle(isDown);
    }
    void wait(double at) { clock->advanceTo(start + at); }

    std::shared_ptr<ManualClock> clock;
    DictationGesture gesture;
    const double start = 1000;
    bool mayHold = true;
    bool mayToggle = true;
    std::vector<Delivered> delivered;
};

struct Step
{
    double at;
    enum What
    {
        down,
        up,
        wait
    } what;
};

struct GestureCase
{
    const char *name;
    bool canBeginHold;
    bool canToggle;
    std::vector<Step> steps;
    std::vector<Delivered> expected;
    Kind finalPhase;
};

const GestureCase kGestureCases[] = {
    {"ShortTapGivesTheHintAfterTheSecondPressWindow",
     true,
     true,
     {{0, Step::down}, {0.05, Step::up}, {1, Step::wait}},
     {{Intent::showHint, 0.35}},
     Kind::idle},
    {"PressReleasePressTogglesHandsFree",
     true,
     true,
     {{0, Step::down}, {0.05, Step::up}, {0.2, Step::down}, {0.3, Step::up}, {1, Step::wait}},
     {{Intent::toggleHandsFree, 0.2}},
     Kind::idle},
    {"LongPressHoldsAtTheThresholdAndItsReleaseEnds",
     true,
     true,
     {{0, Step::down}, {0.5, Step::up}, {1, Step::wait}},
     {{Intent::beginHold, 0.1}, {Intent::endHold, 0.5}},
     Kind::idle},
    {"KeyRepeatWhileHoldingDeliversNothing",
     true,
     true,
     {{0, Step::down}, {0.2, Step::down}, {0.3, Step::down}, {0.6, Step::up}},
     {{Intent::beginHold, 0.1}, {Intent::endHold, 0.6}},
     Kind::idle},
    {"HoldNotAllowedDeliversNothingAtTheDeadlineOrRelease",
     false,
     true,
     {{0, Step::down}, {0.5, Step::up}, {1, Step::wait}},
     {},
     Kind::idle},
    {"TapWithoutToggleEndsWithoutAHint",
     true,
     false,
     {{0, Step::down}, {0.05, Step::up}, {1, Step::wait}},
     {},
     Kind::idle},
    {"BothGatesClosedIgnoreThePress",
     false,
     false,
     {{0, Step::down}, {0.5, Step::up}, {0.6, Step::down}, {0.7, Step::up}, {1, Step::wait}},
     {},
     Kind::idle},
    {"SecondPressAfterTheWindowStartsOverAfterTheHint",
     true,
     true,
     {{0, Step::down}, {0.05, Step::up}, {0.5, Step::down}, {0.55, Step::up}, {1, Step::wait}},
     {{Intent::showHint, 0.35}, {Intent::showHint, 0.85}},
     Kind::idle},
    {"HeldPressStaysHoldingUntilReleased",
     true,
     true,
     {{0, Step::down}, {2, Step::wait}},
     {{Intent::beginHold, 0.1}},
     Kind::holding},
};

class GestureTable : public ::testing::TestWithParam<GestureCase>
{
};

TEST_P(GestureTable, DeliversTheIntentsAtTheirTimes)
{
    const GestureCase &row = GetParam();
    GestureFixture fixture;
    fixture.mayHold = row.canBeginHold;
    fixture.mayToggle = row.canToggle;
    for (const Step &step : row.steps) {
        if (step.what == Step::wait)
            fixture.wait(step.at);
        else
            fixture.key(step.at, step.what == Step::down);
    }
    ASSERT_EQ(fixture.delivered.size(), row.expected.size());
    for (size_t i = 0; i < row.expected.size(); ++i) {
        EXPECT_EQ(fixture.delivered[i].intent, row.expected[i].intent) << "intent " << i;
        EXPECT_NEAR(fixture.delivered[i].at, row.expected[i].at, 1e-9) << "intent " << i;
    }
    EXPECT_EQ(fixture.gesture.state().phase.kind, row.finalPhase);
    // Only phases with a deadline keep a wake-up pending.
    EXPECT_EQ(fixture.clock->pendingCount(), fixture.gesture.state().phase.hasDeadline() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(DictationGesture, GestureTable, ::testing::ValuesIn(kGestureCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DictationGesture, HoldAllowedAtThePressButNotAtTheDeadlineHeldWithoutStart)
{
    GestureFixture fixture;
    fixture.key(0, true);
    fixture.mayHold = false;
    fixture.wait(0.2);
    EXPECT_EQ(fixture.gesture.state().phase.kind, Kind::heldWithoutStart);
    fixture.key(0.4, false);
    EXPECT_TRUE(fixture.delivered.empty());
    EXPECT_EQ(fixture.gesture.state().phase.kind, Kind::idle);
}

TEST(DictationGesture, ReleaseAfterTheDeadlineBeforeItsTaskRanBeginsAndEndsTheHold)
{
    DictationGesture::State state{Phase::firstPress(10.1, true)};
    EXPECT_EQ(DictationGesture::transition(false, true, true, 10.2, state),
              (std::vector{Intent::beginHold, Intent::endHold}));
    EXPECT_EQ(state.phase.kind, Kind::idle);

    state = {Phase::awaitingSecondPress(10.3)};
    EXPECT_EQ(DictationGesture::transition(true, true, false, 10.4, state),
              std::vector{Intent::showHint});
    EXPECT_EQ(state.phase, Phase::firstPress(10.5, true));
}

TEST(DictationGesture, ResetDuringAHoldDropsItWithoutEndHold)
{
    GestureFixture fixture;
    fixture.key(0, true);
    fixture.wait(0.2);
    const unsigned generation = fixture.gesture.timerGeneration();
    fixture.gesture.reset();
    EXPECT_GT(fixture.gesture.timerGeneration(), generation);
    fixture.key(0.3, false);
    ASSERT_EQ(fixture.delivered.size(), 1u);
    EXPECT_EQ(fixture.delivered[0].intent, Intent::beginHold);
    EXPECT_EQ(fixture.gesture.state().phase.kind, Kind::idle);
}

TEST(DictationGesture, ResetCancelsThePendingHint)
{
    GestureFixture fixture;
    fixture.key(0, true);
    fixture.key(0.05, false);
    fixture.gesture.reset();
    fixture.wait(1);
    EXPECT_TRUE(fixture.delivered.empty());
    EXPECT_EQ(fixture.clock->pendingCount(), 0);
}

TEST(DictationGesture, GatesAreAskedAtEveryEventInOrder)
{
    GestureFixture fixture;
    std::vector<char> asked;
    fixture.gesture.canBeginHold = [&] {
        asked.push_back('B');
        return true;
    };
    fixture.gesture.canToggle = [&] {
        asked.push_back('T');
        return true;
    };
    fixture.key(0, true);
    fixture.key(0.5, false);
    // Press, the deadline task, and the release each ask both gates.
    EXPECT_EQ(asked, (std::vector{'B', 'T', 'B', 'T', 'B', 'T'}));
}

} // namespace
} // namespace talmora
