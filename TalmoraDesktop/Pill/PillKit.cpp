/*
 * Supplies the pill's colours, its text labels, a dot and the button that its cards share. The
 * label and the dot let the mouse through, so a click on them reaches the widget below. The button
 * paints itself from its look, title and symbol, and its painting relies on its own size hint to
 * centre a symbol with a title, so the paddings in the two methods must stay equal.
 */
#include "Pill/PillKit.h"

#include "Brand/Brand.h"
#include "Brand/Pieces.h"
#include "Brand/Symbol.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talmora {

namespace PillKit {

QColor ink()
{
    return Brand::pillInk();
}

QColor muted()
{
    return Brand::pillMuted();
}

QColor dark()
{
    return Brand::pillDark();
}

QColor alert()
{
    return QColor(0xFF, 0x8A, 0x7A);
}

QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    QLabel *label = Pieces::label(text, font, colour, false, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace PillKit

PillDot::PillDot(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    setFixedSize(7, 7);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PillDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(rect());
}

PillButton::PillButton(const QString &title, Look look, QWidget *parent)
    : QAbstractButton(parent), m_look(look),
      m_titleColour(look == Look::prominent ? PillKit::dark() : PillKit::ink())
{
    setText(title);
    setAccessibleName(title);
    // A click must not move the keyboard focus to the button.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(PillKit::font(12, QFont::DemiBold));
}

// Looks with a capsule add 12 on each side, the text look none, and a symbol takes 18 before the
// title. A prominent button with a symbol and a title 40 wide is 40 + 24 + 18 = 82 wide. The
// symbol look ignores both the title and the set height.
QSize PillButton::sizeHint() const
{
    if (m_look == Look::symbol)
        return {24, 24};
    const int padding = m_look == Look::text ? 0 : 12;
    int width = fontMetrics().horizontalAdvance(text()) + 2 * padding;
    if (!m_symbol.isEmpty())
        width += 18;
    return {width, m_height};
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_look == Look::symbol) {
        // At the hinted 24×24 the inset of 7 leaves a 10×10 symbol.
        Symbol::paint(painter, m_symbol, bounds.adjusted(7, 7, -7, -7), m_titleColour);
        return;
    }
    if (m_look == Look::prominent || m_look == Look::plain) {
        QColor fill = m_look == Look::prominent ? PillKit::ink() : QColor(255, 255, 255, 31);
        // Only the capsule looks show a press; darker() keeps the alpha, so the plain capsule
        // stays translucent.
        if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    QRectF textRect = bounds;
    if (!m_symbol.isEmpty()) {
        const double size = fontMetrics().height() * 0.9;
        // Centres symbol and title as one group when the button is wider than its hint. At 100
        // wide with a hint of 82, the group starts at 9 + 12 = 21 and the title at 39; a title 40
        // wide ends at 79, leaving 21 on the right too.
        const double left =
            (bounds.width() - sizeHint().width()) / 2 + (m_look == Look::text ? 0 : 12);
        Symbol::paint(painter, m_symbol, QRectF(left, (bounds.height() - size) / 2, size, size),
                      m_titleColour);
        textRect.setLeft(left + 18);
        painter.setPen(m_titleColour);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        return;
    }
    painter.setPen(m_titleColour);
    painter.drawText(textRect, Qt::AlignCenter, text());
}

} // namespace talmora
