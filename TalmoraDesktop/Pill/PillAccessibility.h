#pragma once

#include <QtGlobal>

namespace talmora {

// Tells Qt's accessibility, once per process, what the pill's widgets are beyond their names:
// the level bars and the pulse dots are decoration that assistive technology passes over, and
// the capture card offers "stop".
void installPillAccessibility();

} // namespace talmora
