#pragma once

#include <QLatin1StringView>

#include <chrono>

namespace talmora {

// Fixed identifiers and the limits that every process sharing the app group must agree on.
namespace TalmoraConstants {

inline constexpr QLatin1StringView urlScheme{"talmora"};
inline constexpr QLatin1StringView appGroup{"group.com.kelvanor.talmora"};
// Also the logging subsystem of the core and the start of cross-process notification names.
inline constexpr QLatin1StringView bundlePrefix{"com.kelvanor.talmora"};
inline constexpr QLatin1StringView keyboardBundleID{"com.kelvanor.talmora.keyboard"};

// A dictation engine counts as running while its last heartbeat is younger than this.
inline constexpr std::chrono::duration<double> engineHeartbeatFreshness{5.0};
// The idle time-out when nothing or a value below 1 is stored.
inline constexpr int defaultIdleTimeoutMinutes = 15;
// A dictation command counts as fresh while it is at most this old.
inline constexpr std::chrono::duration<double> commandFreshness{15.0};
// A pending keyboard command is honoured for at most this long.
inline constexpr std::chrono::duration<double> pendingCommandLifetime{1800.0};
// The number of newest dictation results that the history keeps and shows.
inline constexpr int historyLimit = 200;

} // namespace TalmoraConstants

} // namespace talmora
