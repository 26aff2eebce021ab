#include "Screenshot/ScreenshotEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <mutex>

namespace talmora::ScreenshotEncoder {

namespace {

constexpr int kQualities[] = {70, 50};
constexpr qint64 kMegabyte = 1024 * 1024;

// Qt refuses to decode images above a process-wide allocation limit. It is raised to what this
// image needs, never lowered, and only for images within largestDecodedPixels.
bool allowDecoding(const QImageReader &reader)
{
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * qint64(size.height());
    if (size.width() <= 0 || size.height() <= 0 || pixels > largestDecodedPixels)
        return false;
    const int bitsPerPixel =
        std::max(32, int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
    const qint64 bytes = pixels * bitsPerPixel / 8;
    const int megabytes = int((bytes + kMegabyte - 1) / kMegabyte);
    static std::mutex limitLock;
    const std::lock_guard lock(limitLock);
    if (QImageReader::allocationLimit() < megabytes)
        QImageReader::setAllocationLimit(megabytes);
    return true;
}

// JPEG has no transparency: what is see-through shows the white a chat page would have.
QImage opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

std::expected<QImage, Failure> thumbnail(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead() || !allowDecoding(reader))
        return std::unexpected(Failure::unreadable);
    const QImage image = reader.read();
    if (image.isNull())
        return std::unexpected(Failure::unreadable);
    if (std::max(image.width(), image.height()) <= longestSide)
        return opaque(image);
    return opaque(
        image.scaled(longestSide, longestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

std::expected<QByteArray, Failure> jpeg(const QImage &image, int quality)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return std::unexpected(Failure::unreadable);
    return buffer.data();
}

} // namespace

std::expected<QByteArray, Failure> encode(const QByteArray &bytes)
{
    const std::expected<QImage, Failure> image = thumbnail(bytes);
    if (!image)
        return std::unexpected(image.error());
    for (const int quality : kQualities) {
        std::expected<QByteArray, Failure> encoded = jpeg(*image, quality);
        if (!encoded || encoded->size() <= largestJpegBytes)
            return encoded;
    }
    return std::unexpected(Failure::tooLarge);
}

} // namespace talmora::ScreenshotEncoder
