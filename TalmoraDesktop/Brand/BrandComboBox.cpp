#include "Brand/BrandComboBox.h"

#include "Brand/Brand.h"
#include "Brand/PickerFace.h"
#include "Brand/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

namespace talmora {

BrandComboBox::BrandComboBox(QWidget *parent) : QComboBox(parent)
{
    // The picker titles share one font: the body step.
    setFont(TypeScale::font(TypeScale::body));
    // Items that come later (microphones plugged in) widen it as they come.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

QSize BrandComboBox::sizeHint() const
{
    // Whole pixels rounded up: the eliding measures the exact width, and a text a fraction of a
    // pixel wider than a rounded-down room loses its last letters.
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (int item = 0; item < count(); ++item)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(item)));
    return PickerFace::size(fontMetrics(), int(std::ceil(widest)), false);
}

QString BrandComboBox::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight,
                                    PickerFace::titleRoom(width(), false));
}

void BrandComboBox::paintEvent(QPaintEvent *)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Pressed while the arrow is held down or the list is open.
    const bool pressed = option.state & (QStyle::State_Sunken | QStyle::State_On);
    QPainter painter(this);
    PickerFace::paint(painter, *this, BrandButton::Kind::outline, pressed,
                      {Brand::literalAmpersands(shownText()), {}});
}

} // namespace talmora
