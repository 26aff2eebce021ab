#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace talmora {

// Turns the presses and releases of the dictation key into intents: hold to talk, double-press
// for hands-free, or a hint after a lone tap. It owns only the timing; the application decides
// what an intent does and whether a hold or a toggle may start. Main thread only.
class DictationGesture final
{
public:
    enum class Intent
    {
        beginHold,
        endHold,
        toggleHandsFree,
        showHint
    };

    struct State
    {
        struct Phase
        {
            enum class Kind
            {
                firstPress,
                awaitingSecondPress,
                idle,
                holding,
                heldWithoutStart,
                secondPress,
                ignoredPress,
            };
            Kind kind = Kind::idle;
            // Seconds of system uptime; meaningful for firstPress and awaitingSecondPress.
            double deadline = 0;
            // firstPress only: whether a hold was allowed when the key went down.
            bool mayBeginHold = false;

            static Phase firstPress(double deadline, bool mayBeginHold)
            {
                return {Kind::firstPress, deadline, mayBeginHold};
            }
            static Phase awaitingSecondPress(double deadline)
            {
                return {Kind::awaitingSecondPress, deadline, false};
            }
            static Phase of(Kind kind) { return {kind, 0, false}; }
            bool hasDeadline() const
            {
                return kind == Kind::firstPress || kind == Kind::awaitingSecondPress;
            }

            friend bool operator==(const Phase &, const Phase &) = default;
        };
        Phase phase;

        friend bool operator==(const State &, const State &) = default;
    };

    // Where the gesture reads the time and sleeps until a deadline; tests drive it by hand.
    class Clock
    {
    public:
        // A pending wake-up; destroying it cancels the wake-up.
        class Task
        {
        public:
            virtual ~Task() = default;
        };

        virtual ~Clock() = default;
        // Seconds of system uptime.
        virtual double uptime() const = 0;
        // Calls `wake` on the main thread once `delay` seconds have passed.
        virtual std::unique_ptr<Task> start(double delay, std::function<void()> wake) = 0;

        // The monotonic clock with a precise single-shot timer.
        static std::shared_ptr<Clock> system();
    };

    static constexpr double holdThreshold = 0.1;
    static constexpr double secondPressWindow = 0.3;
    static constexpr double timerTolerance = 0.002;

    explicit DictationGesture(std::shared_ptr<Clock> clock = Clock::system());
    ~DictationGesture();
    DictationGesture(const DictationGesture &) = delete;
    DictationGesture &operator=(const DictationGesture &) = delete;

    std::function<void(Intent)> onIntent;
    std::function<bool()> canBeginHold = [] { return true; };
    std::function<bool()> canToggle = [] { return true; };

    const State &state() const { return m_state; }
    unsigned timerGeneration() const { return m_timerGeneration; }

    void handle(bool isDown);
    void reset();

    static std::vector<Intent> transition(bool isDown, bool canBeginHold, bool canToggle,
                                          double now, State &state);
    static std::vector<Intent> tick(bool canBeginHold, bool canToggle, double now, State &state);

private:
    void scheduleTimer();
    void fire(unsigned generation);
    void deliver(const std::vector<Intent> &intents);

    std::shared_ptr<Clock> m_clock;
    State m_state;
    std::unique_ptr<Clock::Task> m_timer;
    unsigned m_timerGeneration = 0;
};

} // namespace talmora
