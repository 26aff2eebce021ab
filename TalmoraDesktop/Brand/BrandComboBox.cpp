#include "Brand/BrandComboBox.h"

#include "Brand/Brand.h"
#include "Brand/PickerFace.h"
#include "Brand/TypeScale.h"

#include <QPainter>
#include <QStyleOptionComboBox>

#include <algorithm>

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
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int item = 0; item < count(); ++item)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(item)));
    return PickerFace::size(metrics, widest, false);
}

void BrandComboBox::paintEvent(QPaintEvent *)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Pressed while the arrow is held down or the list is open.
    const bool pressed = option.state & (QStyle::State_Sunken | QStyle::State_On);
    const QString shown = fontMetrics().elidedText(option.currentText, Qt::ElideRight,
                                                   PickerFace::titleRoom(width(), false));
    QPainter painter(this);
    PickerFace::paint(painter, *this, BrandButton::Kind::outline, pressed,
                      {Brand::literalAmpersands(shown), {}});
}

} // namespace talmora
