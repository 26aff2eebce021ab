/*
 * Resolves a touch point against key frames in two independent ways. One picks a single label by
 * distance to the key's edge; the other scores the ASCII keys by distance from their centres and
 * keeps the plausible ones. Both normalise the frames first, so negative sizes are accepted.
 */
#include "Keyboard/KeyHitTesting.h"

#include "Vocabulary/TextCharacters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talmora {

namespace {

constexpr float kMaximumCost = 2.5f;

// One character that is ASCII: a single scalar below 128, or a carriage return and line feed.
bool isAsciiCharacter(const QString &label)
{
    return (label.size() == 1 && label.front().unicode() < 128) || label == u"\r\n";
}

} // namespace

double KeyHitTesting::distance(QPointF from, const QRectF &to)
{
    const QRectF rect = to.normalized();
    const double dx = std::max({rect.left() - from.x(), from.x() - rect.right(), 0.0});
    const double dy = std::max({rect.top() - from.y(), from.y() - rect.bottom(), 0.0});
    return std::hypot(dx, dy);
}

std::optional<QString> KeyHitTesting::nearestKey(QPointF to, const KeyFrames &frames,
                                                 double maxDistance)
{
    std::optional<QString> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        const double d = distance(to, it.value());
        if (d > maxDistance)
            continue;
        // QHash iterates in no fixed order, so the tie-break on the label is what makes the result
        // repeatable.
        if (!best || d < bestDistance || (d == bestDistance && it.key() < *best)) {
            best = it.key();
            bestDistance = d;
        }
    }
    return best;
}

KeyTapEvidence::KeyTapEvidence(QPointF point, const KeyFrames &frames)
{
    QHash<QString, float> recorded;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        if (!isAsciiCharacter(it.key()))
            continue;
        const QRectF rect = it.value().normalized();
        // At least 1 avoids dividing by zero for an empty frame.
        const double w = std::max(1.0, rect.width());
        const double h = std::max(1.0, rect.height());
        const QPointF offset = point - rect.center();
        // Offsets are measured in key sizes: 20 across and 25 down on a 40 by 50 key cost 0.25 +
        // 0.25 = 0.5.
        recorded.insert(it.key(), float(std::pow(offset.x() / w, 2) + std::pow(offset.y() / h, 2)));
    }
    float best = 0;
    if (!recorded.isEmpty())
        best = *std::min_element(recorded.cbegin(), recorded.cend());
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it) {
        // Costs become relative to the best key, which gets 0.
        if (it.value() - best <= kMaximumCost)
            costs.insert(it.key(), it.value() - best);
    }
}

} // namespace talmora
