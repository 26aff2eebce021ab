/*
 * Feeds image files made in memory to ScreenshotEncoder::encode and checks that it returns either
 * a JPEG within the limits on side and bytes or Failure::unreadable. The first part draws real
 * pictures with Qt and looks at the size, background and orientation of the result. The second
 * part hands over bytes that must be refused. For that the helpers further down write PNG, JPEG,
 * GIF and BMP headers byte by byte, so a file of a few bytes can declare an enormous image without
 * the test allocating it. Those cases also check that the process-wide allocation limit of
 * QImageReader is unchanged afterwards.
 */
#include "Screenshot/ScreenshotEncoder.h"
#include "Screenshot/ChatPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

namespace talmora {
namespace {

using Failure = ScreenshotEncoder::Failure;

QImage filled(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    // A new QImage has undefined pixels, so the fill is needed even for a plain picture.
    image.fill(colour);
    return image;
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, QColor(20, 80, 160));
    fill.setColorAt(1, QColor(240, 200, 90));
    painter.fillRect(image.rect(), fill);
    return image;
}

// Every pixel random: as hard on JPEG as an image gets.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run, so the size of the JPEG does not vary
    // between runs.
    QRandomGenerator random(33);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 keeps one QRgb per pixel and expects the alpha byte to be 0xff, hence the
        // mask on each random value.
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random.generate() | 0xff000000U;
    }
    return image;
}

QImage transparentWithSquare()
{
    QImage image = filled(600, 400, Qt::transparent, QImage::Format_ARGB32);
    // The painter is a temporary that ends with this statement, so it no longer holds the image
    // when that is returned.
    QPainter(&image).fillRect(QRect(100, 100, 100, 100), Qt::black);
    return image;
}

struct EncodeCase
{
    const char *name;
    // A function rather than the bytes, so a large picture is built when its case runs and not
    // while the table is set up at program start.
    std::function<QByteArray()> bytes;
    QSize expected;
};

// The longer side is brought down to 1280 and the other follows: 1170 x 2532 gives 1170 * 1280 /
// 2532 = 591, and 5472 x 3648 gives 853. Smaller pictures are not enlarged. The noise is already
// under 1280 but hard to compress, and it must meet the byte limit at its full 1000 x 1000.
const EncodeCase kEncodeCases[] = {
    {"tallScreenshot", [] { return test::encoded(test::ChatPicture{}.draw()); }, QSize(591, 1280)},
    {"widePhoto", [] { return test::encoded(gradient(4000, 3000), "JPEG"); }, QSize(1280, 960)},
    {"tiny", [] { return test::encoded(filled(8, 8, Qt::red)); }, QSize(8, 8)},
    {"exactlyTheLongestSide", [] { return test::encoded(gradient(1280, 720)); }, QSize(1280, 720)},
    {"transparent", [] { return test::encoded(transparentWithSquare()); }, QSize(600, 400)},
    {"twentyMegapixels", [] { return test::encoded(gradient(5472, 3648)); }, QSize(1280, 853)},
    {"noiseAtTheLongestSide", [] { return test::encoded(noise(1000, 1000)); }, QSize(1000, 1000)},
};

class ScreenshotEncoderTest : public testing::TestWithParam<EncodeCase>
{
};

TEST_P(ScreenshotEncoderTest, JpegWithinBothLimits)
{
    const std::expected<QByteArray, Failure> jpeg = ScreenshotEncoder::encode(GetParam().bytes());
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_LE(jpeg->size(), ScreenshotEncoder::largestJpegBytes);
    // The start-of-image marker, followed by the first byte of the next marker.
    EXPECT_TRUE(jpeg->startsWith("\xff\xd8\xff"));
    QBuffer buffer;
    buffer.setData(*jpeg);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "jpeg");
    // Read from the header, without decoding the picture.
    const QSize size = reader.size();
    // One pixel of tolerance leaves the rounding of the scaled side open.
    EXPECT_NEAR(size.width(), GetParam().expected.width(), 1);
    EXPECT_NEAR(size.height(), GetParam().expected.height(), 1);
}

