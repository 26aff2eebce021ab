#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace talmora {

// Where the pill sits: "notch" hangs it from the top centre of the screen's available area
// (desktop screens have no notch), "bottom" floats it above the bottom of that area.
enum class PillPlacement
{
    notch,
    bottom
};

QString toRaw(PillPlacement placement);
// "bottom" gives bottom; anything else, also nothing, gives notch.
PillPlacement placementFromRaw(const std::optional<QString> &raw);

// One screen in global coordinates: its whole frame and the part that panels and docks leave.
struct PillScreen
{
    QRect frame;
    QRect available;
    bool primary = false;

    friend bool operator==(const PillScreen &, const PillScreen &) = default;
};

// The panel's transparent margin beside the content and on its side away from the screen edge.
inline constexpr int pillPanelMargin = 16;
// The gap between the content and the screen edge it sits against, inside the panel.
inline constexpr int pillScreenGap = 10;
// The room below the content for its shadow, which falls 4 down and fades out over 12.
inline constexpr int pillShadowRoom = 16;
// How far the idle pill's hit area reaches beyond its content.
inline constexpr int pillIdleHitSlop = 10;

// The screen under the pointer: the first whose frame holds it, else the primary one, else the
// first; none without screens.
std::optional<PillScreen> screenUnderPointer(const QList<PillScreen> &screens, QPoint pointer);

// The panel around content of the given size. At the top the panel's edge is the available
// area's edge; at the bottom the panel reaches past it by what the shadow needs below the
// content (the panel takes no input there, see pillHitRect).
QSize pillPanelSize(QSize content, PillPlacement placement);
QRect pillPanelFrame(QSize content, const PillScreen &screen, PillPlacement placement);

// Where content of the given size sits in a panel of the given size, in the panel's
// coordinates: against the screen edge the placement names, centred across. The idle pill's hit
// area reaches further.
QRect pillContentRect(QSize panel, QSize content, PillPlacement placement);
QRect pillHitRect(QSize panel, QSize content, PillPlacement placement, bool idle);

} // namespace talmora
