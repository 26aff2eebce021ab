#pragma once

#include <array>

namespace talmora {

// A sound an operation asks for; the model decides whether and how it plays.
enum class FeedbackCue
{
    start,
    stop,
    success,
    failure
};

inline constexpr std::array allFeedbackCues{FeedbackCue::start, FeedbackCue::stop,
                                            FeedbackCue::success, FeedbackCue::failure};

} // namespace talmora
