/*
 * Converts the typing switches to and from a JSON object and keeps them in the settings store,
 * replacing the whole object on each save. Loading reports no failure to its caller: missing,
 * undecodable or incomplete data all end in the defaults.
 */
#include "Shared/TypingPreferences.h"

#include "Codec/JsonCodec.h"
#include "Defaults.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QJsonObject TypingPreferences::toJson() const
{
    return {{"autoCapitalization"_L1, autoCapitalization},
            {"autocorrection"_L1, autocorrection},
            {"predictions"_L1, predictions},
            {"learning"_L1, learning},
            {"learningResetID"_L1, learningResetID}};
}

TypingPreferences TypingPreferences::load(const Defaults &defaults)
{
    const std::optional<QByteArray> data = defaults.data(storageKey);
    if (!data)
        return TypingPreferences::defaults();
    const std::optional<QJsonObject> object = json::decodeObject(*data);
    if (!object)
        return TypingPreferences::defaults();
    // One bad key discards the other four as well, so a newly required key would reset preferences
    // that were stored without it.
    return fromJson(*object).value_or(TypingPreferences::defaults());
}

void TypingPreferences::save(const TypingPreferences &preferences, Defaults &defaults)
{
    defaults.setValue(storageKey, json::encode(preferences.toJson()));
}

std::optional<TypingPreferences> TypingPreferences::fromJson(const QJsonObject &object)
{
    // The reader remembers a failed read, so the single ok() check after the last one covers all
    // five.
    json::ObjectReader reader(object);
    TypingPreferences preferences;
    preferences.autoCapitalization = reader.boolean("autoCapitalization"_L1);
    preferences.autocorrection = reader.boolean("autocorrection"_L1);
    preferences.predictions = reader.boolean("predictions"_L1);
    preferences.learning = reader.boolean("learning"_L1);
    preferences.learningResetID = reader.string("learningResetID"_L1);
    if (!reader.ok())
        return std::nullopt;
    return preferences;
}

} // namespace talmora
