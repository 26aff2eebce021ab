#include "linux/ChatImagePreparation.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace talmora {

namespace {

// A pixel is coloured when its channels differ by more than this (grey and white text do not).
constexpr int kColouredChroma = 48;
// A coloured region smaller than this share of the image is a detail (an emoji, a link), not a
// bubble.
constexpr qsizetype kLargeRegionShare = 2000;
constexpr qsizetype kLeastLargeRegion = 200;
// How far a bubble's blended edge reaches beyond its coloured pixels.
constexpr int kOutline = 3;

struct Planes
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma;
    std::vector<std::uint8_t> chroma;
};

QImage opaqueRgb(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

Planes planesOf(const QImage &rgb)
{
    Planes planes{rgb.width(), rgb.height(), {}, {}};
    const std::size_t count = std::size_t(planes.width) * std::size_t(planes.height);
    planes.luma.resize(count);
    planes.chroma.resize(count);
    for (int y = 0; y < planes.height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < planes.width; ++x) {
            const int r = qRed(row[x]);
            const int g = qGreen(row[x]);
            const int b = qBlue(row[x]);
            const std::size_t at = std::size_t(y) * std::size_t(planes.width) + std::size_t(x);
            planes.luma[at] = std::uint8_t((r * 299 + g * 587 + b * 114) / 1000);
            planes.chroma[at] = std::uint8_t(std::max({r, g, b}) - std::min({r, g, b}));
        }
    }
    return planes;
}

// The page is dark when its most common brightness (the background) is.
bool isDarkPage(const Planes &planes)
{
    std::array<qsizetype, 256> histogram{};
    for (const std::uint8_t value : planes.luma)
        ++histogram[value];
    const auto mode = std::max_element(histogram.begin(), histogram.end()) - histogram.begin();
    return mode < 128;
}

struct Region
{
    std::vector<std::size_t> pixels;
    int top = 0;
    int bottom = 0;
    qint64 chromaSum = 0;
};

// The coloured region that holds start, found by a flood over its 4-neighbours; every pixel
// visited is marked in labels.
Region floodRegion(const Planes &planes, std::size_t start, std::vector<std::int32_t> &labels,
                   std::int32_t label)
{
    Region region;
    region.top = int(start / std::size_t(planes.width));
    region.bottom = region.top;
    std::vector<std::size_t> stack{start};
    labels[start] = label;
    while (!stack.empty()) {
        const std::size_t at = stack.back();
        stack.pop_back();
        region.pixels.push_back(at);
        region.chromaSum += planes.chroma[at];
        const int x = int(at % std::size_t(planes.width));
        const int y = int(at / std::size_t(planes.width));
        region.top = std::min(region.top, y);
        region.bottom = std::max(region.bottom, y);
        const auto visit = [&](std::size_t next) {
            if (labels[next] == 0 && planes.chroma[next] > kColouredChroma) {
                labels[next] = label;
                stack.push_back(next);
            }
        };
        if (x > 0)
            visit(at - 1);
        if (x + 1 < planes.width)
            visit(at + 1);
        if (y > 0)
            visit(at - std::size_t(planes.width));
        if (y + 1 < planes.height)
            visit(at + std::size_t(planes.width));
    }
    return region;
}

// The leftmost and rightmost pixel of the region on each of its rows; -1 where it has none.
struct Span
{
    int first = -1;
    int last = -1;
};

std::vector<Span> spansOf(const Planes &planes, const Region &region)
{
    std::vector<Span> spans(std::size_t(region.bottom - region.top + 1));
    for (const std::size_t at : region.pixels) {
        const int x = int(at % std::size_t(planes.width));
        Span &span = spans[std::size_t(int(at / std::size_t(planes.width)) - region.top)];
        span.first = span.first < 0 ? x : std::min(span.first, x);
        span.last = std::max(span.last, x);
    }
    return spans;
}

// Between a region's leftmost and rightmost pixel on each row, the bubble colour becomes white
// and whatever stands on it (light or dark text) black, anti-aliased edges in proportion. The
// bubble's own blended outline goes white too, or Tesseract reads it as brackets and lines.
void whitenRegion(const Planes &planes, const Region &region, const std::vector<Span> &spans,
                  QImage &grey)
{
    for (std::size_t row = 0; row < spans.size(); ++row) {
        const Span span = spans[row];
        const int y = region.top + int(row);
        for (int near = std::max(0, y - kOutline);
             near <= std::min(planes.height - 1, y + kOutline); ++near) {
            uchar *out = grey.scanLine(near);
            for (int x = std::max(0, span.first - kOutline);
                 x <= std::min(planes.width - 1, span.last + kOutline); ++x)
                out[x] = 255;
        }
    }
    const int meanChroma = std::max(1, int(region.chromaSum / qint64(region.pixels.size())));
    for (std::size_t row = 0; row < spans.size(); ++row) {
        const int y = region.top + int(row);
        const std::size_t rowStart = std::size_t(y) * std::size_t(planes.width);
        uchar *out = grey.scanLine(y);
        const bool edgeRow = row < std::size_t(kOutline) || row + kOutline >= spans.size();
        for (int x = spans[row].first; x <= spans[row].last; ++x) {
            const bool edge =
                edgeRow || x < spans[row].first + kOutline || x > spans[row].last - kOutline;
            const int chroma = planes.chroma[rowStart + std::size_t(x)];
            out[x] = edge ? 255 : uchar(std::min(255, chroma * 255 / meanChroma));
        }
    }
}

} // namespace

QImage prepareChatImage(const QImage &image)
{
    const Planes planes = planesOf(opaqueRgb(image));
    const bool dark = isDarkPage(planes);
    QImage grey(planes.width, planes.height, QImage::Format_Grayscale8);
    for (int y = 0; y < planes.height; ++y) {
        uchar *out = grey.scanLine(y);
        const std::size_t rowStart = std::size_t(y) * std::size_t(planes.width);
        for (int x = 0; x < planes.width; ++x) {
            const std::uint8_t luma = planes.luma[rowStart + std::size_t(x)];
            out[x] = dark ? uchar(255 - luma) : luma;
        }
    }

    const qsizetype leastRegion =
        std::max(kLeastLargeRegion, qsizetype(planes.luma.size()) / kLargeRegionShare);
    std::vector<std::int32_t> labels(planes.luma.size(), 0);
    std::int32_t nextLabel = 0;
    for (std::size_t at = 0; at < planes.chroma.size(); ++at) {
        if (labels[at] != 0 || planes.chroma[at] <= kColouredChroma)
            continue;
        const std::int32_t label = ++nextLabel;
        const Region region = floodRegion(planes, at, labels, label);
        if (qsizetype(region.pixels.size()) >= leastRegion)
            whitenRegion(planes, region, spansOf(planes, region), grey);
    }
    return grey;
}

} // namespace talmora
