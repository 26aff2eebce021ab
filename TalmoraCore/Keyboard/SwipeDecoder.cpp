/*
 * Ranks the words a finger path over the keys could mean by comparing its shape with the line
 * through each word's key centres. decode drives the work: the keys nearest the two ends, widened
 * to their neighbours, select words from the lexicon, then both lines are resampled to the same
 * number of points and their mean gap is adjusted for end keys and word frequency. The path, the
 * key centres and the length limits have to share one unit of measure, because distances between
 * them are compared directly.
 */
#include "Keyboard/SwipeDecoder.h"

#include "Vocabulary/TextCharacters.h"

#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>

namespace talmora::SwipeDecoder {

namespace {

constexpr double kSwipeLengthThreshold = 60;
constexpr int kSampleCount = 24;
// A multiple of the key pitch, like the two factors below, so that these amounts grow with the
// keyboard. At a pitch of 36 the radius is 55.8, which takes in the next key of the row at 36 but
// not the one after it at 72.
constexpr double kNeighbourhoodFactor = 1.55;
constexpr double kEndKeyPenaltyFactor = 0.12;
constexpr double kFrequencyWeightFactor = 0.35;
constexpr double kFrequencyNormaliser = 17.216707972959764;
constexpr double kMinimumKeyPitch = 0.5;
constexpr double kDefaultKeyPitch = 1;
constexpr double kMinimumLength = 1e-4;

const char *const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};

double distance(QPointF a, QPointF b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return std::sqrt(dx * dx + dy * dy);
}

// Pairs points by index, so both paths need the same number of points and at least one. decode
// meets this by resampling both to kSampleCount.
double meanDistance(const Path &a, const Path &b)
{
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += distance(a[i], b[i]);
    return sum / double(a.size());
}

// The centres of the ASCII keys, indexed by character, so that scoring thousands of candidates
// needs no string lookups.
using AsciiCenters = std::array<std::optional<QPointF>, 128>;

AsciiCenters asciiCenters(const KeyCenters &centers)
{
    AsciiCenters table;
    for (auto it = centers.cbegin(); it != centers.cend(); ++it) {
        if (it.key().size() == 1 && it.key().front().unicode() < 128)
            table[it.key().front().unicode()] = it.value();
    }
    return table;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

// Key points of an ASCII text, where every code unit is a whole character.
Path asciiKeyPoints(QStringView text, const AsciiCenters &centers)
{
    Path points;
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Compares letters rather than centres, as keyPoints does, so "hello" yields the points of
        // h, e, l and o. A doubled letter adds no movement to the line.
        if (i > 0 && text[i] == text[i - 1])
            continue;
        if (const std::optional<QPointF> &center = centers[text[i].unicode()])
            points.append(*center);
    }
    return points;
}

} // namespace

// Centres each row under the ten keys of the top one. With keys 30 wide and gaps of 6 the top row
// spans 354 and the nine-key row 318, so the second row starts 18 further right and the seven-key
// row, at 246, starts 54 further right.
KeyCenters keyCenters(double originX, double originY, double keyWidth, double keyHeight,
                      double horizontalGap, double verticalGap)
{
    const double rowWidth = 10 * keyWidth + 9 * horizontalGap;
    const double horizontalPitch = keyWidth + horizontalGap;
    const double verticalPitch = keyHeight + verticalGap;
    KeyCenters centers;
    for (int row = 0; row < 3; ++row) {
        const QLatin1StringView keys(kRows[row]);
        const qsizetype n = keys.size();
        const double start = originX + (rowWidth - (n * keyWidth + (n - 1) * horizontalGap)) * 0.5;
        for (qsizetype i = 0; i < n; ++i) {
            centers.insert(QString(keys[i]),
                           QPointF(start + i * horizontalPitch + keyWidth * 0.5,
                                   originY + row * verticalPitch + keyHeight * 0.5));
        }
    }
    return centers;
}

bool isSwipe(const Path &path, bool allowed, bool blocked)
{
    if (!allowed || blocked || path.size() < 2)
        return false;
    // The travelled length counts, not the gap between the ends, so a loop back to its starting
    // key still qualifies. The threshold itself is included.
    return pathLength(path) >= kSwipeLengthThreshold;
}

double pathLength(const Path &path)
{
    double length = 0;
    for (qsizetype i = 1; i < path.size(); ++i)
        length += distance(path[i - 1], path[i]);
    return length;
}

std::optional<std::pair<QString, QPointF>> nearestKeyAndCenter(QPointF point,
                                                               const KeyCenters &centers)
{
    std::optional<std::pair<QString, QPointF>> best;
    double bestDistance = 0;
    for (auto it = centers.cbegin(); it != centers.cend(); ++it) {
        const double d = distance(point, it.value());
        // The strict comparison leaves a tie with the key that sorts first in the map, so equal
        // distances give a repeatable answer. Without any centres the result stays absent.
        if (!best || d < bestDistance) {
            best = {it.key(), it.value()};
            bestDistance = d;
        }
    }
    return best;
}

std::optional<QString> nearestKey(QPointF point, const KeyCenters &centers)
{
    if (const auto nearest = nearestKeyAndCenter(point, centers))
        return nearest->first;
    return std::nullopt;
}

double keyPitch(const KeyCenters &centers)
{
    const auto q = centers.constFind(QStringLiteral("q"));
    const auto w = centers.constFind(QStringLiteral("w"));
    if (q == centers.cend() || w == centers.cend())
        return kDefaultKeyPitch;
    // The floor keeps the pitch above zero even if q and w share a centre; a zero pitch would
    // cancel the end key penalty and the frequency weight in decode.
    return std::max(kMinimumKeyPitch, distance(*q, *w));
}

