#pragma once

#include <QEasingCurve>

#include <chrono>

namespace talmora {

// How the always-dark panels' stage and size changes move (the pill's phases, the quick
// panel's stages): under reduced motion an ease-out of 0.12 s, otherwise a spring with a
// response of 0.42 s and a damping fraction of 0.78, run until it has settled.
struct StageMotion
{
    std::chrono::milliseconds duration;
    QEasingCurve curve;

    static StageMotion forReducedMotion(bool reduced);

    // The spring's way from 0 to 1 after the given seconds; it overshoots 1 by about 2 %.
    static double spring(double seconds);

    static constexpr std::chrono::milliseconds easeOutDuration{120};
    // The spring is within 0.1 % of its end after this.
    static constexpr std::chrono::milliseconds springDuration{600};
};

} // namespace talmora
