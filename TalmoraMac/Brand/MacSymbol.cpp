/*
 * Draws a fixed set of symbols as vector shapes, looked up by system symbol name or chosen by enum
 * value. A single paint function holds the shapes, given as fractions of a square so that they
 * scale to any size, and both the passive view and the button call it from their paint handlers.
 * Helpers build the outlines that need filling or cutting. A new symbol needs an enum value and a
 * case in the paint function, plus a row in the name table if it is to be found by name.
 */
#include "Brand/MacSymbol.h"

#include "Brand/MacBrand.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <numbers>

namespace talmora {

namespace {

// A ring of the given line width inside the square.
QPainterPath ring(const QRectF &square, double line)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // For a 20 pixel square and a line of 2 the ellipses are 18 and 14 wide, which leaves a band 2
    // wide. Its outer edge sits half a line inside the square.
    path.addEllipse(square.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    path.addEllipse(square.adjusted(line * 1.5, line * 1.5, -line * 1.5, -line * 1.5));
    return path;
}

QPainterPath gear(const QRectF &square)
{
    const QPointF centre = square.center();
    const double outer = square.width() * 0.5;
    const double inner = square.width() * 0.36;
    constexpr int teeth = 8;
    QPainterPath outline;
    // Each tooth takes four of the 32 points, 11.25 degrees apart: steps 0 and 1 lie on the outer
    // radius, 2 and 3 on the inner one. In a 20 pixel square those radii are 10 and 7.2.
    for (int step = 0; step < teeth * 4; ++step) {
        const double angle = 2 * std::numbers::pi * step / (teeth * 4);
        const double radius = (step % 4 < 2) ? outer : inner;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        if (step == 0)
            outline.moveTo(point);
        else
            outline.lineTo(point);
    }
    outline.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, square.width() * 0.16, square.width() * 0.16);
    // The hub is cut out of the shape rather than painted over, so whatever lies behind shows
    // through.
    return outline.subtracted(hole);
}

// Two open lines without any area: the result has to be stroked, because filling it would draw
// nothing.
QPainterPath cross(const QRectF &square)
{
    QPainterPath path;
    path.moveTo(square.topLeft());
    path.lineTo(square.bottomRight());
    path.moveTo(square.topRight());
    path.lineTo(square.bottomLeft());
    return path;
}

} // namespace

// The match is exact and case-sensitive, so "Clock" finds nothing although "clock" does.
std::optional<MacSymbol> macSymbolNamed(QStringView name)
{
    struct Named
    {
        QStringView name;
        MacSymbol symbol;
    };
    static constexpr Named names[] = {
        {u"square.and.pencil", MacSymbol::squareAndPencil},
        {u"clock", MacSymbol::clock},
        {u"waveform", MacSymbol::waveform},
        {u"person.crop.circle", MacSymbol::personCropCircle},
        {u"gearshape", MacSymbol::gearshape},
        {u"exclamationmark.circle", MacSymbol::exclamationmarkCircle},
        {u"xmark", MacSymbol::xmark},
        {u"magnifyingglass", MacSymbol::magnifyingglass},
        {u"xmark.circle.fill", MacSymbol::xmarkCircleFill},
    };
    for (const Named &named : names) {
        if (named.name == name)
            return named.symbol;
    }
    return std::nullopt;
}

