/*
 * Holds the one definition of the logging category its header declares.
 */
#include "linux/SystemLog.h"

namespace talmora {

Q_LOGGING_CATEGORY(systemLog, "com.kelvanor.talmora.system")

} // namespace talmora
