#pragma once

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace talmora {

class Defaults;

// The keyboard's typing switches, kept as JSON under one plain settings key.
struct TypingPreferences
{
    static constexpr QLatin1StringView storageKey{"keyboard.typingPreferences"};

    bool autoCapitalization = true;
    bool autocorrection = true;
    bool predictions = true;
    bool learning = true;
    QString learningResetID;

    static TypingPreferences defaults() { return {}; }

    // The stored preferences; the defaults when nothing readable is stored.
    static TypingPreferences load(const Defaults &defaults);
    // Stores the preferences as JSON data under the plain key.
    static void save(const TypingPreferences &preferences, Defaults &defaults);

    QJsonObject toJson() const;
    // All five keys are required.
    static std::optional<TypingPreferences> fromJson(const QJsonObject &object);

    friend bool operator==(const TypingPreferences &, const TypingPreferences &) = default;
};

} // namespace talmora
