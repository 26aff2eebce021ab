#pragma once

#include "Vocabulary/Casing.h"
#include "Vocabulary/SpeechEngine.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/DictationProcessingMode.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/PolishLevel.h"
#include "WritingChoices/PunctuationStyle.h"
#include "WritingChoices/WritingMode.h"

#include <QJsonObject>

#include <optional>

namespace talmora {

struct DictationRoute;
class SharedStore;

// Every writing choice of one dictation, frozen when it starts. Travels between processes
// inside the command and engine-state records.
struct DictationWritingSnapshot
{
    DictationWritingSnapshot() = default;
    // Without a punctuation style, lowercase casing takes minimal punctuation and the others
    // standard.
    DictationWritingSnapshot(DictationProcessingMode processing, WritingMode mode,
                             OutputShape shape, PolishLevel polish, Casing casing,
                             std::optional<PunctuationStyle> punctuation, SpokenLanguage spoken,
                             TargetLanguage target,
                             std::optional<STTEnginePreference> speechPreference);
    // The choices in force in the store; the speech-engine preference given, or else the
    // stored one. Reading may store the derived processing mode.
    explicit DictationWritingSnapshot(SharedStore &store,
                                      std::optional<STTEnginePreference> speechPreference = {});

    DictationProcessingMode processing;
    WritingMode mode;
    OutputShape shape;
    PolishLevel polish;
    Casing casing;
    PunctuationStyle punctuation;
    SpokenLanguage spoken;
    TargetLanguage target;
    std::optional<STTEnginePreference> speechPreference;

    // The route of these choices.
    DictationRoute route() const;

    QJsonObject toJson() const;
    static std::optional<DictationWritingSnapshot> fromJson(const QJsonObject &object);

    friend bool operator==(const DictationWritingSnapshot &,
                           const DictationWritingSnapshot &) = default;
};

} // namespace talmora
