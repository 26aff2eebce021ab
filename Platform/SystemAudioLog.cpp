#include "SystemAudioLog.h"

namespace talmora {

Q_LOGGING_CATEGORY(systemAudioLog, "com.kelvanor.talmora.mac.system-audio")

} // namespace talmora
