#pragma once

#include "Shared/EngineState.h"

#include <optional>

namespace talmora {

// What one tap on the keyboard's talk key does, from the shared engine phase alone.
namespace TapToTalk {

enum class Action
{
    start,
    stop,
    cancel,
};

Action action(EnginePhase phase);
bool isIdle(EnginePhase phase);
bool isAvailable(std::optional<Action> action, bool startAllowed, bool cancelBlocked);

} // namespace TapToTalk

} // namespace talmora
