/*
 * Wraps a frameless line edit in a widget that paints the rounded background and border around it.
 * The keyboard focus belongs to the inner field, so an event filter tells the wrapper when to
 * repaint, and painting then asks the field whether it has the focus.
 */
#include "ScreenshotReply/ScreenshotInstructionsField.h"

#include "Brand/Brand.h"
#include "Brand/TypeScale.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

ScreenshotInstructionsField::ScreenshotInstructionsField(QWidget *parent)
    : QWidget(parent), m_field(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    // The padding keeps the square line edit away from the rounded border painted behind it.
    layout->setContentsMargins(padding, padding, padding, padding);
    m_field->setObjectName(u"mac.screenshot.instructions"_s);
    m_field->setAccessibleName(u"reply instructions, optional"_s);
    m_field->setPlaceholderText(u"what should your reply say?"_s);
    m_field->setFrame(false);
    m_field->setFont(TypeScale::font(TypeScale::emphasis));
    m_field->installEventFilter(this);
    layout->addWidget(m_field);
    applyColours();
}

// The line edit holds its own copy of the colours, so this has to run again when the brand palette
// changes; the border reads the palette at each paint and needs only the update.
void ScreenshotInstructionsField::applyColours()
{
    const Brand::Palette colours = Brand::palette();
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, colours.surface);
    palette.setColor(QPalette::Text, colours.ink);
    palette.setColor(QPalette::PlaceholderText, colours.secondaryText);
    palette.setColor(QPalette::Highlight, colours.ink);
    palette.setColor(QPalette::HighlightedText, colours.surface);
    m_field->setPalette(palette);
    update();
}

bool ScreenshotInstructionsField::eventFilter(QObject *watched, QEvent *event)
{
    // The repaint is only scheduled here, so it runs after the field has taken or lost the focus.
    // The event itself goes on to the field.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QWidget::eventFilter(watched, event);
}

void ScreenshotInstructionsField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Brand::Palette colours = Brand::palette();
    const bool focused = m_field->hasFocus();
    const double width = focused ? 2 : 1;
    // The pen straddles its path, so the path moves in by half the pen: 1 for the focused width of
    // 2, 0.5 for the width of 1. Either way the outer edge of the border meets the widget's edge.
    const QRectF inside = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.fillPath(Brand::cardShape(QRectF(rect())), colours.surface);
    painter.setPen(QPen(focused ? colours.ink : colours.fieldBorder, width));
    painter.drawPath(Brand::cardShape(inside));
}

} // namespace talmora
