#pragma once

#include "Vocabulary/Casing.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/DictationProcessingMode.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/PolishLevel.h"
#include "WritingChoices/PunctuationStyle.h"
#include "WritingChoices/WritingMode.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace talmora {

struct DictationRoute;

// The writing choices in force for one dictation: the defaults, or an app's saved set merged
// over them, with the names of saved choices that could not be honoured.
struct DictationWriting
{
    // One app's saved set: the seven texts of saveWritingChoicesForApp.
    using SavedChoices = QMap<QString, QString>;

    // The keys of a saved set.
    static constexpr QLatin1StringView processingKey{"processing"};
    static constexpr QLatin1StringView styleKey{"style"};
    static constexpr QLatin1StringView shapeKey{"shape"};
    static constexpr QLatin1StringView languageKey{"language"};
    static constexpr QLatin1StringView polishKey{"polish"};
    static constexpr QLatin1StringView casingKey{"casing"};
    static constexpr QLatin1StringView punctuationKey{"punctuation"};

    DictationProcessingMode processing;
    WritingMode mode;
    OutputShape shape;
    PolishLevel polish;
    Casing casing;
    PunctuationStyle punctuation;
    SpokenLanguage spoken;
    TargetLanguage target;
    QStringList unavailableChoices;

    // The saved set over the base; an empty set gives the base unchanged. Unknown processing,
    // tone, format or language values are named in unavailableChoices; unknown polish, casing
    // or punctuation values are dropped.
    static DictationWriting resolve(const SavedChoices &saved, const DictationWriting &base,
                                    const QList<WritingMode> &tones,
                                    const QList<OutputShape> &formats);

    DictationRoute route() const;
    // Why a dictation with these choices must not run: unavailable saved choices, else the
    // route's conflict.
    std::optional<QString> conflict() const;

    friend bool operator==(const DictationWriting &, const DictationWriting &) = default;
};

} // namespace talmora
