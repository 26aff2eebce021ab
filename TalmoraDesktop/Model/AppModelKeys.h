#pragma once

#include <QLatin1StringView>

// The names under which the model keeps its preferences and device-local values.
namespace talmora {

// The local defaults suite of the application: its preferences and its SharedStore.
inline constexpr QLatin1StringView localSuite{"com.kelvanor.talmora.mac.local"};

inline constexpr QLatin1StringView autoInsertKey{"mac.autoInsert"};
inline constexpr QLatin1StringView soundsKey{"mac.sounds"};
inline constexpr QLatin1StringView microphoneKey{"mac.microphone"};
inline constexpr QLatin1StringView microphoneUIDKey{"mac.microphoneUID"};
inline constexpr QLatin1StringView hintDismissedKey{"hint.dismissed"};
inline constexpr QLatin1StringView signedOutKey{"account.signedOut"};
inline constexpr QLatin1StringView rewriteExplainedKey{"mac.rewriteExplained"};
inline constexpr QLatin1StringView insertionExplainedKey{"mac.insertionExplained"};
inline constexpr QLatin1StringView insertedOnceKey{"mac.insertedOnce"};
// The device-local value of the account store that keeps unfinished words.
inline constexpr QLatin1StringView recoveryValueName{"recovery"};
// The device-local value of the account store that keeps a draft too long for the
// synced draft while another account is signed in.
inline constexpr QLatin1StringView longDraftValueName{"longDraft"};

// The application property the program entry sets from its build: a Boolean true marks
// a local build, which offers e-mail sign-in only.
inline constexpr QLatin1StringView localBuildProperty{"TalmoraLocalBuild"};

} // namespace talmora
