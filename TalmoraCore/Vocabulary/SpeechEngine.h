#pragma once

#include "Vocabulary/SpokenLanguage.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <chrono>
#include <optional>
#include <variant>

namespace talmora {

// The user's choice of speech engine, stored by its raw value.
class STTEnginePreference
{
public:
    enum Value
    {
        automatic,
        onDevice,
        cloud
    };

    STTEnginePreference() = default;
    constexpr STTEnginePreference(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    static std::optional<STTEnginePreference> fromRaw(QStringView text);
    static QList<STTEnginePreference> allCases();

    QString title() const;
    QString shortTitle() const;

    // Whether this preference can hear the language at all. A cloud preference without online
    // permission cannot, although resolved and decide fall back to the device then.
    bool canListen(const SpokenLanguage &language, bool onDeviceAvailable, bool cloudAllowed) const;
    // What the preference turns into for the language: onDevice, cloud, or none when no engine
    // can hear it.
    std::optional<STTEnginePreference> resolved(const SpokenLanguage &language,
                                                bool onDeviceAvailable, bool cloudAllowed) const;

private:
    Value m_value = automatic;
};

// What the device can hear on its own.
struct SpeechCapabilities
{
    // The newer on-device transcriber is available.
    bool onDevice = false;
    // The older on-device recogniser is available.
    bool legacyOnDevice = false;

    friend bool operator==(const SpeechCapabilities &, const SpeechCapabilities &) = default;
};

// Why no engine can run.
enum class SpeechUnavailable
{
    // Not English: only the online engine could hear it, and the decision does not use it.
    languageNeedsCloud,
    // English, but no on-device engine, and the decision does not use the online engine.
    deviceCannotListen,
};

class SpeechEngineDecision;

// The engine that hears a dictation.
class SpeechEngine
{
public:
    enum Value
    {
        onDevice,
        legacyOnDevice,
        cloud
    };

    constexpr SpeechEngine(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    static std::optional<SpeechEngine> fromRaw(QStringView text);

    constexpr bool isOnDevice() const { return m_value == onDevice || m_value == legacyOnDevice; }

    // The one place that decides which engine hears a dictation. Pure; never fails.
    static SpeechEngineDecision decide(STTEnginePreference preference,
                                       const SpokenLanguage &language,
                                       const SpeechCapabilities &capabilities, bool cloudAllowed);

private:
    Value m_value;
};

// Either an engine to run or the reason why none can.
class SpeechEngineDecision
{
public:
    static SpeechEngineDecision run(SpeechEngine engine) { return SpeechEngineDecision(engine); }
    static SpeechEngineDecision unavailable(SpeechUnavailable reason)
    {
        return SpeechEngineDecision(reason);
    }

    // The engine of a run decision; absent when unavailable.
    std::optional<SpeechEngine> engine() const;
    // The reason of an unavailable decision; absent when an engine runs.
    std::optional<SpeechUnavailable> unavailableReason() const;

    friend bool operator==(const SpeechEngineDecision &, const SpeechEngineDecision &) = default;

private:
    explicit SpeechEngineDecision(std::variant<SpeechEngine, SpeechUnavailable> value)
        : m_value(value)
    {
    }

    std::variant<SpeechEngine, SpeechUnavailable> m_value;
};

// Raised when the device finds no recognition locale for the spoken language.
struct SpeechUnavailableError
{
    // The English name of the spoken language.
    QString language;

    QString description() const;

    friend bool operator==(const SpeechUnavailableError &,
                           const SpeechUnavailableError &) = default;
};

// The five fixed limits of a recording take, in order; the speech components decide which wait
// each one bounds.
namespace TakeTimeouts {
inline constexpr std::array<std::chrono::seconds, 5> limits{
    std::chrono::seconds(15), std::chrono::seconds(8), std::chrono::seconds(8),
    std::chrono::seconds(10), std::chrono::seconds(2)};
} // namespace TakeTimeouts

} // namespace talmora
