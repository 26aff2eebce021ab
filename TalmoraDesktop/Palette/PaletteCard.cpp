#include "Palette/PaletteCard.h"

#include "Brand/Brand.h"

#include <QPainter>

namespace talmora {

PaletteCard::PaletteCard(QWidget *parent) : QWidget(parent) {}

void PaletteCard::paintEvent(QPaintEvent *)
{
    const Brand::Palette palette = Brand::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the line inside, so the whole stroke lies within the card.
    const QRectF rect = QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.hairline, 1));
    painter.setBrush(palette.surface);
    painter.drawPath(Brand::cardShape(rect));
}

} // namespace talmora
