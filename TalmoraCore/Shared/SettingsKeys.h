/*
 * Defines the settings keys as compile-time constants, each joining a stored name to a scope and a
 * typed fallback. SharedStore turns a key into the name it reads or writes: an owner key gets a
 * prefix built from the current account, a plain key is used as it stands. Where a read finds
 * nothing, an accessor can take the fallback from the key through the method that matches its
 * type. The names identify data already stored, so changing one leaves the old value behind,
 * unread.
 */
#pragma once

#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include <variant>

namespace talmora {

// One key of the shared store's settings suite: its name, whether every owning account keeps
// its own copy, and what a read gives when nothing readable is stored.
struct SettingsKey
{
    enum class Scope
    {
        // Stored as "owner.", the account in Base64, a dot and the name, so a switch of account
        // switches the value too.
        owner,
        // Stored under the bare name, so the value stays the same whichever account is active.
        plain
    };

    // The read gives no value.
    struct None
    {
        // A variant can be compared only when each of its alternatives can, so the empty markers
        // need this too.
        friend constexpr bool operator==(None, None) = default;
    };
    // The key's accessor works the value out from other keys or records.
    struct Derived
    {
        friend constexpr bool operator==(Derived, Derived) = default;
    };
    // The earliest representable date.
    struct DistantPast
    {
        friend constexpr bool operator==(DistantPast, DistantPast) = default;
    };
    using Fallback = std::variant<None, Derived, DistantPast, QLatin1StringView, qint64, bool>;

    // The view does not own its characters, so it must refer to text that outlives the key, as a
    // literal does.
    QLatin1StringView name;
    Scope scope;
    // A reader must ask for the alternative held here: fallbackInteger() on a text key asserts, or
    // gives 0 where asserts are compiled out.
    Fallback fallback;

    QString fallbackText() const;
    qint64 fallbackInteger() const;
    bool fallbackBoolean() const;

