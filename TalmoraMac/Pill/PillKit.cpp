#include "Pill/PillKit.h"

#include "Brand/Pieces.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talmora {

namespace PillKit {

QColor ink()
{
    return QColor(0xF4, 0xF3, 0xEE);
}

QColor muted()
{
    return QColor(0x8A, 0x8A, 0x85);
}

QColor dark()
{
    return QColor(0x05, 0x05, 0x05);
}

QColor alert()
{
    return QColor(0xFF, 0x8A, 0x7A);
}

QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    QLabel *label = Pieces::label(text, font, colour, false, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace PillKit

void paintPillSymbol(QPainter &painter, PillSymbol symbol, const QRectF &rect, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    QPen pen(colour, std::max(1.2, s * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (symbol) {
    case PillSymbol::none:
        break;
    case PillSymbol::xmark: {
        painter.setPen(pen);
        const QRectF inner = box.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2);
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomLeft());
        break;
    }
    case PillSymbol::checkmark: {
        painter.setPen(pen);
        QPainterPath path;
        path.moveTo(box.left() + s * 0.15, box.top() + s * 0.55);
        path.lineTo(box.left() + s * 0.4, box.top() + s * 0.8);
        path.lineTo(box.left() + s * 0.88, box.top() + s * 0.22);
        painter.drawPath(path);
        break;
    }
    case PillSymbol::alert: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(box);
        painter.setPen(QPen(PillKit::dark(), s * 0.13, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(box.center().x(), box.top() + s * 0.24),
                         QPointF(box.center().x(), box.top() + s * 0.56));
        painter.drawPoint(QPointF(box.center().x(), box.top() + s * 0.75));
        break;
    }
    case PillSymbol::waveform: {
        painter.setPen(pen);
        const double heights[] = {0.3, 0.7, 1.0, 0.55, 0.3};
        for (int i = 0; i < 5; ++i) {
            const double x = box.left() + s * (0.1 + 0.2 * i);
            const double h = s * 0.8 * heights[i];
            painter.drawLine(QPointF(x, box.center().y() - h / 2),
                             QPointF(x, box.center().y() + h / 2));
        }
        break;
    }
    case PillSymbol::microphone: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(box.left() + s * 0.34, box.top(), s * 0.32, s * 0.62),
                                s * 0.16, s * 0.16);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(box.left() + s * 0.2, box.top() + s * 0.2, s * 0.6, s * 0.55),
                        180 * 16, 180 * 16);
        painter.drawLine(QPointF(box.center().x(), box.top() + s * 0.75),
                         QPointF(box.center().x(), box.bottom()));
        break;
    }
    case PillSymbol::recordCircle:
        painter.setPen(QPen(colour, s * 0.09));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(s * 0.05, s * 0.05, -s * 0.05, -s * 0.05));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(box.adjusted(s * 0.3, s * 0.3, -s * 0.3, -s * 0.3));
        break;
    }
    painter.restore();
}

PillSymbolView::PillSymbolView(PillSymbol symbol, const QColor &colour, int size, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_colour(colour), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PillSymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPillSymbol(painter, m_symbol, rect(), m_colour);
}

PillDot::PillDot(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    setFixedSize(7, 7);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PillDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(rect());
}

PillButton::PillButton(const QString &title, Look look, QWidget *parent)
    : QAbstractButton(parent), m_look(look),
      m_titleColour(look == Look::prominent ? PillKit::dark() : PillKit::ink())
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(PillKit::font(12, QFont::DemiBold));
}

QSize PillButton::sizeHint() const
{
    if (m_look == Look::symbol)
        return {24, 24};
    const int padding = m_look == Look::text ? 0 : 12;
    int width = fontMetrics().horizontalAdvance(text()) + 2 * padding;
    if (m_symbol != PillSymbol::none)
        width += 18;
    return {width, m_height};
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_look == Look::symbol) {
        paintPillSymbol(painter, m_symbol, bounds.adjusted(7, 7, -7, -7), m_titleColour);
        return;
    }
    if (m_look == Look::prominent || m_look == Look::plain) {
        QColor fill = m_look == Look::prominent ? PillKit::ink() : QColor(255, 255, 255, 31);
        if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    QRectF textRect = bounds;
    if (m_symbol != PillSymbol::none) {
        const double size = fontMetrics().height() * 0.9;
        const double left =
            (bounds.width() - sizeHint().width()) / 2 + (m_look == Look::text ? 0 : 12);
        paintPillSymbol(painter, m_symbol, QRectF(left, (bounds.height() - size) / 2, size, size),
                        m_titleColour);
        textRect.setLeft(left + 18);
        painter.setPen(m_titleColour);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        return;
    }
    painter.setPen(m_titleColour);
    painter.drawText(textRect, Qt::AlignCenter, text());
}

} // namespace talmora
