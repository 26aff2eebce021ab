/*
 * Maps the engine phase to what a tap does and decides whether that tap is allowed; the functions
 * keep no state, so each answer rests on the arguments alone.
 */
#include "Keyboard/TapToTalk.h"

namespace talmora::TapToTalk {

Action action(EnginePhase phase)
{
    switch (phase) {
    case EnginePhase::idle:
    case EnginePhase::error:
        return Action::start;
    case EnginePhase::starting:
    case EnginePhase::recording:
        return Action::stop;
    case EnginePhase::transcribing:
    case EnginePhase::transforming:
        return Action::cancel;
    }
    // Reached for a phase the switch does not list, which then behaves like idle.
    return Action::start;
}

bool isIdle(EnginePhase phase)
{
    return phase == EnginePhase::idle || phase == EnginePhase::error;
}

bool isAvailable(std::optional<Action> action, bool startAllowed, bool cancelBlocked)
{
    if (!action)
        return false;
    switch (*action) {
    case Action::start:
        return startAllowed;
    case Action::stop:
        return true;
    case Action::cancel:
        return !cancelBlocked;
    }
    return false;
}

} // namespace talmora::TapToTalk
