// Writing-choice storage of SharedStore: the per-format preferences, the processing mode that
// follows from the choices, the one-time migration of earlier versions' flat keys, the reset,
// and the snapshot of the choices in force.
#include "Shared/SharedStore.h"

#include "WritingChoices/DictationWritingSnapshot.h"
#include "WritingChoices/Prompts.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// The result is all or nothing: missing data, data that does not decode, or a single entry that
// fails to parse gives an empty map, and formatPreferences then answers with the defaults of the
// format it is asked for.
SharedStore::FormatPreferencesMap SharedStore::formatPreferencesMap() const
{
    const std::optional<QByteArray> data = m_defaults->data(key(SettingsKeys::formatPreferences));
    if (!data)
        return {};
    const std::optional<QJsonValue> value = jsonDecoder().decode(*data);
    if (!value || !value->isObject())
        return {};
    const QJsonObject object = value->toObject();
    FormatPreferencesMap map;
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (!entry.value().isObject())
            return {};
        std::optional<FormatWritingPreferences> preferences =
            FormatWritingPreferences::fromJson(entry.value().toObject());
        if (!preferences)
            return {};
        map.insert(entry.key(), std::move(*preferences));
    }
    return map;
}

// Replaces the whole stored map, so a caller that changes one format must pass the others along.
// Writing the key also marks the migration as done, because migrateFormatPreferences tests for its
// presence.
void SharedStore::setFormatPreferencesMap(const FormatPreferencesMap &map)
{
    QJsonObject object;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        object.insert(entry.key(), entry.value().toJson());
    m_defaults->setValue(key(SettingsKeys::formatPreferences),
                         jsonEncoder().encode(QJsonValue(object)));
}

// Answers true at the first choice that departs from the plain setup. The default tone without
// custom instructions, a format without effective instructions, light polish and an empty
// output-language prompt together give false. Casing and punctuation are not consulted.
bool SharedStore::requiresAI()
{
    const WritingMode tone = mode(currentFormatPreferences().toneID);
    if (tone.id != WritingMode::defaultID)
        return true;
    if (tone.customInstructions && !tone.customInstructions->trimmed().isEmpty())
        return true;
    if (!shape(outputShapeID()).effectiveInstructions().isEmpty())
        return true;
    if (polishLevel() != PolishLevel::light)
        return true;
    return !Prompts::outputLanguage(spokenLanguage(), outputLanguage()).isEmpty();
}

// A missing or unreadable stored mode is derived from the choices and saved at once, so that later
// calls return the saved value instead of deriving it again.
DictationProcessingMode SharedStore::processingMode()
{
    const std::optional<QString> stored = m_defaults->text(key(SettingsKeys::processingMode));
    if (stored) {
        if (const std::optional<DictationProcessingMode> mode =
                DictationProcessingMode::fromRaw(*stored))
            return *mode;
    }
    const DictationProcessingMode derived =
        requiresAI() ? DictationProcessingMode::ai : DictationProcessingMode::local;
    setProcessingMode(derived);
    return derived;
}

// Looks without deriving. Ask this before processingMode, which stores a mode when there is none
// and so makes the answer true.
bool SharedStore::hasStoredProcessingMode() const
{
    const std::optional<QString> stored = m_defaults->text(key(SettingsKeys::processingMode));
    return stored && DictationProcessingMode::fromRaw(*stored);
}

void SharedStore::setProcessingMode(DictationProcessingMode mode)
{
    m_defaults->setValue(key(SettingsKeys::processingMode), mode.toRaw());
}

// Recomputes and stores the mode after a choice has changed. preservingAI matters when no choice
// needs AI: with ai stored, true keeps ai and false falls back to local.
void SharedStore::refreshProcessingMode(bool preservingAI)
{
    const bool storedAI = m_defaults->text(key(SettingsKeys::processingMode)) ==
                          DictationProcessingMode(DictationProcessingMode::ai).toRaw();
    const bool ai = requiresAI() || (preservingAI && storedAI);
    setProcessingMode(ai ? DictationProcessingMode::ai : DictationProcessingMode::local);
}

