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
    QRandomGenerator random(33);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random.generate() | 0xff000000U;
    }
    return image;
}

QImage transparentWithSquare()
{
    QImage image = filled(600, 400, Qt::transparent, QImage::Format_ARGB32);
    QPainter(&image).fillRect(QRect(100, 100, 100, 100), Qt::black);
    return image;
}

struct EncodeCase
{
    const char *name;
    std::function<QByteArray()> bytes;
    QSize expected;
};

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
    EXPECT_TRUE(jpeg->startsWith("\xff\xd8\xff"));
    QBuffer buffer;
    buffer.setData(*jpeg);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "jpeg");
    const QSize size = reader.size();
    EXPECT_NEAR(size.width(), GetParam().expected.width(), 1);
    EXPECT_NEAR(size.height(), GetParam().expected.height(), 1);
}

INSTANTIATE_TEST_SUITE_P(Images, ScreenshotEncoderTest, testing::ValuesIn(kEncodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScreenshotEncoderOutputTest, TransparencyShowsWhite)
{
    const QImage image =
        QImage::fromData(ScreenshotEncoder::encode(test::encoded(transparentWithSquare())).value());
    EXPECT_GT(qGray(image.pixel(20, 20)), 245);
    EXPECT_LT(qGray(image.pixel(150, 150)), 10);
}

TEST(ScreenshotEncoderOutputTest, TurnedPhotoComesOutUpright)
{
    QImage landscape = filled(400, 300, Qt::red);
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

const RefusalCase kRefusalCases[] = {
    {"empty", [] { return QByteArray(); }},
    {"text", [] { return QByteArray("a shopping list, not a picture\n"); }},
    {"truncatedHeader", [] { return test::encoded(gradient(64, 64)).left(20); }},
    {"brokenImageData",
     [] {
         QByteArray png = test::encoded(noise(64, 64));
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

} // namespace
} // namespace talmora
