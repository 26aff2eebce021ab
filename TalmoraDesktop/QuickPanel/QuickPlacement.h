#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace talmora {

// A screen in the placement's coordinates: global, origin at the bottom left of the primary
// screen, y upwards.
struct QuickScreen
{
    QRectF frame;
    QRectF visibleFrame;
};

// Where the quick panel goes beside the pointer. The arithmetic stays in bottom-left, y-up
// coordinates; the window's frame is flipped to Qt's top-left coordinates once, at the window.
namespace QuickPlacement {

// The transparent canvas the card sits in, and the card's widest area inside it.
inline constexpr double panelWidth = 428;
inline constexpr double panelHeight = 568;
inline constexpr double widestCard = 340;

struct Result
{
    QRectF frame;
    // Where the card sits inside the panel: at the left or the right, at the top or the bottom.
    bool leading = true;
    bool top = true;

    friend bool operator==(const Result &, const Result &) = default;
};

// The visible frame of the first screen whose frame holds the point (left and bottom edges
// outside, right and top inside), else the main screen's (the first), else the zero rectangle.
QRectF screenArea(QPointF anchor, const QList<QuickScreen> &screens);

// The card's nearest corner 12 right of (or left of) the pointer and 16 below (or above) it,
// judged by an estimated card height for the number of formats. No further clamping.
Result place(QPointF anchor, const QList<QuickScreen> &screens, int formatCount);

// Between Qt's global coordinates and the placement's: y is mirrored about the primary
// screen's height.
QPointF fromQt(QPointF point, double primaryHeight);
QRectF fromQt(const QRectF &rect, double primaryHeight);
QRectF toQt(const QRectF &rect, double primaryHeight);

// The desktop's screens in the placement's coordinates, the primary first.
QList<QuickScreen> desktopScreens();
// The height that mirrors the desktop's y axis: the primary screen's bottom edge.
double desktopPrimaryHeight();

} // namespace QuickPlacement

} // namespace talmora