QString SharedStore::outputShapeID() const
{
    const SettingsKey &shape = SettingsKeys::outputShape;
    return m_defaults->text(key(shape)).value_or(shape.fallbackText());
}

// The closing refresh covers an id that is already stored, for which storeOutputShapeID returns
// before its own refresh. Choosing a format drops a stored ai mode that the choices do not need.
void SharedStore::setOutputShapeID(const QString &id)
{
    migrateFormatPreferences();
    storeOutputShapeID(id);
    refreshProcessingMode(false);
}

void SharedStore::storeOutputShapeID(const QString &id)
{
    // Must run before the key is written: migration files the earlier tone and casing under the
    // format stored at that moment, and counts a stored format as a sign of an existing
    // installation.
    migrateFormatPreferences();
    if (id == outputShapeID())
        return;
    m_defaults->setValue(key(SettingsKeys::outputShape), id);
    refreshProcessingMode(false);
}

WritingMode SharedStore::currentMode()
{
    return mode(currentFormatPreferences().toneID);
}

QString SharedStore::toneID()
{
    return currentFormatPreferences().toneID;
}

void SharedStore::setToneID(const QString &id)
{
    FormatWritingPreferences preferences = currentFormatPreferences();
    preferences.toneID = WritingMode::canonicalID(id);
    // The retired "cool" tone was casual in lower case with light punctuation.
    if (id == WritingMode::legacyCoolID) {
        preferences.casing = Casing::lowercase;
        preferences.punctuation = PunctuationStyle::minimal;
    }
    setCurrentFormatPreferences(preferences);
}

FormatWritingPreferences SharedStore::currentFormatPreferences()
{
    return formatPreferences(outputShapeID());
}

void SharedStore::setCurrentFormatPreferences(const FormatWritingPreferences &preferences)
{
    setFormatPreferences(preferences, outputShapeID());
}

// Migration goes first so that the tone and casing of an earlier installation are found in the
// map. A format without an entry gets its defaults, which are not written back.
FormatWritingPreferences SharedStore::formatPreferences(const QString &shapeID)
{
    migrateFormatPreferences();
    return formatPreferencesMap().value(shapeID, FormatWritingPreferences::defaults(shapeID));
}

void SharedStore::setFormatPreferences(const FormatWritingPreferences &preferences,
                                       const QString &shapeID)
{
    migrateFormatPreferences();
    FormatPreferencesMap map = formatPreferencesMap();
    // Unchanged preferences cause neither a write nor a refresh. A format without an entry is
    // compared with its defaults, so setting exactly those adds no entry.
    if (map.value(shapeID, FormatWritingPreferences::defaults(shapeID)) == preferences)
        return;
    map.insert(shapeID, preferences);
    setFormatPreferencesMap(map);
    // requiresAI reads the preferences of the current format alone, so an edit to another format
    // leaves the mode as it is.
    if (shapeID == outputShapeID())
        refreshProcessingMode(true);
}

