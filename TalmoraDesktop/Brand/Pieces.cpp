/*
 * Builds labels, text buttons and box layouts with their look already set. Colours go into the
 * widget's own palette, and setColour can replace a label's later without building it again. What
 * is built belongs to the parent or owner passed in; a label made without one is the caller's
 * until a layout or parent takes it.
 */
#include "Brand/Pieces.h"

#include "Brand/Brand.h"
#include "Brand/TypeScale.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace talmora::Pieces {

QLabel *label(const QString &text, const QFont &font, const QColor &colour, bool wrap,
              QWidget *parent)
{
    auto *result = new QLabel(parent);
    // Set before the text, so that Qt's automatic format detection never takes it for markup.
    result->setTextFormat(Qt::PlainText);
    result->setText(text);
    result->setFont(font);
    result->setWordWrap(wrap);
    setColour(*result, colour);
    return result;
}

void setColour(QLabel &label, const QColor &colour)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    // Inside a button a label takes the button's text colour unless told otherwise.
    palette.setColor(QPalette::ButtonText, colour);
    label.setPalette(palette);
}

QAbstractButton *textButton(const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    button->setFont(TypeScale::font(TypeScale::caption));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Brand::palette().ink);
    button->setPalette(palette);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QHBoxLayout *row(QWidget *owner, int spacing, QMargins margins)
{
    // Passing the owner installs the layout on it, which needs a widget that has no layout yet.
    auto *layout = new QHBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QVBoxLayout *column(QWidget *owner, int spacing, QMargins margins)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

} // namespace talmora::Pieces