void paintMacSymbol(QPainter &painter, MacSymbol symbol, const QRectF &rect, const QColor &colour)
{
    const double side = std::min(rect.width(), rect.height());
    // The shorter side decides: a 30 by 20 rectangle at the origin gives a 20 pixel square
    // starting at x 5, y 0.
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // The line is 9 percent of the side but at least 1.2, so small symbols stay visible: side 10
    // would give 0.9 and gets 1.2, side 26 gets 2.34.
    const double line = std::max(1.2, side * 0.09);
    QPen pen(colour, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Paired with the restore at the end, so the caller's pen, brush and render hints survive. A
    // case must therefore leave by break, not by return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Maps fractions of the square to painter coordinates: (0, 0) is the top left corner, (1, 1)
    // the bottom right, with y growing downwards.
    const auto at = [&square](double x, double y) {
        return QPointF(square.left() + x * square.width(), square.top() + y * square.height());
    };
    switch (symbol) {
    case MacSymbol::squareAndPencil: {
        // The outline is left open at the upper right, where the diagonal pencil stroke passes
        // through.
        QPainterPath box;
        box.moveTo(at(0.5, 0.14));
        box.lineTo(at(0.14, 0.14));
        box.lineTo(at(0.14, 0.86));
        box.lineTo(at(0.86, 0.86));
        box.lineTo(at(0.86, 0.5));
        painter.drawPath(box);
        painter.drawLine(at(0.42, 0.58), at(0.84, 0.16));
        break;
    }
    case MacSymbol::clock:
        painter.fillPath(ring(square.adjusted(line / 2, line / 2, -line / 2, -line / 2), line),
                         colour);
        // The temporary array lives until the call is over, so the pointer taken from it is valid
        // for the whole drawing.
        painter.drawPolyline(std::array{at(0.5, 0.26), at(0.5, 0.5), at(0.68, 0.62)}.data(), 3);
        break;
    case MacSymbol::waveform: {
        constexpr std::array heights{0.34, 0.68, 1.0, 0.56, 0.3};
        for (std::size_t index = 0; index < heights.size(); ++index) {
            // The five bars stand at 0.14, 0.32, 0.5, 0.68 and 0.86. The height is scaled by 0.4
            // to each side of the middle, so the tallest runs from 0.1 to 0.9 before its round
            // caps.
            const double x = 0.14 + 0.18 * double(index);
            painter.drawLine(at(x, 0.5 - heights[index] * 0.4), at(x, 0.5 + heights[index] * 0.4));
        }
        break;
    }
    case MacSymbol::personCropCircle: {
        painter.fillPath(ring(square.adjusted(line / 2, line / 2, -line / 2, -line / 2), line),
                         colour);
        // From here shapes are filled without an outline; with the pen still set, head and
        // shoulders would grow by half a line all round.
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at(0.5, 0.4), side * 0.15, side * 0.15);
        QPainterPath shoulders;
        shoulders.moveTo(at(0.24, 0.8));
        shoulders.cubicTo(at(0.3, 0.58), at(0.7, 0.58), at(0.76, 0.8));
        shoulders.closeSubpath();
        painter.drawPath(shoulders);
        break;
    }
    case MacSymbol::gearshape:
        painter.fillPath(gear(square.adjusted(line / 2, line / 2, -line / 2, -line / 2)), colour);
        break;
    case MacSymbol::exclamationmarkCircle:
        painter.fillPath(ring(square.adjusted(line / 2, line / 2, -line / 2, -line / 2), line),
                         colour);
        // The stroke has to come before the pen is switched off for the dot below it.
        painter.drawLine(at(0.5, 0.28), at(0.5, 0.56));
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at(0.5, 0.72), line * 0.7, line * 0.7);
        break;
    case MacSymbol::xmark:
        painter.drawPath(
            cross(square.adjusted(side * 0.18, side * 0.18, -side * 0.18, -side * 0.18)));
        break;
    case MacSymbol::magnifyingglass:
        painter.drawEllipse(QRectF(at(0.1, 0.1), at(0.68, 0.68)));
        // The handle starts just outside the lens; the width of both strokes and the round cap
        // close the gap.
        painter.drawLine(at(0.64, 0.64), at(0.9, 0.9));
        break;
    case MacSymbol::xmarkCircleFill: {
        QPainterPath disc;
        disc.addEllipse(square);
        QPainterPathStroker stroker;
        stroker.setWidth(line);
        stroker.setCapStyle(Qt::RoundCap);
        // Subtraction works on areas, so the cross is first widened into the outline of its
        // stroke. Cutting it out leaves a see-through cross that suits any background.
        const QPainterPath marks = stroker.createStroke(
            cross(square.adjusted(side * 0.32, side * 0.32, -side * 0.32, -side * 0.32)));
        painter.fillPath(disc.subtracted(marks), colour);
        break;
    }
    }
    painter.restore();
}

MacSymbolView::MacSymbolView(MacSymbol symbol, int size, int width, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_width(width)
{
    // Lets clicks reach the widget behind, so a symbol placed on a clickable row does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The size is the height and comes before the width in the constructor's arguments, but after
    // it here.
    setFixedSize(m_width, m_size);
}

void MacSymbolView::setColour(const QColor &colour)
{
    m_colour = colour;
    // Qt does not know about this colour, so the repaint has to be requested.
    update();
}

QSize MacSymbolView::sizeHint() const
{
    return {m_width, m_size};
}

void MacSymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintMacSymbol(painter, m_symbol, QRectF(rect()), m_colour);
}

MacSymbolButton::MacSymbolButton(MacSymbol symbol, int size, int frame, const QString &accessibleName,
                           QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_frame(frame)
{
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    // The frame is the clickable square; the glyph inside it may be smaller and does not affect
    // the button's size.
    setFixedSize(m_frame, m_frame);
}

void MacSymbolButton::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QSize MacSymbolButton::sizeHint() const
{
    return {m_frame, m_frame};
}

void MacSymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF glyph(QPointF(0, 0), QSizeF(m_size, m_size));
    // Centres the glyph in the frame: size 12 in a frame of 28 moves its centre from 6 to 14, so
    // it is drawn from 8 to 20. While pressed, the colour's brightness is divided by 1.3.
    paintMacSymbol(painter, m_symbol, glyph.translated(QRectF(rect()).center() - glyph.center()),
                   isDown() ? m_colour.darker(130) : m_colour);
    MacBrand::paintFocusRing(painter, *this, rect());
}

} // namespace talmora
