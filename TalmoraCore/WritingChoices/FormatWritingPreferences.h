#pragma once

#include "Vocabulary/Casing.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/PunctuationStyle.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace talmora {

// The writing choices that belong to one format.
struct FormatWritingPreferences
{
    QString toneID;
    Casing casing;
    PunctuationStyle punctuation;
    // Absent: the general output language applies.
    std::optional<TargetLanguage> outputLanguageOverride;

    // What a format has before the user changes it; the ids are compared exactly.
    static FormatWritingPreferences defaults(QStringView formatID);

    QJsonObject toJson() const;
    static std::optional<FormatWritingPreferences> fromJson(const QJsonObject &object);

    friend bool operator==(const FormatWritingPreferences &,
                           const FormatWritingPreferences &) = default;
};

} // namespace talmora