// The presence of the preferences key, whatever it holds, means that migration is done. The body
// must not call formatPreferences or currentFormatPreferences before that key is written, as both
// start here and would recurse.
void SharedStore::migrateFormatPreferences()
{
    if (m_defaults->data(key(SettingsKeys::formatPreferences)))
        return;
    const QString shapeID = outputShapeID();
    const FormatWritingPreferences defaults = FormatWritingPreferences::defaults(shapeID);
    const std::optional<QString> legacyTone =
        m_defaults->text(key(SettingsKeys::legacySelectedMode));
    const std::optional<Casing> legacyCasing = [&]() -> std::optional<Casing> {
        const std::optional<QString> text = m_defaults->text(key(SettingsKeys::legacyCasing));
        return text ? Casing::fromRaw(*text) : std::nullopt;
    }();

    const QString toneID = legacyTone ? WritingMode::canonicalID(*legacyTone) : defaults.toneID;
    // The retired tone outranks a stored casing: if it was the earlier tone, the entry becomes
    // lower case with minimal punctuation, whatever the earlier casing key says.
    const Casing casing = legacyTone == WritingMode::legacyCoolID
                              ? Casing(Casing::lowercase)
                              : legacyCasing.value_or(defaults.casing);
    const PunctuationStyle punctuation =
        casing == Casing::lowercase ? PunctuationStyle::minimal : PunctuationStyle::standard;
    // The current format alone receives the earlier choices. A fresh installation gets an entry
    // too, which ends the migration for it.
    setFormatPreferencesMap({{shapeID, {toneID, casing, punctuation, std::nullopt}}});

    const QString languageKey = key(SettingsKeys::defaultOutputLanguage);
    if (m_defaults->text(languageKey))
        return;
    TargetLanguage language = TargetLanguage::asTranscribed;
    const std::optional<QString> legacyTarget =
        m_defaults->text(key(SettingsKeys::legacyTargetLanguage));
    const std::optional<TargetLanguage> target =
        legacyTarget ? TargetLanguage::fromRaw(*legacyTarget) : std::nullopt;
    // The sources in falling order of weight are a readable earlier target, the English flag, then
    // traces of earlier use. For example, no target and a flag of false give asSpoken, even if no
    // other key is stored.
    if (target) {
        language = *target;
    } else if (const std::optional<bool> inEnglish =
                   storedBoolean(SettingsKeys::legacyDraftInEnglish)) {
        language = *inEnglish ? TargetLanguage::english : TargetLanguage::asSpoken;
    } else {
        // An installation of an earlier version kept its words as spoken.
        const bool existing = legacyTone || legacyCasing ||
                              m_defaults->value(key(SettingsKeys::outputShape)) ||
                              m_defaults->value(key(SettingsKeys::spokenLanguage));
        language = existing ? TargetLanguage::asSpoken : TargetLanguage::asTranscribed;
    }
    m_defaults->setValue(languageKey, language.toRaw());
}

Casing SharedStore::casing()
{
    return currentFormatPreferences().casing;
}

void SharedStore::setCasing(Casing casing)
{
    FormatWritingPreferences preferences = currentFormatPreferences();
    preferences.casing = casing;
    setCurrentFormatPreferences(preferences);
}

PunctuationStyle SharedStore::punctuation()
{
    return currentFormatPreferences().punctuation;
}

void SharedStore::setPunctuation(PunctuationStyle punctuation)
{
    FormatWritingPreferences preferences = currentFormatPreferences();
    preferences.punctuation = punctuation;
    setCurrentFormatPreferences(preferences);
}

// The override belongs to the current format. Without one the format follows the shared default,
// so a change of that default changes this result too.
TargetLanguage SharedStore::outputLanguage()
{
    return currentFormatPreferences().outputLanguageOverride.value_or(defaultOutputLanguage());
}

void SharedStore::setOutputLanguageOverride(TargetLanguage language)
{
    FormatWritingPreferences preferences = currentFormatPreferences();
    preferences.outputLanguageOverride = language;
    setCurrentFormatPreferences(preferences);
}

void SharedStore::clearOutputLanguageOverride()
{
    FormatWritingPreferences preferences = currentFormatPreferences();
    preferences.outputLanguageOverride.reset();
    setCurrentFormatPreferences(preferences);
}

TargetLanguage SharedStore::defaultOutputLanguage()
{
    migrateFormatPreferences();
    const std::optional<QString> stored =
        m_defaults->text(key(SettingsKeys::defaultOutputLanguage));
    const std::optional<TargetLanguage> language =
        stored ? TargetLanguage::fromRaw(*stored) : std::nullopt;
    return language.value_or(TargetLanguage::asTranscribed);
}

