#include "Screenshot/ScreenshotEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

namespace talmora::ScreenshotEncoder {

namespace {

constexpr int kQualities[] = {70, 50};

struct JpegLayout
{
    bool progressive = false;
    int components = 0;
    int scans = 0;
};

quint16 bigEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

// Skips the entropy-coded data after a scan header: it ends at the first marker that is
// neither a stuffed zero nor a restart.
qsizetype afterScanData(const QByteArray &bytes, qsizetype at)
{
    for (; at + 1 < bytes.size(); ++at) {
        if (quint8(bytes.at(at)) != 0xFF)
            continue;
        const quint8 next = quint8(bytes.at(at + 1));
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
            return at;
    }
    return bytes.size();
}

// The frame's kind and the number of scans, read from the markers without decoding.
JpegLayout jpegLayout(const QByteArray &bytes)
{
    JpegLayout layout;
    qsizetype at = 2;
    while (at + 3 < bytes.size()) {
        if (quint8(bytes.at(at)) != 0xFF) {
            ++at;
            continue;
        }
        const quint8 marker = quint8(bytes.at(at + 1));
        if (marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            ++at;
            continue;
        }
        if (marker == 0xD9)
            break;
        const qsizetype segment = at + 2;
        const qsizetype length = bigEndian16(bytes, segment);
        // Start of frame: C0 to CF but for the table markers C4, C8 and CC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            layout.progressive = (marker & 0x03) == 0x02;
            if (segment + 7 < bytes.size())
                layout.components = quint8(bytes.at(segment + 7));
        }
        at = segment + length;
        if (marker == 0xDA) {
            ++layout.scans;
            at = afterScanData(bytes, at);
        }
    }
    return layout;
}

// A GIF is decoded onto its whole logical screen, whatever size its first frame has.
QSize gifScreen(const QByteArray &bytes)
{
    if (bytes.size() < 10)
        return {};
    const auto little16 = [&bytes](qsizetype at) {
        return int(quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8));
    };
    return {little16(6), little16(8)};
}

// The reply's size for an image of the given size: its longer side at most longestSide.
QSize replySize(QSize size)
{
    if (std::max(size.width(), size.height()) <= longestSide)
        return size;
    return size.scaled(longestSide, longestSide, Qt::KeepAspectRatio);
}

// What decoding would cost, from the header alone; none when the header cannot be read or the
// cost is beyond the bounds. A JPEG is asked to decode at the reply's size, which its decoder
// reaches by scaling.
bool prepareDecoding(QImageReader &reader, const QByteArray &bytes)
{
    QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0 ||
        qint64(size.width()) * size.height() > largestDecodedPixels)
        return false;
    const QByteArray format = reader.format().toLower();
    const int bitsPerPixel =
        std::max(32, int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
    qint64 bytesNeeded = 0;
    if (format == "jpeg" || format == "jpg") {
        const JpegLayout layout = jpegLayout(bytes);
        if (layout.scans > mostJpegScans)
            return false;
        const QSize scaled = replySize(size);
        reader.setScaledSize(scaled);
        bytesNeeded = qint64(scaled.width()) * scaled.height() * 4;
        // Its coefficients are kept for the whole image, two bytes each, until the last scan.
        if (layout.progressive)
            bytesNeeded +=
                qint64(size.width()) * size.height() * std::max(1, layout.components) * 2;
    } else {
        if (format == "gif") {
            size = size.expandedTo(gifScreen(bytes));
            if (qint64(size.width()) * size.height() > largestDecodedPixels)
                return false;
        }
        bytesNeeded = qint64(size.width()) * size.height() * bitsPerPixel / 8;
    }
    return bytesNeeded <= largestDecodeBytes;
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
    if (!reader.canRead() || !prepareDecoding(reader, bytes))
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
