#pragma once

#include "Brand/Brand.h"

#include <QRectF>
#include <QSize>
#include <QString>

class QFontMetrics;
class QPainter;
class QWidget;

namespace talmora {

// The face every picker of the kit wears, a menu button's as a combo box's: the capsule of the
// kit's buttons of a kind, an optional symbol, the title and the kit's chevron at the trailing
// end, in the title's colour.
namespace PickerFace {

struct Content
{
    // Carries "&&" for each "&" it shows (see Brand::literalAmpersands).
    QString title;
    // The symbol before the title; none when empty.
    QString symbol;
};

// The size that shows a title of a width whole, with room for a symbol when there is one.
QSize size(const QFontMetrics &metrics, int titleWidth, bool withSymbol);
// The width a picker of a width leaves to its title.
int titleRoom(int width, bool withSymbol);
// Where the chevron sits in a picker's rectangle.
QRectF chevronRect(const QRectF &bounds);
// Paints the face over the whole of the picker, for its state (enabled, pressed, with the focus
// ring), and the content on it.
void paint(QPainter &painter, const QWidget &picker, BrandButton::Kind kind, bool pressed,
           const Content &content);

} // namespace PickerFace

} // namespace talmora
