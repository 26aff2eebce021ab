/*
 * Draws a capsule-shaped button, filled when prominent and outlined otherwise, with an optional
 * square before the title. sizeHint and paintEvent work from the same font and the same square
 * measures, so the space asked for matches what is drawn; a change to one needs the other.
 */
#include "NotesSection/MeetingPillStyle.h"

#include "Brand/Brand.h"
#include "Brand/TypeScale.h"

#include <QPainter>

namespace talmora {

namespace {

constexpr int squareSide = 11;
constexpr int squareGap = 10;

} // namespace

MeetingPillStyle::MeetingPillStyle(const QString &title, const AccountNotesTheme &theme,
                                   bool prominent, bool compact, QWidget *parent)
    : QAbstractButton(parent), m_theme(theme), m_prominent(prominent), m_compact(compact)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Layouts neither stretch nor squeeze the button; its size is exactly the hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MeetingPillStyle::setStopSquare(bool shown)
{
    m_stopSquare = shown;
    // The square changes the hint's width by 21, so the layout has to ask again; a repaint alone
    // would crowd the title.
    updateGeometry();
    update();
}

void MeetingPillStyle::setTheme(const AccountNotesTheme &theme)
{
    m_theme = theme;
    update();
}

QFont MeetingPillStyle::titleFont() const
{
    return TypeScale::font(m_compact ? TypeScale::body : TypeScale::headline, QFont::DemiBold);
}

QSize MeetingPillStyle::sizeHint() const
{
    const int inset = m_compact ? 18 : 24;
    const int square = m_stopSquare ? squareSide + squareGap : 0;
    // A compact button with a square and a title 60 wide asks for 36 + 21 + 60 = 117 by 30.
    const int width = QFontMetrics(titleFont()).horizontalAdvance(text());
    return {inset * 2 + square + width, m_compact ? 30 : 46};
}

bool MeetingPillStyle::hitButton(const QPoint &position) const
{
    // The corners outside the capsule don't react to clicks.
    return Brand::capsule(rect()).contains(QPointF(position));
}

void MeetingPillStyle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Brand::capsule(area);
    QColor title;
    if (m_prominent) {
        QColor fill = m_theme.focus;
        fill.setAlphaF(isDown() ? 0.8 : 1.0);
        painter.fillPath(shape, fill);
        title = m_theme.onAccent;
    } else {
        QColor fill = m_theme.rule;
        // Nearly transparent at rest and opaque while pressed, the reverse of the prominent fill,
        // which lightens.
        fill.setAlphaF(isDown() ? 1.0 : 0.001);
        painter.fillPath(shape, fill);
        painter.strokePath(shape, QPen(m_theme.muted, 1));
        title = m_theme.ink;
    }
    if (hasFocus())
        painter.strokePath(Brand::capsule(area.adjusted(2, 2, -2, -2)),
                           QPen(m_prominent ? m_theme.onAccent : m_theme.muted, 1));
    const QFont font = titleFont();
    painter.setFont(font);
    const int width = QFontMetrics(font).horizontalAdvance(text());
    const int square = m_stopSquare ? squareSide + squareGap : 0;
    // Centres square and title as one group: with an area 116 wide and a title of 60, the square
    // starts at 17.5 and the title at 38.5.
    double x = (area.width() - width - square) / 2;
    if (m_stopSquare) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(title);
        painter.drawRoundedRect(QRectF(x, (area.height() - squareSide) / 2, squareSide, squareSide),
                                2.5, 2.5);
        x += square;
    }
    // Drawing the square switched the pen off, and text needs one.
    painter.setPen(title);
    painter.drawText(QRectF(x, 0, width + 1, area.height()), Qt::AlignVCenter, text());
}

} // namespace talmora
