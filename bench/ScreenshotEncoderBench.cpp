// Taking in an image for a screenshot reply: the largest image the encoder accepts (an 8K
// screenshot, 7680 x 4320) beside a typical one (1920 x 1080), each as a PNG. Time per image,
// and the peak resident memory while the image is taken in once.
#include "Screenshot/ScreenshotEncoder.h"

#include "BaselineReporter.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace talmora;

namespace {

QByteArray screenshotPng(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, QColor(245, 245, 240));
    fill.setColorAt(1, QColor(200, 210, 230));
    painter.fillRect(image.rect(), fill);
    painter.setPen(Qt::black);
    for (int y = 40; y < size.height(); y += 48)
        painter.drawText(40, y, QStringLiteral("a line of a chat that somebody wrote to you"));
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

const QByteArray &typical()
{
    static const QByteArray bytes = screenshotPng({1920, 1080});
    return bytes;
}

const QByteArray &largest()
{
    static const QByteArray bytes = screenshotPng({7680, 4320});
    return bytes;
}

void encode(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        const auto jpeg = ScreenshotEncoder::encode(bytes);
        if (!jpeg) {
            state.SkipWithError("the image was refused");
            return;
        }
        benchmark::DoNotOptimize(jpeg->size());
    }
}

// The peak resident memory, in megabytes, while the image is taken in once: the kernel's
// high-water mark is reset first ("5" into clear_refs), so each row counts its own peak.
double peakMegabytes(const QByteArray &bytes)
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    if (!ScreenshotEncoder::encode(bytes))
        return -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

BENCHMARK_CAPTURE(encode, typical, typical())
    ->Name("Baseline/typicalScreenshot")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, largest, largest())
    ->Name("Screenshot/largestAccepted")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Both images are made before either is measured.
    typical();
    largest();
    std::printf("typical screenshot: %lld bytes, peak %.1f MB; largest accepted: %lld bytes, "
                "peak %.1f MB\n",
                static_cast<long long>(typical().size()), peakMegabytes(typical()),
                static_cast<long long>(largest().size()), peakMegabytes(largest()));
    talmora::bench::BaselineReporter reporter({"Baseline/typicalScreenshot"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
