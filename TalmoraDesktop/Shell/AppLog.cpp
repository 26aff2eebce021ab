/*
 * Defines the logging category that the shell's messages go through.
 */
#include "Shell/AppLog.h"

namespace talmora {

Q_LOGGING_CATEGORY(appLog, "com.kelvanor.talmora.app")

} // namespace talmora
