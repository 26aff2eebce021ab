#include "ShortcutsLog.h"

namespace talmora {

Q_LOGGING_CATEGORY(shortcutsLog, "com.kelvanor.talmora.mac.shortcuts")

} // namespace talmora
