/*
 * Paints a menu button by hand: the face from MacButton, then an optional symbol, the title and a
 * down chevron. sizeHint() and paintEvent() add up the same widths and gaps separately, so a
 * change to one has to be made in the other as well.
 */
#include "ChoiceViews/PickerButton.h"

#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

constexpr int leading = 14;
constexpr int trailing = 12;
constexpr int symbolSize = 16;
constexpr int chevronSize = 12;
constexpr int gap = 6;
constexpr int faceHeight = 30;

} // namespace

PickerButton::PickerButton(QWidget *parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    // The picker titles share one font: the body step.
    setFont(TypeScale::font(TypeScale::body));
}

MacButton::Kind PickerButton::kind() const
{
    return autoRaise() ? MacButton::Kind::quiet : MacButton::Kind::outline;
}

void PickerButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    // Having a symbol or not changes the width by 22 (16 and a gap of 6), so the layout has to ask
    // for the size again.
    updateGeometry();
    update();
}

int PickerButton::titleWidth() const
{
    // Measured with the flag the title is drawn with, so that "&&" counts as the one "&" it shows.
    return fontMetrics().size(Qt::TextHideMnemonic, text()).width();
}

QRectF PickerButton::chevronRect() const
{
    // Placed from the right edge, so that it stays there when the button is wider than its hint.
    return {double(width() - trailing - chevronSize), (height() - chevronSize) / 2.0,
            chevronSize, chevronSize};
}

QSize PickerButton::sizeHint() const
{
    // For a title 50 wide, the width is 14 + 50 + 6 + 12 + 12 = 94 without a symbol and 116 with
    // one.
    const int symbolWidth = m_symbol.isEmpty() ? 0 : symbolSize + gap;
    return {leading + symbolWidth + titleWidth() + gap + chevronSize + trailing,
            std::max(faceHeight, fontMetrics().height())};
}

void PickerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const MacButton::Look colours = MacButton::paintFace(painter, *this, kind());
    double left = leading;
    if (!m_symbol.isEmpty()) {
        Symbol::paint(painter, m_symbol,
                      QRectF(left, (height() - symbolSize) / 2.0, symbolSize, symbolSize),
                      colours.title);
        left += symbolSize + gap;
    }
    // A title carries "&&" for each "&" it shows (see MacBrand::literalAmpersands).
    painter.setPen(colours.title);
    painter.drawText(QRectF(left, 0, titleWidth() + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic, text());
    Symbol::paint(painter, u"chevron.down"_s, chevronRect(), colours.title);
}

} // namespace talmora
