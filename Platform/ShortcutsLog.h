#pragma once

#include <QLoggingCategory>

namespace talmora {

// The global shortcuts: the hot keys, the key monitor and the bindings that use them.
Q_DECLARE_LOGGING_CATEGORY(shortcutsLog)

} // namespace talmora
