/*
 * Draws a three-quarter circle that an endless animation turns once every 900 ms. Each new
 * animation value is stored as the angle and asks for a repaint. Showing and hiding the widget
 * start and stop the animation, so a hidden spinner asks for no repaints.
 */
#include "Brand/Spinner.h"

#include "Brand/Brand.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace talmora {

Spinner::Spinner(QWidget *parent) : QWidget(parent)
{
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(900);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
    setAccessibleName(u"in progress"_s);
}

Spinner::Spinner(const QColor &colour, QWidget *parent) : Spinner(parent)
{
    m_colour = colour;
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_colour.value_or(Brand::palette().ink), 2, Qt::SolidLine, Qt::RoundCap));
    // A 16-pixel arc in the middle, however large the widget is laid out.
    const QRectF arc(QRectF(rect()).center() - QPointF(7, 7), QSizeF(14, 14));
    // QPainter counts in sixteenths of a degree, anticlockwise, so the negated angle turns
    // clockwise: at 90 the arc starts at -1440.
    painter.drawArc(arc, int(-m_angle * 16), 270 * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    m_turn.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_turn.stop();
    QWidget::hideEvent(event);
}

} // namespace talmora