std::set<QString> keys(const QString &near, const KeyCenters &centers, double radius)
{
    const auto center = centers.constFind(near);
    if (center == centers.cend())
        return {};
    // The key itself belongs to the result whatever the radius is.
    std::set<QString> result{near};
    for (auto it = centers.cbegin(); it != centers.cend(); ++it) {
        if (distance(*center, it.value()) <= radius)
            result.insert(it.key());
    }
    return result;
}

Path keyPoints(QStringView text, const KeyCenters &centers)
{
    Path points;
    QStringView previous;
    for (const QStringView character : talmora::characters::split(text)) {
        const bool repeated = character == previous;
        previous = character;
        if (repeated)
            continue;
        const auto center = centers.constFind(character.toString());
        if (center != centers.cend())
            points.append(*center);
    }
    return points;
}

Path interpolate(QPointF from, QPointF to, int steps)
{
    // With fewer than two steps only the ends are returned, which also keeps a step count of zero
    // out of the division below.
    if (steps < 2)
        return {from, to};
    Path points;
    points.reserve(steps + 1);
    for (int j = 0; j <= steps; ++j)
        points.append(from + (to - from) * (double(j) / steps));
    return points;
}

// Spreads count points evenly along the length of the path, so that a slow and a fast stroke of
// the same shape compare alike. For (0,0) to (10,0) and a count of 3 the step is 5, giving (0,0),
// (5,0) and (10,0).
Path resample(const Path &path, int count)
{
    if (count < 2)
        return path.isEmpty() ? Path{} : Path{path.first()};
    if (path.isEmpty())
        return Path(count, QPointF(0, 0));
    const double length = pathLength(path);
    // A path with no usable length has no direction to sample along, so its first point is
    // repeated; callers still get exactly count points.
    if (path.size() == 1 || length < kMinimumLength)
        return Path(count, path.first());

    const double step = length / (count - 1);
    Path result{path.first()};
    result.reserve(count);
    double target = step;
    double walked = 0;
    // Stops one point short, because the last place is reserved for the exact end of the path,
    // which rounding in target could otherwise miss.
    for (qsizetype i = 1; i < path.size() && result.size() < count - 1; ++i) {
        const QPointF a = path[i - 1];
        const QPointF b = path[i];
        const double segment = distance(a, b);
        // One long segment can hold several targets, so the segment is used up before walked moves
        // on.
        while (walked + segment >= target && result.size() < count - 1) {
            const double fraction = (target - walked) / std::max(kMinimumLength, segment);
            result.append(a + (b - a) * fraction);
            target += step;
        }
        walked += segment;
    }
    while (result.size() < count)
        result.append(path.last());
    return result;
}

Path templatePath(QStringView word, const KeyCenters &centers, int steps)
{
    const Path points = keyPoints(SwipeLexicon::lettersOf(word), centers);
    if (points.isEmpty())
        return {};
    Path result{points.first()};
    // Each stretch begins with the point the previous one ended on, so its first point is dropped.
    // Three key points at 8 steps give 1 + 8 + 8 = 17 points, without doubled corners.
    for (qsizetype i = 1; i < points.size(); ++i)
        result.append(interpolate(points[i - 1], points[i], steps).sliced(1));
    return result;
}

QList<SwipeCandidate> decode(const Path &path, const KeyCenters &centers,
                             const SwipeLexicon &lexicon, double minimumLength)
{
    if (path.size() < 2 || pathLength(path) < minimumLength)
        return {};
    const std::optional<QString> startKey = nearestKey(path.first(), centers);
    const std::optional<QString> endKey = nearestKey(path.last(), centers);
    if (!startKey || !endKey)
        return {};

    const double pitch = keyPitch(centers);
    const double radius = kNeighbourhoodFactor * pitch;
    // Resampled once, since the drawn path is the same for every candidate.
    const Path drawn = resample(path, kSampleCount);
    const AsciiCenters asciiTable = asciiCenters(centers);

    QList<SwipeCandidate> candidates;
    for (const SwipeLexicon::Entry &entry :
         lexicon.candidates(keys(*startKey, centers, radius), keys(*endKey, centers, radius))) {
        const bool ascii = isAscii(entry.letters);
        const Path ideal =
            ascii ? asciiKeyPoints(entry.letters, asciiTable) : keyPoints(entry.letters, centers);
        // A word such as "mm" collapses to a single key point and has no line to compare. Past
        // this check letters is also known to be non-empty, which first(1) and last(1) below need.
        if (ideal.size() < 2)
            continue;
        double score = meanDistance(drawn, resample(ideal, kSampleCount));
        const QStringView first =
            ascii ? QStringView(entry.letters).first(1) : talmora::characters::first(entry.letters);
        const QStringView last =
            ascii ? QStringView(entry.letters).last(1) : talmora::characters::last(entry.letters);
        // The neighbourhood also admits words that start or end beside the nearest key. They
        // remain possible but pay 0.12 of a pitch per mismatched end, so 4.32 each at a pitch of
        // 36.
        if (first != *startKey)
            score += kEndKeyPenaltyFactor * pitch;
        if (last != *endKey)
            score += kEndKeyPenaltyFactor * pitch;
        // The logarithm keeps very common words from drowning out the shape. A frequency of 0
        // gives a weight of 0, and a weight of 1 lowers the score by 0.35 of a pitch, which can
        // take it below zero.
        const double weight = std::log(entry.frequency + 1) / kFrequencyNormaliser;
        score -= weight * kFrequencyWeightFactor * pitch;
        candidates.append({entry.word, score});
    }
    // Equal scores keep the order in which the lexicon returned the words.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const SwipeCandidate &a, const SwipeCandidate &b) { return a.score < b.score; });
    return candidates;
}

} // namespace talmora::SwipeDecoder
