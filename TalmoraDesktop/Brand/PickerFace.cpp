/*
 * Measures and paints a picker's face from one set of fixed widths. size adds chrome to the
 * title's width and titleRoom takes it off again, so a picker at its own size has just the title's
 * width left. paint places the symbol, title and chevron from the same constants, so its layout
 * and chrome have to change together.
 */
#include "Brand/PickerFace.h"

#include "Brand/Symbol.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talmora::PickerFace {

namespace {

constexpr int leading = 14;
constexpr int trailing = 12;
constexpr int symbolSize = 16;
constexpr int chevronSize = 12;
constexpr int gap = 6;
constexpr int faceHeight = 30;

// The width of all but the title: the margins, the symbol and the chevron.
int chrome(bool withSymbol)
{
    // Without a symbol this is 14 + 6 + 12 + 12 = 44; a symbol adds 16 + 6, which makes 66.
    return leading + (withSymbol ? symbolSize + gap : 0) + gap + chevronSize + trailing;
}

} // namespace

QSize size(const QFontMetrics &metrics, int titleWidth, bool withSymbol)
{
    return {chrome(withSymbol) + titleWidth, std::max(faceHeight, metrics.height())};
}

int titleRoom(int width, bool withSymbol)
{
    return std::max(0, width - chrome(withSymbol));
}

QRectF chevronRect(const QRectF &bounds)
{
    return {bounds.right() - trailing - chevronSize,
            bounds.top() + (bounds.height() - chevronSize) / 2.0, chevronSize, chevronSize};
}

void paint(QPainter &painter, const QWidget &picker, BrandButton::Kind kind, bool pressed,
           const Content &content)
{
    const BrandButton::Look colours = BrandButton::paintFace(painter, picker, kind, pressed);
    const QRectF bounds = picker.rect();
    const bool withSymbol = !content.symbol.isEmpty();
    double left = leading;
    if (withSymbol) {
        Symbol::paint(painter, content.symbol,
                      QRectF(left, (bounds.height() - symbolSize) / 2.0, symbolSize, symbolSize),
                      colours.title);
        left += symbolSize + gap;
    }
    painter.setPen(colours.title);
    // The extra pixel comes out of the gap before the chevron. TextHideMnemonic turns "&&" into
    // "&".
    painter.drawText(QRectF(left, 0, titleRoom(picker.width(), withSymbol) + 1, bounds.height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic, content.title);
    Symbol::paint(painter, u"chevron.down"_s, chevronRect(bounds), colours.title);
}

} // namespace talmora::PickerFace
