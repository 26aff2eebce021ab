#include "Brand/StageMotion.h"

#include <cmath>
#include <numbers>

namespace talmora {

namespace {

constexpr double response = 0.42;
constexpr double dampingFraction = 0.78;

// The spring through the whole duration, as an easing curve's progress.
qreal springProgress(qreal progress)
{
    if (progress >= 1)
        return 1;
    return StageMotion::spring(progress *
                               std::chrono::duration<double>(StageMotion::springDuration).count());
}

} // namespace

double StageMotion::spring(double seconds)
{
    // Unit mass: stiffness (2π / response)², damping 4π × fraction / response.
    const double natural = 2 * std::numbers::pi / response;
    const double decay = dampingFraction * natural;
    const double damped = natural * std::sqrt(1 - dampingFraction * dampingFraction);
    return 1 - std::exp(-decay * seconds) *
                   (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

StageMotion StageMotion::forReducedMotion(bool reduced)
{
    if (reduced)
        return {easeOutDuration, QEasingCurve(QEasingCurve::OutQuad)};
    QEasingCurve curve;
    curve.setCustomType(&springProgress);
    return {springDuration, curve};
}

} // namespace talmora
