/*
 * Defines, once for the program, the category that system audio messages are logged under.
 */
#include "SystemAudioLog.h"

namespace talmora {

Q_LOGGING_CATEGORY(systemAudioLog, "com.kelvanor.talmora.system-audio")

} // namespace talmora
