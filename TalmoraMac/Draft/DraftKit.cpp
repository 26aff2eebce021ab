#include "Draft/DraftKit.h"

#include "Brand/MacBrand.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QToolButton>

namespace talmora::DraftKit {

QFont font(double size, int weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont monospaced(double size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(QFont::Medium);
    return font;
}

QLabel *label(double size, const QColor &colour, QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QAbstractButton *plainButton(const QString &title, double size, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    button->setFont(font(size));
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
