/*
 * Draws a text-only button on top of QAbstractButton, which supplies the clicks and keyboard
 * handling. The size hint and the painting share titleFont(), so the measured width fits the drawn
 * title.
 */
#include "NotesSection/MeetingQuietStyle.h"

#include "Brand/TypeScale.h"

#include <QPainter>

namespace talmora {

MeetingQuietStyle::MeetingQuietStyle(const QString &title, const AccountNotesTheme &theme,
                                     QWidget *parent)
    : QAbstractButton(parent), m_theme(theme)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont MeetingQuietStyle::titleFont() const
{
    return TypeScale::font(TypeScale::body, QFont::Medium);
}

QSize MeetingQuietStyle::sizeHint() const
{
    // The title is drawn centred, so the 4 extra pixels leave 2 on each side.
    return {QFontMetrics(titleFont()).horizontalAdvance(text()) + 4, 30};
}

void MeetingQuietStyle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    painter.setFont(titleFont());
    painter.setPen(m_theme.ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        QPen pen(m_theme.muted, 1, Qt::DotLine);
        painter.setPen(pen);
        // At the hinted height of 30 the line sits at 25.5, the middle of a pixel row, so it stays
        // sharp.
        painter.drawLine(QPointF(2, height() - 4.5), QPointF(width() - 2, height() - 4.5));
    }
}

} // namespace talmora