INSTANTIATE_TEST_SUITE_P(Images, ScreenshotEncoderTest, testing::ValuesIn(kEncodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScreenshotEncoderOutputTest, TransparencyShowsWhite)
{
    const QImage image =
        QImage::fromData(ScreenshotEncoder::encode(test::encoded(transparentWithSquare())).value());
    // Qt::transparent is black with zero alpha, so dropping the alpha without painting over white
    // would give 0 here. The bounds of 245 and 10 leave room for JPEG loss.
    EXPECT_GT(qGray(image.pixel(20, 20)), 245);
    EXPECT_LT(qGray(image.pixel(150, 150)), 10);
}

TEST(ScreenshotEncoderOutputTest, TurnedPhotoComesOutUpright)
{
    QImage landscape = filled(400, 300, Qt::red);
    // Red on the left and blue on the right. A quarter turn clockwise moves the left edge to the
    // top, so the upright picture is 300 x 400 with red above y = 200 and blue below.
    QPainter(&landscape).fillRect(QRect(200, 0, 200, 300), Qt::blue);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The orientation flag of a phone held upright: the stored pixels are turned a quarter.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(landscape));

    const QImage upright = QImage::fromData(ScreenshotEncoder::encode(buffer.data()).value());
    ASSERT_EQ(upright.size(), QSize(300, 400));
    EXPECT_GT(qRed(upright.pixel(150, 50)), 200);
    EXPECT_GT(qBlue(upright.pixel(150, 350)), 200);
}

struct RefusalCase
{
    const char *name;
    std::function<QByteArray()> bytes;
};

// Twenty bytes of a PNG are the signature (8), the chunk length and type (8) and the width (4), so
// "truncatedHeader" ends before the height.
const RefusalCase kRefusalCases[] = {
    {"empty", [] { return QByteArray(); }},
    {"text", [] { return QByteArray("a shopping list, not a picture\n"); }},
    {"truncatedHeader", [] { return test::encoded(gradient(64, 64)).left(20); }},
    {"brokenImageData",
     [] {
         QByteArray png = test::encoded(noise(64, 64));
         // indexOf finds the chunk type; 8 further on skips its four letters and the first four
         // data bytes. The header stays whole, so the damage shows only on decoding. Noise
         // compresses so badly that 64 bytes are sure to follow.
         const qsizetype data = png.indexOf("IDAT") + 8;
         for (qsizetype at = data; at < data + 64; ++at)
             png[at] = char(~png[at]);
         return png;
     }},
    // 144 megapixels of nothing: a small file that would need over half a gigabyte decoded.
    {"beyondTheDecodedSize",
     [] { return test::encoded(filled(12000, 12000, Qt::white, QImage::Format_Mono)); }},
};

class ScreenshotEncoderRefusalTest : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(ScreenshotEncoderRefusalTest, IsUnreadable)
{
    EXPECT_EQ(ScreenshotEncoder::encode(GetParam().bytes()), std::unexpected(Failure::unreadable));
}

