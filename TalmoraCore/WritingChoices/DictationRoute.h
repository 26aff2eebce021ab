#pragma once

#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/DictationProcessingMode.h"
#include "WritingChoices/PolishLevel.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace talmora {

struct OutputShape;
struct WritingMode;

// What a set of writing choices needs the AI rewrite for, and whether the chosen processing
// mode contradicts that.
struct DictationRoute
{
    DictationProcessingMode processing;
    // Short phrases naming each thing that needs the AI rewrite, in a fixed order.
    QStringList requirements;
    // Only for local processing of choices that need the AI rewrite.
    std::optional<QString> conflict;

    static DictationRoute resolve(DictationProcessingMode processing, const WritingMode &tone,
                                  const OutputShape &shape, PolishLevel polish,
                                  const SpokenLanguage &spoken, TargetLanguage target);

    // The paragraph that describes a processing mode; a replacement text wins.
    static QString processingDetail(DictationProcessingMode processing,
                                    const QStringList &requirements,
                                    const std::optional<QString> &replacement = std::nullopt);

    friend bool operator==(const DictationRoute &, const DictationRoute &) = default;
};

} // namespace talmora
