#pragma once

#include <array>

namespace talmora {

// A sound an operation asks for; the model decides whether and how it plays.
enum class MacFeedbackCue
{
    start,
    stop,
    success,
    failure
};

inline constexpr std::array allFeedbackCues{MacFeedbackCue::start, MacFeedbackCue::stop,
                                            MacFeedbackCue::success, MacFeedbackCue::failure};

} // namespace talmora
