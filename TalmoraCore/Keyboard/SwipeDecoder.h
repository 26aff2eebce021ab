#pragma once

#include "Keyboard/SwipeLexicon.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <optional>
#include <set>
#include <utility>

namespace talmora {

struct SwipeCandidate
{
    QString word;
    // Lower is better; may be negative.
    double score = 0;

    friend bool operator==(const SwipeCandidate &, const SwipeCandidate &) = default;
};

// Turns the path one finger drew over the letter keys into ranked words. Stateless.
namespace SwipeDecoder {

using Path = QList<QPointF>;
// Lower-case letter to the centre of its key.
using KeyCenters = QMap<QString, QPointF>;

inline constexpr double referenceLength = 24.0;

KeyCenters keyCenters(double originX, double originY, double keyWidth, double keyHeight,
                      double horizontalGap, double verticalGap);
bool isSwipe(const Path &path, bool allowed, bool blocked);
double pathLength(const Path &path);
std::optional<std::pair<QString, QPointF>> nearestKeyAndCenter(QPointF point,
                                                               const KeyCenters &centers);
std::optional<QString> nearestKey(QPointF point, const KeyCenters &centers);
double keyPitch(const KeyCenters &centers);
std::set<QString> keys(const QString &near, const KeyCenters &centers, double radius);
Path keyPoints(QStringView text, const KeyCenters &centers);
Path interpolate(QPointF from, QPointF to, int steps);
Path resample(const Path &path, int count);
Path templatePath(QStringView word, const KeyCenters &centers, int steps);
QList<SwipeCandidate> decode(const Path &path, const KeyCenters &centers,
                             const SwipeLexicon &lexicon, double minimumLength);

} // namespace SwipeDecoder

} // namespace talmora
