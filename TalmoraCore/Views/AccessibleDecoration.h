#pragma once

class QMetaObject;

namespace talmora {

// Marks a widget class as decoration for assistive technology: its widgets are reported as
// invisible graphics without a name, which screen readers pass over. Qt widgets have no switch
// of their own for this; an accessibility factory answers for the marked classes. Main thread.
void treatAsDecoration(const QMetaObject &type);

} // namespace talmora
