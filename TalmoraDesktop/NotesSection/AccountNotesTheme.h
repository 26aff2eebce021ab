#pragma once

#include <QColor>
#include <QPalette>

namespace talmora {

// The eight colours the notes screens and the meeting stage draw with, handed in by the host.
struct AccountNotesTheme
{
    QColor surface;
    QColor editor;
    QColor ink;
    QColor muted;
    QColor rule;
    QColor focus;
    QColor onAccent;
    QColor alarm;

    // The meetings section's palette, light or dark.
    static AccountNotesTheme meetings(bool dark);
    // The meetings section's palette for the application's current appearance.
    static AccountNotesTheme meetings();
    // Built from the desktop's own colours.
    static AccountNotesTheme standard(const QPalette &palette);

    friend bool operator==(const AccountNotesTheme &, const AccountNotesTheme &) = default;
};

} // namespace talmora
