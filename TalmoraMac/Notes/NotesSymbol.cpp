/*
 * Draws a named symbol in one colour, on its own widget or straight onto a caller's painter. The
 * widget holds only the name, size, colour and angle, and each setter stores its value and
 * schedules a repaint. On repaint the angle is applied to the painter first, then the static paint
 * does the drawing, so it knows nothing of rotation. That function asks the kit for the name
 * before trying the shapes drawn here by hand.
 */
#include "Notes/NotesSymbol.h"

#include "Brand/MacSymbol.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>

namespace talmora {

NotesSymbol::NotesSymbol(const QString &symbol, int size, const QColor &colour, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_colour(colour)
{
    // Clicks go to the widget beneath, so a symbol laid over a button does not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
}

void NotesSymbol::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void NotesSymbol::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void NotesSymbol::setRotation(double degrees)
{
    m_rotation = degrees;
    update();
}

QPainterPath NotesSymbol::capsule(const QRectF &rect)
{
    QPainterPath path;
    // Half the shorter side makes the short ends half circles: a 60 by 20 rectangle gets a radius
    // of 10.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void NotesSymbol::paint(QPainter &painter, const QString &symbol, const QRectF &rect,
                        const QColor &colour)
{
    if (const std::optional<MacSymbol> kit = macSymbolNamed(symbol)) {
        paintMacSymbol(painter, *kit, rect, colour);
        return;
    }
    const double side = std::min(rect.width(), rect.height());
    // A 40 by 20 rectangle gives a square of side 20 that starts 10 in from the left.
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // The stroke scales with the symbol but never thins below 1.2: side 20 gives 1.8, while side
    // 10 would give 0.9 and is raised.
    const double line = std::max(1.2, side * 0.09);
    // Maps fractions of the square to painter coordinates, (0, 0) being its top left and (1, 1)
    // its bottom right, so the shapes below hold at any size.
    const auto at = [&square](double x, double y) {
        return QPointF(square.left() + x * square.width(), square.top() + y * square.height());
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A stroke straddles its path, so the circle is inset to keep the outer half of the line
    // inside the square.
    const QRectF inner = square.adjusted(line, line, -line, -line);
    if (symbol == u"circle") {
        painter.drawEllipse(inner);
    } else if (symbol == u"checkmark.circle.fill") {
        // The tick is cut out of the disc, so it shows whatever lies behind.
        QPainterPath disc;
        disc.addEllipse(inner);
        QPainterPath tick(at(0.3, 0.52));
        tick.lineTo(at(0.45, 0.66));
        tick.lineTo(at(0.71, 0.36));
        // Subtraction works on filled areas, so the open tick is first widened into an outline
        // with rounded ends.
        QPainterPathStroker stroker;
        stroker.setWidth(line * 1.3);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        painter.fillPath(disc.subtracted(stroker.createStroke(tick)), colour);
    } else if (symbol == u"chevron.down") {
        painter.setPen(QPen(colour, line * 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF chevron[] = {at(0.18, 0.35), at(0.5, 0.67), at(0.82, 0.35)};
        painter.drawPolyline(chevron, 3);
    } else if (symbol == u"note.text") {
        painter.drawRoundedRect(QRectF(at(0.16, 0.1), at(0.84, 0.9)), side * 0.08, side * 0.08);
        // The first two lines run to 0.7; the one at 0.66 stops at 0.55, like the short end of a
        // paragraph.
        for (const double y : {0.34, 0.5, 0.66})
            painter.drawLine(at(0.3, y), at(y < 0.6 ? 0.7 : 0.55, y));
    } else if (symbol == u"square.and.arrow.up") {
        const QPointF box[] = {at(0.34, 0.4), at(0.2, 0.4), at(0.2, 0.9),
                               at(0.8, 0.9),  at(0.8, 0.4), at(0.66, 0.4)};
        painter.drawPolyline(box, 6);
        painter.drawLine(at(0.5, 0.08), at(0.5, 0.62));
        const QPointF head[] = {at(0.34, 0.24), at(0.5, 0.08), at(0.66, 0.24)};
        painter.drawPolyline(head, 3);
    }
    painter.restore();
}

void NotesSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_rotation != 0) {
        // The painter applies the latest transform first: the centre moves to the origin, the turn
        // happens there, then everything moves back.
        painter.translate(rect().center());
        painter.rotate(m_rotation);
        painter.translate(-rect().center());
    }
    paint(painter, m_symbol, rect(), m_colour);
}

} // namespace talmora
