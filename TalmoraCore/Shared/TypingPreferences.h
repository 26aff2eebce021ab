#pragma once

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace talmora {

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

    QJsonObject toJson() const;
    // All five keys are required.
    static std::optional<TypingPreferences> fromJson(const QJsonObject &object);

    friend bool operator==(const TypingPreferences &, const TypingPreferences &) = default;
};

} // namespace talmora
