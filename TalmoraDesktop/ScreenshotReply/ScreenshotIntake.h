#pragma once

#include "WindowCapture.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <expected>

namespace talmora {

// The steps every image takes into the screenshot reply page: the size limit, reading a file,
// encoding, and which windows the page offers for capture. Each failure is the text the page
// shows.
namespace ScreenshotIntake {

// The largest image accepted before encoding; exactly this many bytes is accepted.
constexpr qint64 largestImageBytes = 33'554'432;
// A window is offered only when wider and taller than this, in device-independent pixels.
constexpr int smallestWindowSide = 100;

constexpr QLatin1StringView tooLargeText{"choose an image smaller than 32 MB."};
constexpr QLatin1StringView cannotOpenText{"the image could not be opened."};
constexpr QLatin1StringView unreadableText{
    "this image could not be read or is too large. choose another screenshot."};
constexpr QLatin1StringView noClipboardImageText{"the clipboard has no image."};
constexpr QLatin1StringView listingFailedText{
    "the desktop's windows could not be listed. choose a window again, or choose an image file: "
    "that works without it."};
constexpr QLatin1StringView captureUnavailableText{
    "this desktop session does not let talmora capture windows. choosing an image file works "
    "without it."};
constexpr QLatin1StringView captureFailedText{
    "that window could not be captured. choose it again or import an image."};

// The whole file, read without waiting: only a regular file whose size is known and within the
// limit, and only as many bytes as its size said when it was checked.
std::expected<QByteArray, QString> readFile(const QString &path);

// The bytes within the limit, encoded as the JPEG the page keeps.
std::expected<QByteArray, QString> encodedImage(const QByteArray &bytes);

// The windows the page offers, in the order given: not this process's own, and larger than
// the smallest side both ways. A window without a process is judged by its size alone.
QList<ShareableWindow> offeredWindows(const QList<ShareableWindow> &windows, qint64 ownProcess);

// A window picker row: the application's name, " — " and the title.
QString windowLabel(const ShareableWindow &window);

} // namespace ScreenshotIntake

} // namespace talmora
