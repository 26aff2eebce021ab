#pragma once

#include <QIcon>
#include <QString>

namespace talmora {

// The icon of a platform symbol name ("checkmark", "globe", "waveform"): the desktop theme's
// icon closest in meaning, or a small drawing of our own where the theme has none, so that every
// icon shows on any theme.
QIcon macSymbol(const QString &symbolName);

} // namespace talmora
