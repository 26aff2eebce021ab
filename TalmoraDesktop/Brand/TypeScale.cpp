/*
 * Builds fonts from the application's font or the desktop's fixed-width font, replacing only size
 * and weight; QFont takes whole pixel sizes, so 12.5 is rounded to 13.
 */
#include "Brand/TypeScale.h"

#include <QApplication>
#include <QFontDatabase>

namespace talmora::TypeScale {

QFont font(double pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

QFont sectionHeader()
{
    return font(callout, QFont::DemiBold);
}

QFont monospaced(double pixels, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

} // namespace talmora::TypeScale
