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
// The most pixels an image may have to be decoded: a 32 MB photo holds fewer; a file that
// claims more is refused rather than allowed to take gigabytes.
constexpr qint64 largestDecodedPixels = 100'000'000;

// The image upright, at most longestSide pixels on its longer side, as a JPEG of at most
// largestJpegBytes bytes (quality 0.7, else 0.5).
std::expected<QByteArray, Failure> encode(const QByteArray &bytes);

} // namespace ScreenshotEncoder

} // namespace talmora
