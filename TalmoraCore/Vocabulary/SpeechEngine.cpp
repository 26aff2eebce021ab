/*
 * Settles which engine hears a dictation from the user's preference, the spoken language, the
 * device's abilities and the permission to go online. canListen answers strictly for the chosen
 * preference, resolved gives the preference that takes effect, and decide names the concrete
 * engine or the reason there is none. resolved and decide hold the same fallback rule in separate
 * switches, so a change to one needs the same change in the other.
 */
#include "Vocabulary/SpeechEngine.h"

#include "Vocabulary/RawValue.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The three preference tables are indexed by STTEnginePreference::Value.
constexpr std::array<QStringView, 3> kPreferenceRawValues{u"automatic", u"onDevice", u"cloud"};
constexpr std::array<QStringView, 3> kPreferenceTitles{u"Automatic", u"This Phone", u"Cloud"};
constexpr std::array<QStringView, 3> kPreferenceShortTitles{u"Auto", u"This Phone", u"Cloud"};
// Indexed by SpeechEngine::Value, which is numbered differently: cloud is 2 in both enums, but 1
// is legacyOnDevice here and onDevice in the preference.
constexpr std::array<QStringView, 3> kEngineRawValues{u"onDevice", u"legacyOnDevice", u"cloud"};

// English is the only language the device hears on its own.
bool hearsLocally(const SpokenLanguage &language, bool onDeviceAvailable)
{
    return language.isEnglish() && onDeviceAvailable;
}

} // namespace

QString STTEnginePreference::toRaw() const
{
    return kPreferenceRawValues[m_value].toString();
}

std::optional<STTEnginePreference> STTEnginePreference::fromRaw(QStringView text)
{
    return raw::caseOf<STTEnginePreference>(kPreferenceRawValues, text);
}

QList<STTEnginePreference> STTEnginePreference::allCases()
{
    return raw::allCases<STTEnginePreference, kPreferenceRawValues.size()>();
}

QString STTEnginePreference::title() const
{
    return kPreferenceTitles[m_value].toString();
}

QString STTEnginePreference::shortTitle() const
{
    return kPreferenceShortTitles[m_value].toString();
}

bool STTEnginePreference::canListen(const SpokenLanguage &language, bool onDeviceAvailable,
                                    bool cloudAllowed) const
{
    const bool local = hearsLocally(language, onDeviceAvailable);
    // English on a capable device with cloudAllowed false gives true for automatic and onDevice
    // but false for cloud; Hindi without the cloud gives false for all three.
    switch (m_value) {
    case automatic:
        return local || cloudAllowed;
    case onDevice:
        return local;
    case cloud:
        return cloudAllowed;
    }
    return false;
}

std::optional<STTEnginePreference> STTEnginePreference::resolved(const SpokenLanguage &language,
                                                                 bool onDeviceAvailable,
                                                                 bool cloudAllowed) const
{
    const bool local = hearsLocally(language, onDeviceAvailable);
    // Cases that break share the last line: onDevice if the device hears the language, otherwise
    // none. A cloud preference that is not allowed thus becomes onDevice for English on a capable
    // device and none for Tamil.
    switch (m_value) {
    case onDevice:
        break;
    case cloud:
        if (cloudAllowed)
            return cloud;
        break;
    case automatic:
        if (!local && cloudAllowed)
            return cloud;
        break;
    }
    return local ? std::optional<STTEnginePreference>(onDevice) : std::nullopt;
}

QString SpeechEngine::toRaw() const
{
    return kEngineRawValues[m_value].toString();
}

std::optional<SpeechEngine> SpeechEngine::fromRaw(QStringView text)
{
    return raw::caseOf<SpeechEngine>(kEngineRawValues, text);
}

SpeechEngineDecision SpeechEngine::decide(STTEnginePreference preference,
                                          const SpokenLanguage &language,
                                          const SpeechCapabilities &capabilities, bool cloudAllowed)
{
    // 1. English and an on-device engine.
    const bool english = language.isEnglish();
    const bool hasOnDevice = capabilities.onDevice || capabilities.legacyOnDevice;

    // 2. The local decision; the newer engine wins when both are available.
    const bool runsLocally = english && hasOnDevice;
    // The language is tested before the device: Tamil gives languageNeedsCloud even where both
    // on-device engines exist, and English with neither gives deviceCannotListen.
    SpeechEngineDecision local = SpeechEngineDecision::unavailable(
        english ? SpeechUnavailable::deviceCannotListen : SpeechUnavailable::languageNeedsCloud);
    if (runsLocally)
        local = SpeechEngineDecision::run(capabilities.onDevice ? onDevice : legacyOnDevice);

    // 3. By preference.
    switch (preference) {
    case STTEnginePreference::onDevice:
        return local;
    case STTEnginePreference::cloud:
        // A cloud preference that is not allowed falls back to the local decision, which may
        // itself be a reason and not an engine.
        return cloudAllowed ? SpeechEngineDecision::run(cloud) : local;
    case STTEnginePreference::automatic:
        // Automatic stays on the device whenever it can. Without the cloud it returns the local
        // decision too, so that the reason reaches the caller.
        if (runsLocally || !cloudAllowed)
            return local;
        return SpeechEngineDecision::run(cloud);
    }
    return local;
}

std::optional<SpeechEngine> SpeechEngineDecision::engine() const
{
    // get_if yields null when the variant holds the reason, so asking for the wrong half gives an
    // absent value and not an exception.
    if (const SpeechEngine *engine = std::get_if<SpeechEngine>(&m_value))
        return *engine;
    return std::nullopt;
}

std::optional<SpeechUnavailable> SpeechEngineDecision::unavailableReason() const
{
    if (const SpeechUnavailable *reason = std::get_if<SpeechUnavailable>(&m_value))
        return *reason;
    return std::nullopt;
}

QString SpeechUnavailableError::description() const
{
    return u"this device can't listen in "_s + language +
           u" on its own. choose another speech engine in settings."_s;
}

} // namespace talmora
