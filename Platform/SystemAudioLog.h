#pragma once

#include <QLoggingCategory>

namespace talmora {

// What the machine plays: the audio server's monitor and the tap that reads it.
Q_DECLARE_LOGGING_CATEGORY(systemAudioLog)

} // namespace talmora
