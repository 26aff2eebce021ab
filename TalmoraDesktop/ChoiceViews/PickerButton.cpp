/*
 * Draws a menu button by handing measuring and painting to PickerFace, with the auto-raise flag
 * choosing the face.
 */
#include "ChoiceViews/PickerButton.h"

#include "Brand/PickerFace.h"
#include "Brand/TypeScale.h"

#include <QPainter>

namespace talmora {

PickerButton::PickerButton(QWidget *parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    // The picker titles share one font: the body step.
    setFont(TypeScale::font(TypeScale::body));
}

BrandButton::Kind PickerButton::kind() const
{
    return autoRaise() ? BrandButton::Kind::quiet : BrandButton::Kind::outline;
}

void PickerButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    // sizeHint() depends on whether there is a symbol, so the layout has to be told as well as the
    // paint.
    updateGeometry();
    update();
}

QRectF PickerButton::chevronRect() const
{
    return PickerFace::chevronRect(rect());
}

QSize PickerButton::sizeHint() const
{
    // Measured without mnemonic marks: "a && b" takes the width of "a & b".
    return PickerFace::size(fontMetrics(), fontMetrics().size(Qt::TextHideMnemonic, text()).width(),
                            !m_symbol.isEmpty());
}

void PickerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PickerFace::paint(painter, *this, kind(), isDown(), {text(), m_symbol});
}

} // namespace talmora
