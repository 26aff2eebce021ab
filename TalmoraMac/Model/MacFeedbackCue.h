#pragma once

#include <array>

namespace talmora {

// The sounds an operation asks for, in the order of all cues.
enum class MacFeedbackCue
{
    start,
    stop,
    success,
    failure
};

inline constexpr std::array<MacFeedbackCue, 4> allFeedbackCues{
    MacFeedbackCue::start, MacFeedbackCue::stop, MacFeedbackCue::success, MacFeedbackCue::failure};

} // namespace talmora