void SharedStore::setDefaultOutputLanguage(TargetLanguage language)
{
    migrateFormatPreferences();
    if (language == defaultOutputLanguage())
        return;
    m_defaults->setValue(key(SettingsKeys::defaultOutputLanguage), language.toRaw());
    refreshProcessingMode(true);
}

PolishLevel SharedStore::polishLevel() const
{
    const std::optional<QString> stored = m_defaults->text(key(SettingsKeys::polishLevel));
    const std::optional<PolishLevel> level = stored ? PolishLevel::fromRaw(*stored) : std::nullopt;
    return level.value_or(PolishLevel::defaultLevel);
}

void SharedStore::setPolishLevel(PolishLevel level)
{
    if (level == polishLevel())
        return;
    migrateFormatPreferences();
    m_defaults->setValue(key(SettingsKeys::polishLevel), level.toRaw());
    refreshProcessingMode(true);
}

SpokenLanguage SharedStore::spokenLanguage() const
{
    const std::optional<QString> code = m_defaults->text(key(SettingsKeys::spokenLanguage));
    return SpokenLanguage::lookup(code ? std::optional<QStringView>(*code) : std::nullopt);
}

void SharedStore::setSpokenLanguage(const SpokenLanguage &language)
{
    if (language == spokenLanguage())
        return;
    // Migration must run before the key is written. A fresh installation that picks a language
    // first would otherwise count as existing and get asSpoken instead of asTranscribed as its
    // default.
    migrateFormatPreferences();
    m_defaults->setValue(key(SettingsKeys::spokenLanguage), language.code);
    refreshProcessingMode(true);
}

std::optional<STTEnginePreference> SharedStore::speechEnginePreference() const
{
    const std::optional<QString> stored =
        m_defaults->text(key(SettingsKeys::speechEnginePreference));
    return stored ? STTEnginePreference::fromRaw(*stored) : std::nullopt;
}

void SharedStore::setSpeechEnginePreference(const std::optional<STTEnginePreference> &preference)
{
    const QString preferenceKey = key(SettingsKeys::speechEnginePreference);
    if (!preference) {
        m_defaults->remove(preferenceKey);
        return;
    }
    m_defaults->setValue(preferenceKey, preference->toRaw());
}

// The casing and punctuation in force are read first, because switching to the default format
// changes what the current preferences are. The tone, casing, punctuation and language set after
// the switch land in the default format's entry; entries of other formats stay as they were.
void SharedStore::resetWritingChoices()
{
    const FormatWritingPreferences previous = currentFormatPreferences();
    storeOutputShapeID(OutputShape::defaultID.toString());
    setToneID(WritingMode::defaultID.toString());
    setCasing(previous.casing);
    setPunctuation(previous.punctuation);
    setPolishLevel(PolishLevel::light);
    // An explicit override, so that a later change of the default leaves this format alone.
    setOutputLanguageOverride(TargetLanguage::asTranscribed);
    // Has to come last: the setters above may refresh the mode in a way that preserves a stored
    // ai.
    setProcessingMode(DictationProcessingMode::local);
}

// Built here, beside the rules it reads the choices through.
DictationWritingSnapshot::DictationWritingSnapshot(SharedStore &store,
                                                   std::optional<STTEnginePreference> preference)
{
    processing = store.processingMode();
    // Read once and used for both look-ups below, so that the preferences and the shape in the
    // snapshot belong to the same format.
    const QString shapeID = store.outputShapeID();
    const FormatWritingPreferences preferences = store.formatPreferences(shapeID);
    mode = store.mode(preferences.toneID);
    shape = store.shape(shapeID);
    polish = store.polishLevel();
    casing = preferences.casing;
    punctuation = preferences.punctuation;
    spoken = store.spokenLanguage();
    target = preferences.outputLanguageOverride.value_or(store.defaultOutputLanguage());
    // A preference passed in by the caller outranks the stored one for this snapshot and is not
    // saved.
    speechPreference = preference ? preference : store.speechEnginePreference();
}

} // namespace talmora
