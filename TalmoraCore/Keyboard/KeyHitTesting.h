#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace talmora {

// Key label to its frame, in the keyboard view's coordinates.
using KeyFrames = QHash<QString, QRectF>;

// Which key a touch belongs to when it falls in a gap or just outside the keys.
namespace KeyHitTesting {

// Distance from the point to the (normalised) rectangle; 0 inside or on the border.
double distance(QPointF from, const QRectF &to);
// The nearest key within maxDistance (inclusive); equal distances go to the first label in
// code-point order.
std::optional<QString> nearestKey(QPointF to, const KeyFrames &frames, double maxDistance);

} // namespace KeyHitTesting

// How well one tap fits each nearby character key: 0 for the best, larger is worse, at most 2.5.
struct KeyTapEvidence
{
    KeyTapEvidence() = default;
    KeyTapEvidence(QPointF point, const KeyFrames &frames);

    QHash<QString, float> costs;

    friend bool operator==(const KeyTapEvidence &, const KeyTapEvidence &) = default;
};

} // namespace talmora
