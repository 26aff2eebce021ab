/*
 * Chooses the side of the pointer on which the quick panel opens and computes its frame.
 * desktopScreens and fromQt turn Qt's geometry into y-up rectangles, place works on those alone,
 * and toQt turns the result back. All conversions in one placement need the same primary height,
 * or the rectangles no longer line up.
 */
#include "QuickPanel/QuickPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace talmora::QuickPlacement {

namespace {
// Not flipped: the left and bottom edges are outside, the right and top edges inside.
bool holds(const QRectF &rect, QPointF point)
{
    // These edges suit mirrored pixels: on a 1080-high primary screen, Qt rows 0 to 1079 become y
    // 1080 to 1, all inside.
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() &&
           point.y() > rect.top() && point.y() <= rect.top() + rect.height();
}
} // namespace

QRectF screenArea(QPointF anchor, const QList<QuickScreen> &screens)
{
    for (const QuickScreen &screen : screens)
        if (holds(screen.frame, anchor))
            return screen.visibleFrame;
    if (!screens.isEmpty())
        return screens.first().visibleFrame;
    return {};
}

Result place(QPointF anchor, const QList<QuickScreen> &screens, int formatCount)
{
    const QRectF area = screenArea(anchor, screens);
    const double px = anchor.x();
    const double py = anchor.y();
    // Fewer than six formats count as six: 4 give 6 * 32 + 184 = 376, and 8 give 440.
    const double cardHeight = std::max(std::max(formatCount, 6) * 32.0 + 184, 300.0);
    // The rectangle's y-up bottom is its top() here: these rectangles never pass through Qt.
    const bool fitsRight = px + 12 + widestCard <= area.left() + area.width();
    const bool fitsBelow = py - 16 - cardHeight >= area.top();
    Result result;
    result.leading = fitsRight;
    result.top = fitsBelow;
    // The offsets assume a card inset of 44, half of 428 - 340. On the right the card starts at px
    // - 32 + 44 = px + 12; on the left it ends at px - 396 + 428 - 44 = px - 12. Vertically, py -
    // 540 + 568 - 44 = py - 16 is its top, and py - 28 + 44 = py + 16 its bottom.
    result.frame = QRectF(fitsRight ? px - 32 : px - 396, fitsBelow ? py - 540 : py - 28,
                          panelWidth, panelHeight);
    return result;
}

QPointF fromQt(QPointF point, double primaryHeight)
{
    return {point.x(), primaryHeight - point.y()};
}

QRectF fromQt(const QRectF &rect, double primaryHeight)
{
    // The new y is the rectangle's lower edge: with height 1080, y 30 and height 1000 give 50.
    // Applying it again gives 30, so toQt can reuse it.
    return {rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF toQt(const QRectF &rect, double primaryHeight)
{
    return fromQt(rect, primaryHeight);
}

QList<QuickScreen> desktopScreens()
{
    QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *primary = QGuiApplication::primaryScreen();
    // screenArea falls back to the first screen, so the primary has to lead the list.
    if (primary && screens.removeOne(primary))
        screens.prepend(primary);
    const double height = desktopPrimaryHeight();
    QList<QuickScreen> result;
    for (QScreen *screen : std::as_const(screens))
        result.append({fromQt(QRectF(screen->geometry()), height),
                       fromQt(QRectF(screen->availableGeometry()), height)});
    return result;
}

double desktopPrimaryHeight()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 0;
    const QRect geometry = primary->geometry();
    // QRect::bottom() would be one less than this edge.
    return geometry.y() + geometry.height();
}

} // namespace talmora::QuickPlacement
