/*
 * Recognises holds, taps and double presses of one key as a small state machine. handle feeds key
 * edges to transition and fire feeds expired deadlines to tick; both read the clock and the two
 * permission callbacks, change m_state, deliver the resulting intents and arm the timer for the
 * new phase. A press waits 0.1 s to become a hold, and a shorter tap waits 0.3 s for a second
 * press.
 */
#include "Desktop/DictationGesture.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace talmora {

namespace {

using Kind = DictationGesture::State::Phase::Kind;
using Phase = DictationGesture::State::Phase;
using Intent = DictationGesture::Intent;

class SystemTask final : public DictationGesture::Clock::Task
{
public:
    SystemTask(double delay, std::function<void()> wake)
    {
        // Rounded up, so the wake-up does not come before the deadline: 0.0984 s becomes 99 ms,
        // not 98.
        const auto interval = std::chrono::milliseconds(std::lround(std::ceil(delay * 1000.0)));
        // A 2 ms tolerance is finer than a coarse timer's 5 %, so ask for a precise one. The
        // context object cancels the wake-up when the task goes, even from inside the wake-up.
        QTimer::singleShot(interval, Qt::PreciseTimer, &m_context, std::move(wake));
    }

private:
    QObject m_context;
};

class SystemClock final : public DictationGesture::Clock
{
public:
    double uptime() const override
    {
        // The monotonic clock does not jump when the wall clock is set, which would stretch or cut
        // short a deadline.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    std::unique_ptr<Task> start(double delay, std::function<void()> wake) override
    {
        return std::make_unique<SystemTask>(delay, std::move(wake));
    }
};

// The press that starts a gesture, shared by a press from idle and a late second press.
Phase pressPhase(bool canBeginHold, bool canToggle, double now)
{
    // Either permission is enough to start timing. With neither, ignoredPress swallows the key
    // until its release.
    if (canBeginHold || canToggle)
        return Phase::firstPress(now + DictationGesture::holdThreshold, canBeginHold);
    return Phase::of(Kind::ignoredPress);
}

std::vector<Intent> hintWhen(bool canBeginHold, bool canToggle)
{
    if (canBeginHold || canToggle)
        return {Intent::showHint};
    return {};
}

std::vector<Intent> firstPressEvent(bool isDown, bool canBeginHold, bool canToggle, double now,
                                    Phase &phase)
{
    // A press at 10.00 has its deadline at 10.10; a release at 10.06 opens the second-press window
    // until 10.36. Repeated down events change nothing.
    if (now < phase.deadline) {
        if (!isDown)
            phase = canToggle
                        ? Phase::awaitingSecondPress(now + DictationGesture::secondPressWindow)
                        : Phase::of(Kind::idle);
        return {};
    }
    // The deadline passed but this key event came before the timer's tick, so the hold is settled
    // here. A release then yields beginHold and endHold together, keeping the pair complete. The
    // hold must be allowed both at the press and now.
    if (phase.mayBeginHold && canBeginHold) {
        phase = Phase::of(isDown ? Kind::holding : Kind::idle);
        if (isDown)
            return {Intent::beginHold};
        return {Intent::beginHold, Intent::endHold};
    }
    phase = Phase::of(isDown ? Kind::heldWithoutStart : Kind::idle);
    return {};
}

std::vector<Intent> awaitingEvent(bool isDown, bool canBeginHold, bool canToggle, double now,
                                  Phase &phase)
{
    if (now < phase.deadline) {
        if (!isDown)
            return {};
        phase = Phase::of(canToggle ? Kind::secondPress : Kind::ignoredPress);
        if (canToggle)
            return {Intent::toggleHandsFree};
        return {};
    }
    // Too late for a double press: the earlier tap gets its hint and this press starts a new
    // gesture.
    phase = isDown ? pressPhase(canBeginHold, canToggle, now) : Phase::of(Kind::idle);
    return hintWhen(canBeginHold, canToggle);
}

} // namespace

std::shared_ptr<DictationGesture::Clock> DictationGesture::Clock::system()
{
    return std::make_shared<SystemClock>();
}

DictationGesture::DictationGesture(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

DictationGesture::~DictationGesture() = default;

void DictationGesture::handle(bool isDown)
{
    const double now = m_clock->uptime();
    const bool mayHold = canBeginHold();
    const bool mayToggle = canToggle();
    // The new phase is stored before onIntent runs, and the timer is armed last. A callback that
    // calls reset therefore leaves no timer behind.
    deliver(transition(isDown, mayHold, mayToggle, now, m_state));
    scheduleTimer();
}

void DictationGesture::reset()
{
    // Delivers no endHold, even from holding; the release that follows finds idle and does
    // nothing.
    m_timer.reset();
    ++m_timerGeneration;
    m_state.phase = Phase::of(Kind::idle);
}

std::vector<Intent> DictationGesture::transition(bool isDown, bool canBeginHold, bool canToggle,
                                                 double now, State &state)
{
    Phase &phase = state.phase;
    switch (phase.kind) {
    case Kind::idle:
        if (isDown)
            phase = pressPhase(canBeginHold, canToggle, now);
        return {};
    case Kind::firstPress:
        return firstPressEvent(isDown, canBeginHold, canToggle, now, phase);
    case Kind::awaitingSecondPress:
        return awaitingEvent(isDown, canBeginHold, canToggle, now, phase);
    case Kind::holding:
        if (isDown)
            return {};
        phase = Phase::of(Kind::idle);
        return {Intent::endHold};
    case Kind::heldWithoutStart:
    case Kind::secondPress:
    case Kind::ignoredPress:
        if (!isDown)
            phase = Phase::of(Kind::idle);
        return {};
    }
    return {};
}

std::vector<Intent> DictationGesture::tick(bool canBeginHold, bool canToggle, double now,
                                           State &state)
{
    Phase &phase = state.phase;
    // An early wake-up changes nothing, and fire then arms the timer for the remainder.
    if (!phase.hasDeadline() || now < phase.deadline)
        return {};
    if (phase.kind == Kind::awaitingSecondPress) {
        phase = Phase::of(Kind::idle);
        return hintWhen(canBeginHold, canToggle);
    }
    if (phase.mayBeginHold && canBeginHold) {
        phase = Phase::of(Kind::holding);
        return {Intent::beginHold};
    }
    // The key is still down, so this phase waits for its release instead of going to idle.
    phase = Phase::of(Kind::heldWithoutStart);
    return {};
}

void DictationGesture::scheduleTimer()
{
    m_timer.reset();
    const unsigned generation = ++m_timerGeneration;
    if (!m_state.phase.hasDeadline())
        return;
    // A deadline that has already passed gives a delay of zero, not a negative one.
    const double delay = std::max(m_state.phase.deadline - m_clock->uptime(), 0.0);
    m_timer = m_clock->start(delay, [this, generation] { fire(generation); });
}

void DictationGesture::fire(unsigned generation)
{
    // A superseded task may already have woken: only the current generation acts.
    if (generation != m_timerGeneration)
        return;
    const double now = m_clock->uptime();
    const bool mayHold = canBeginHold();
    const bool mayToggle = canToggle();
    deliver(tick(mayHold, mayToggle, now, m_state));
    scheduleTimer();
}

void DictationGesture::deliver(const std::vector<Intent> &intents)
{
    if (!onIntent)
        return;
    for (const Intent intent : intents)
        onIntent(intent);
}

} // namespace talmora
