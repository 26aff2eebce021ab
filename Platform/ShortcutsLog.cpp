/*
 * Defines, once for the program, the category that shortcut messages are logged under.
 */
#include "ShortcutsLog.h"

namespace talmora {

Q_LOGGING_CATEGORY(shortcutsLog, "com.kelvanor.talmora.shortcuts")

} // namespace talmora