    // Supplies the date for the DistantPast marker, which carries no value itself.
    static QDateTime distantPast();
};

namespace SettingsKeys {

using namespace Qt::Literals::StringLiterals;
using Scope = SettingsKey::Scope;
using None = SettingsKey::None;
using Derived = SettingsKey::Derived;
using DistantPast = SettingsKey::DistantPast;

// Writing choices.
inline constexpr SettingsKey processingMode{"dictation.processingMode"_L1, Scope::owner, Derived{}};
inline constexpr SettingsKey outputShape{"output.shape"_L1, Scope::owner, "message"_L1};
inline constexpr SettingsKey formatPreferences{"writing.formatPreferences.v1"_L1, Scope::owner,
                                               Derived{}};
inline constexpr SettingsKey defaultOutputLanguage{"writing.defaultOutputLanguage"_L1, Scope::owner,
                                                   "asTranscribed"_L1};
// Kept once for all accounts, unlike the output shape and language above.
inline constexpr SettingsKey polishLevel{"polish.level"_L1, Scope::plain, "light"_L1};
inline constexpr SettingsKey spokenLanguage{"settings.spokenLanguage"_L1, Scope::plain, Derived{}};
inline constexpr SettingsKey speechEnginePreference{"settings.speechEnginePreference"_L1,
                                                    Scope::plain, None{}};

// Consent.
inline constexpr SettingsKey openAIConsentVersion{"privacy.openAIConsentVersion"_L1, Scope::plain,
                                                  qint64{0}};
// Counts only together with the sharing consent: SharedStore checks both, and withdrawing the
// sharing consent removes this key.
inline constexpr SettingsKey screenshotConsentVersion{"privacy.screenshotConsentVersion"_L1,
                                                      Scope::plain, qint64{0}};
// SharedStore compares this with version 2, so the fallback 0 reads as not reviewed.
inline constexpr SettingsKey reviewedVersion{"privacy.reviewedVersion"_L1, Scope::plain, qint64{0}};

// Hand-off slots between the keyboard and the dictation engine.
inline constexpr SettingsKey command{"dictation.command"_L1, Scope::owner, None{}};
inline constexpr SettingsKey result{"dictation.result"_L1, Scope::owner, None{}};
inline constexpr SettingsKey partial{"dictation.partial"_L1, Scope::owner, ""_L1};
// Left by earlier versions; only ever removed.
inline constexpr SettingsKey lastRaw{"dictation.lastRaw"_L1, Scope::plain, None{}};
inline constexpr SettingsKey engineHeartbeat{"engine.heartbeat"_L1, Scope::plain, None{}};
// SharedStore::engineState() supplies the idle state when it gets no stored one.
inline constexpr SettingsKey engineState{"engine.state"_L1, Scope::owner, Derived{}};
inline constexpr SettingsKey pendingTarget{"keyboard.pendingTarget"_L1, Scope::owner, None{}};
inline constexpr SettingsKey lastInsertedText{"keyboard.lastInsertedText"_L1, Scope::owner, None{}};
inline constexpr SettingsKey lastInsertedField{"keyboard.lastInsertedField"_L1, Scope::owner,
                                               None{}};
inline constexpr SettingsKey lastInsertedResultID{"keyboard.lastInsertedResultID"_L1, Scope::owner,
                                                  None{}};
// Plain, while the text, field and result ID of the last insertion are kept per account.
inline constexpr SettingsKey lastInsertedDocumentID{"keyboard.lastInsertedDocumentID"_L1,
                                                    Scope::plain, None{}};
inline constexpr SettingsKey pendingCommandID{"keyboard.pendingCommandID"_L1, Scope::owner, None{}};
// Dates the pendingCommandID; livePendingCommandID() treats an ID without a date here as expired.
inline constexpr SettingsKey pendingCommandAt{"keyboard.pendingCommandAt"_L1, Scope::owner, None{}};
inline constexpr SettingsKey acknowledgedStateAt{"keyboard.acknowledgedStateAt"_L1, Scope::plain,
                                                 DistantPast{}};
inline constexpr SettingsKey acknowledgedCommandID{"keyboard.acknowledgedCommandID"_L1,
                                                   Scope::plain, None{}};
inline constexpr SettingsKey armedReplyPath{"keyboard.armedReplyPath"_L1, Scope::owner, None{}};
// Plain, while armedReplyPath is kept per account: a switch of account changes the path seen but
// not the intent.
inline constexpr SettingsKey armedReplyIntent{"keyboard.armedReplyIntent"_L1, Scope::plain,
                                              "reply"_L1};
inline constexpr SettingsKey hasConnected{"keyboard.hasConnected"_L1, Scope::plain, false};
inline constexpr SettingsKey typingPreferences{"keyboard.typingPreferences"_L1, Scope::plain,
                                               Derived{}};
// When nothing is stored, the answer comes from the reviewed version, the sharing consent and
// hasConnected; a stored false still wins over them.
inline constexpr SettingsKey keyboardCompleted{"onboarding.keyboardCompleted"_L1, Scope::plain,
                                               Derived{}};
inline constexpr SettingsKey keyboardCheckID{"onboarding.keyboardCheckID"_L1, Scope::plain, None{}};
// Equals keyboardCheckID once that check is confirmed; a new check ID makes the two differ again.
inline constexpr SettingsKey keyboardConfirmedID{"onboarding.keyboardConfirmedID"_L1, Scope::plain,
                                                 None{}};

// Values of earlier versions, read only by the one-time migration of the writing choices.
inline constexpr SettingsKey legacySelectedMode{"modes.selected"_L1, Scope::owner, None{}};
inline constexpr SettingsKey legacyCasing{"output.casing"_L1, Scope::plain, None{}};
inline constexpr SettingsKey legacyTargetLanguage{"settings.targetLanguage"_L1, Scope::plain,
                                                  None{}};
inline constexpr SettingsKey legacyDraftInEnglish{"settings.draftInEnglish"_L1, Scope::plain,
                                                  None{}};

// Device settings and relayed signals.
inline constexpr SettingsKey keyHaptics{"settings.keyHaptics"_L1, Scope::plain, true};
inline constexpr SettingsKey idleTimeoutMinutes{"settings.idleTimeoutMinutes"_L1, Scope::plain,
                                                qint64{15}};
inline constexpr SettingsKey relayedSignals{"telemetry.relayedSignals"_L1, Scope::plain, Derived{}};

inline constexpr SettingsKey accountMigration{"account.migration.v1"_L1, Scope::plain, false};

} // namespace SettingsKeys

} // namespace talmora
