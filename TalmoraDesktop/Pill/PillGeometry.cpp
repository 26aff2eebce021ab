/*
 * Computes where the pill's panel goes on the desktop and where the content and its pointer area
 * lie inside it, in plain integer geometry with no stored state. A caller picks a screen, gets the
 * panel's global frame from the content size, then asks for the content and hit rectangles in
 * panel coordinates. The frame and the content rectangle must agree: both build on the same
 * margins, so a change to one placement's offsets has to be made in both.
 */
#include "Pill/PillGeometry.h"

using namespace Qt::StringLiterals;

namespace talmora {

QString toRaw(PillPlacement placement)
{
    return placement == PillPlacement::bottom ? u"bottom"_s : u"notch"_s;
}

PillPlacement placementFromRaw(const std::optional<QString> &raw)
{
    // An empty optional compares unequal to the text, so it needs no check of its own. The match
    // is exact and case-sensitive.
    return raw == u"bottom"_s ? PillPlacement::bottom : PillPlacement::notch;
}

std::optional<PillScreen> screenUnderPointer(const QList<PillScreen> &screens, QPoint pointer)
{
    for (const PillScreen &screen : screens) {
        if (screen.frame.contains(pointer))
            return screen;
    }
    for (const PillScreen &screen : screens) {
        if (screen.primary)
            return screen;
    }
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first();
}

QSize pillPanelSize(QSize content, PillPlacement placement)
{
    const int screenSide = placement == PillPlacement::bottom ? pillShadowRoom : pillScreenGap;
    return {content.width() + 2 * pillPanelMargin, content.height() + pillPanelMargin + screenSide};
}

// With 200×40 content at the bottom of an available area 1040 high from y 0, the content's top is
// 1040 - 10 - 40 = 990 and the panel's is 974. The panel is 72 high, so it ends at 1046, 6 past
// the area. pillContentRect puts the content at y 72 - 16 - 40 = 16, which lands on 990 again.
QRect pillPanelFrame(QSize content, const PillScreen &screen, PillPlacement placement)
{
    const QSize size = pillPanelSize(content, placement);
    const QRect area = screen.available;
    if (placement == PillPlacement::bottom) {
        // Centred on the whole screen, as a dock is.
        const int x = screen.frame.x() + (screen.frame.width() - size.width()) / 2;
        const int top = area.y() + area.height() - pillScreenGap - content.height();
        return {QPoint(x, top - pillPanelMargin), size};
    }
    const int x = area.x() + (area.width() - size.width()) / 2;
    return {QPoint(x, area.y()), size};
}

QRect pillContentRect(QSize panel, QSize content, PillPlacement placement)
{
    const int x = (panel.width() - content.width()) / 2;
    const int y = placement == PillPlacement::bottom
                      ? panel.height() - pillShadowRoom - content.height()
                      : pillScreenGap;
    return {QPoint(x, y), content};
}

QRect pillHitRect(QSize panel, QSize content, PillPlacement placement, bool idle)
{
    const QRect rect = pillContentRect(panel, content, placement);
    if (!idle)
        return rect;
    // In a panel from pillPanelSize the grown area still fits: at the top, content at y 10 grows
    // to y 0. A slop larger than pillScreenGap would reach outside the panel, where no pointer
    // events arrive.
    return rect.adjusted(-pillIdleHitSlop, -pillIdleHitSlop, pillIdleHitSlop, pillIdleHitSlop);
}

} // namespace talmora
