/*
 * Paints a capsule button and measures it with the same font and symbol width, so that sizeHint()
 * and paintEvent() agree on the room the title needs. The theme is held as a member and read at
 * each paint, so setTheme() only has to ask for a repaint. The press state comes from
 * QAbstractButton, with hitButton() limiting where it starts.
 */
#include "NotesSection/NoteActionStyle.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"

#include <QPainter>

namespace talmora {

namespace {

constexpr int inset = 18;
constexpr int capsuleHeight = 30;
constexpr int symbolSize = 14;
constexpr int symbolGap = 6;

QFont titleFont()
{
    return TypeScale::font(TypeScale::body, QFont::DemiBold);
}

} // namespace

NoteActionStyle::NoteActionStyle(const QString &title, const QString &symbol,
                                 const AccountNotesTheme &theme, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_theme(theme)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NoteActionStyle::setTheme(const AccountNotesTheme &theme)
{
    m_theme = theme;
    update();
}

QSize NoteActionStyle::sizeHint() const
{
    // With a symbol the width is 18 + 14 + 6 + text + 18, without one 18 + text + 18. The symbol's
    // part must match paintEvent().
    const int symbolWidth = m_symbol.isEmpty() ? 0 : symbolSize + symbolGap;
    const int textWidth = QFontMetrics(titleFont()).horizontalAdvance(text());
    return {inset * 2 + symbolWidth + textWidth, capsuleHeight};
}

bool NoteActionStyle::hitButton(const QPoint &position) const
{
    // The corners of the rectangle outside the curve do not take the press.
    return Brand::capsule(rect()).contains(QPointF(position));
}

void NoteActionStyle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(isDown()));
    const QRectF area = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_theme.focus);
    painter.drawPath(Brand::capsule(area));
    const QFont font = titleFont();
    painter.setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : symbolSize + symbolGap;
    // Centres symbol and title as one group; at the hinted width x comes out as the inset, 18.
    double x = (area.width() - textWidth - symbolWidth) / 2;
    if (!m_symbol.isEmpty()) {
        Symbol::paint(painter, m_symbol,
                      QRectF(x, (area.height() - symbolSize) / 2, symbolSize, symbolSize),
                      m_theme.onAccent);
        x += symbolWidth;
    }
    painter.setPen(m_theme.onAccent);
    // The extra pixel leaves room for rounding in the measured width, so the last glyph is not
    // cut.
    painter.drawText(QRectF(x, 0, textWidth + 1, area.height()), Qt::AlignVCenter, text());
    if (hasFocus()) {
        // Back to full opacity, so that the focus ring does not fade with a pressed capsule.
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_theme.muted, 1.5));
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), area.height() / 2 - 1,
                                area.height() / 2 - 1);
    }
}

} // namespace talmora
