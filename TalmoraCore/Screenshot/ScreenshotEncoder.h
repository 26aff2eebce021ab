#pragma once

#include <QByteArray>

#include <expected>

namespace talmora {

// Turns any image the user gives into the JPEG that a screenshot reply may attach. Stateless;
// any thread.
namespace ScreenshotEncoder {

enum class Failure
{
    // Not an image that can be decoded, or the JPEG could not be written.
    unreadable,
    // Above the byte limit even at the lower quality.
    tooLarge,
};

constexpr int longestSide = 1280;
constexpr qsizetype largestJpegBytes = 1'000'000;
// The most memory a decode may take, counted from what the file's header declares before
// anything is decoded: the decoded pixels, a GIF's whole screen, a progressive JPEG's
// coefficients. An 8K screenshot (7680 x 4320, 32 bits) fits; a small file that declares
// more is refused rather than allowed to take gigabytes. A JPEG is decoded at the reply's size,
// so only a progressive one counts its full size.
constexpr qint64 largestDecodeBytes = 160LL * 1024 * 1024;
// The most pixels an image may declare, the work of a decode even where scaling keeps its
// memory small.
constexpr qint64 largestDecodedPixels = 100'000'000;
// A progressive JPEG is decoded once for each of its scans and the decode cannot be stopped;
// encoders write about ten.
constexpr int mostJpegScans = 64;

// The image upright, at most longestSide pixels on its longer side, as a JPEG of at most
// largestJpegBytes bytes (quality 0.7, else 0.5).
std::expected<QByteArray, Failure> encode(const QByteArray &bytes);

} // namespace ScreenshotEncoder

} // namespace talmora
