/*
 * Fills the notes colours from either fixed dark and light pairs or the roles of a given desktop
 * palette.
 */
#include "NotesSection/AccountNotesTheme.h"

#include "Brand/Brand.h"

#include <QApplication>

namespace talmora {

AccountNotesTheme AccountNotesTheme::meetings(bool dark)
{
    // Each pair below gives the dark value first: surface is 0x050505 in dark, 0xF4F3EE in light.
    const auto colour = [dark](quint32 darkValue, quint32 lightValue) {
        return Brand::dynamicColor(darkValue, lightValue, dark);
    };
    return {
        .surface = colour(0x050505, 0xF4F3EE),
        .editor = colour(0x0F0F0E, 0xFFFFFF),
        .ink = colour(0xF4F3EE, 0x050505),
        .muted = colour(0x8A8A85, 0x63635E),
        .rule = colour(0x222221, 0xD8D7D0),
        .focus = colour(0xF4F3EE, 0x050505),
        .onAccent = colour(0x050505, 0xF4F3EE),
        .alarm = colour(0xFF8A7A, 0xB3261E),
    };
}

AccountNotesTheme AccountNotesTheme::meetings()
{
    // The palette is read at the call, so a returned theme does not follow later appearance
    // changes.
    return meetings(Brand::isDark(QApplication::palette()));
}

AccountNotesTheme AccountNotesTheme::standard(const QPalette &palette)
{
    // onAccent and alarm stay white and red whatever the palette holds.
    return {
        .surface = palette.color(QPalette::Window),
        .editor = palette.color(QPalette::Base),
        .ink = palette.color(QPalette::WindowText),
        .muted = palette.color(QPalette::PlaceholderText),
        .rule = palette.color(QPalette::Mid),
        .focus = palette.color(QPalette::Highlight),
        .onAccent = Qt::white,
        .alarm = Qt::red,
    };
}

} // namespace talmora
