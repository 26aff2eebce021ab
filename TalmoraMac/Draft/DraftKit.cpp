/*
 * Makes a flat text button out of a stock tool button by setting its font, text colour and cursor;
 * the parent given owns it.
 */
#include "Draft/DraftKit.h"

#include "Brand/MacBrand.h"
#include "Brand/TypeScale.h"

#include <QToolButton>

namespace talmora::DraftKit {

QAbstractButton *plainButton(const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    button->setFont(TypeScale::font(TypeScale::caption));
    // Only the text role is replaced, in a copy of the button's own palette.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, MacBrand::palette().ink);
    button->setPalette(palette);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace talmora::DraftKit
