#include "ChoiceViews/PickerButton.h"

#include "Brand/TypeScale.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace talmora {

namespace {

constexpr int pickerArrowGap = 2;

} // namespace

PickerButton::PickerButton(QWidget *parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    // The picker titles share one font: the body step.
    setFont(TypeScale::font(TypeScale::body));
}

int PickerButton::arrowWidth() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
}

QSize PickerButton::sizeHint() const
{
    const QSize button = QToolButton::sizeHint();
    return {button.width() + arrowWidth() + pickerArrowGap, button.height()};
}

void PickerButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~QStyleOptionToolButton::HasMenu;
    const int arrow = arrowWidth();

    // The button's face over the whole width, the title in the part left of the arrow.
    QStyleOptionToolButton face = option;
    face.text.clear();
    face.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, face);
    QStyleOptionToolButton title = option;
    title.rect = option.rect.adjusted(0, 0, -(arrow + pickerArrowGap), 0);
    painter.drawControl(QStyle::CE_ToolButtonLabel, title);

    QStyleOption indicator = option;
    indicator.rect = QRect(title.rect.right() + 1, option.rect.top(), arrow, option.rect.height());
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, indicator);
}

} // namespace talmora