INSTANTIATE_TEST_SUITE_P(Bytes, ScreenshotEncoderRefusalTest, testing::ValuesIn(kRefusalCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Small files whose headers declare huge images, written byte by byte: nothing is decoded.
quint32 pngCrc(const QByteArray &data)
{
    // The CRC-32 that PNG uses: it starts with all bits set and is inverted at the end.
    quint32 crc = 0xFFFFFFFFU;
    for (const char byte : data) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise spread ones
        // over the upper 24 bits.
        crc ^= quint8(byte);
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

void appendBigEndian(QByteArray &bytes, quint32 value, int size)
{
    // The highest byte goes first: 17 in two bytes is 00 11. The size can be at most 4, as a shift
    // by 32 or more is undefined for this type.
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

void appendLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    // The lowest byte goes first: 1080 in four bytes is 38 04 00 00.
    for (int shift = 0; shift < size * 8; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    // The length counts the data alone, while the checksum below covers the type and the data.
    appendBigEndian(chunk, quint32(data.size()), 4);
    const QByteArray typed = QByteArray(type) + data;
    chunk += typed;
    appendBigEndian(chunk, pngCrc(typed), 4);
    return chunk;
}

QByteArray declaredPng(quint32 side, int bitDepth, int colourType)
{
    QByteArray header;
    appendBigEndian(header, side, 4);
    appendBigEndian(header, side, 4);
    header += char(bitDepth);
    header += char(colourType);
    // Compression, filter and interlace methods, all zero; they bring the header to its fixed 13
    // bytes.
    header += QByteArray(3, '\0');
    // qCompress puts four bytes of length in front of the zlib stream, and mid(4) takes them off.
    // The 64 bytes packed here are far fewer than the declared size needs.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

// A JPEG frame of the given kind (0xC0 baseline, 0xC2 progressive) and as many scans.
QByteArray declaredJpeg(quint8 frame, int width, int height, int scans)
{
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += char(0xFF);
    jpeg += char(frame);
    // The frame length includes itself: 2 + 1 for the precision + 4 for the sides + 1 for the
    // count + 3 * 3 for the components = 17. The height comes before the width, so left(9) of this
    // file ends between the two.
    appendBigEndian(jpeg, 17, 2);
    jpeg += char(8);
    appendBigEndian(jpeg, quint32(height), 2);
    appendBigEndian(jpeg, quint32(width), 2);
    jpeg += char(3);
    for (int component = 1; component <= 3; ++component)
        jpeg += QByteArray(1, char(component)) + QByteArray("\x11\x00", 2);
    for (int scan = 0; scan < scans; ++scan) {
        // The explicit lengths here and below keep the zero bytes, at which a plain C string would
        // end.
        jpeg += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
        // FF 00 is an escaped FF inside scan data, so it does not read as a marker.
        jpeg += QByteArray("\x12\x34\xFF\x00\x56", 5);
    }
    return jpeg + QByteArray("\xFF\xD9", 2);
}

// A GIF whose logical screen is screen x screen with one frame of 1 x 1.
QByteArray declaredGif(quint32 screen)
{
    QByteArray gif("GIF89a");
    appendLittleEndian(gif, screen, 2);
    appendLittleEndian(gif, screen, 2);
    // No flags set means no global colour table. The header ends here at 13 bytes, which is where
    // "corruptGif" cuts it.
    gif += QByteArray("\x00\x00\x00", 3);
    gif += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    gif += QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
    return gif;
}

QByteArray declaredBmp(qint32 width, qint32 height)
{
    QByteArray bmp("BM");
    appendLittleEndian(bmp, 1080, 4);
    appendLittleEndian(bmp, 0, 4);
    // The pixels start after the file header of 14 bytes and the info header of 40.
    appendLittleEndian(bmp, 54, 4);
    appendLittleEndian(bmp, 40, 4);
    appendLittleEndian(bmp, quint32(width), 4);
    appendLittleEndian(bmp, quint32(height), 4);
    appendLittleEndian(bmp, 1, 2);
    appendLittleEndian(bmp, 24, 2);
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, 0, 4);
    bmp += QByteArray(16, '\0');
    // Pads the file to the 1080 bytes its header states.
    return bmp + QByteArray(1080 - bmp.size(), '\0');
}

// At four bytes per pixel 10000 x 10000 takes 400 MB, and at 16 bits per channel 800 MB.
// "jpegOfManyScans" has modest sides instead, but 5600 scans of 15 bytes each.
const RefusalCase kDeclaredCases[] = {
    {"png8BitRgb10000", [] { return declaredPng(10000, 8, 2); }},
    {"png8BitRgba10000", [] { return declaredPng(10000, 8, 6); }},
    {"png16BitRgba10000", [] { return declaredPng(10000, 16, 6); }},
    {"png8BitRgb30000", [] { return declaredPng(30000, 8, 2); }},
    {"png16BitRgba30000", [] { return declaredPng(30000, 16, 6); }},
    {"progressiveJpeg10000", [] { return declaredJpeg(0xC2, 10000, 10000, 10); }},
    {"jpeg30000", [] { return declaredJpeg(0xC0, 30000, 30000, 1); }},
    {"jpegOfManyScans", [] { return declaredJpeg(0xC2, 1000, 1000, 5600); }},
    {"gifScreen10000", [] { return declaredGif(10000); }},
    {"gifScreen13800", [] { return declaredGif(13800); }},
    {"bmpOneByAHundredMillion", [] { return declaredBmp(1, 100'000'000); }},
    {"truncatedJpegFrame", [] { return declaredJpeg(0xC0, 640, 480, 1).left(9); }},
    {"truncatedPng", [] { return test::encoded(noise(256, 256)).chopped(2000); }},
    {"corruptGif", [] { return declaredGif(200).left(13) + QByteArray(8, '\xFF'); }},
};

class ScreenshotEncoderDeclaredTest : public testing::TestWithParam<RefusalCase>
{
};

// Refused from the header, and Qt's allocation limit, the whole process's, is left as it was.
TEST_P(ScreenshotEncoderDeclaredTest, IsRefusedWithoutDecoding)
{
    // Taken before the call and compared after it, because the limit is static in QImageReader and
    // a changed value would carry over into later tests.
    const int limit = QImageReader::allocationLimit();
    EXPECT_EQ(ScreenshotEncoder::encode(GetParam().bytes()), std::unexpected(Failure::unreadable));
    EXPECT_EQ(QImageReader::allocationLimit(), limit);
}

INSTANTIATE_TEST_SUITE_P(Headers, ScreenshotEncoderDeclaredTest, testing::ValuesIn(kDeclaredCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace talmora
