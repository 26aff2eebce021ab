#include "Draft/DraftKit.h"

#include "Brand/MacBrand.h"
#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"

#include <QLabel>
#include <QToolButton>

namespace talmora::DraftKit {

QLabel *label(double size, const QColor &colour, QWidget *parent, const QString &text)
{
    return Pieces::label(text, TypeScale::font(size), colour, true, parent);
}

QAbstractButton *plainButton(const QString &title, double size, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    button->setFont(TypeScale::font(size));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, MacBrand::palette().ink);
    button->setPalette(palette);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void discard(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace talmora::DraftKit
