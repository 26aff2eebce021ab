#pragma once

#include "Shared/DictationResult.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace talmora {

// The user's usage statistics over a list of dictation results.
struct UsageMetrics
{
    struct WordFrequency
    {
        QString word;
        qint64 count = 0;

        friend bool operator==(const WordFrequency &, const WordFrequency &) = default;
    };

    struct EngineBreakdown
    {
        qint64 onDevice = 0;
        qint64 cloud = 0;
        qint64 unattributed = 0;

        qint64 total() const { return onDevice + cloud + unattributed; }

        friend bool operator==(const EngineBreakdown &, const EngineBreakdown &) = default;
    };

    // The typing speed against which the time saved is estimated.
    static constexpr int typingWordsPerMinute = 40;

    // The statistics of the results; mostUsedWords keeps at most topWords entries.
    UsageMetrics(const QList<DictationResult> &results, int topWords);

    // The lower-cased words of a text: runs of letters, numbers and apostrophes, without
    // apostrophes at either end.
    static QStringList words(QStringView text);

    qint64 totalUses = 0;
    qint64 totalWords = 0;
    double speakingTime = 0;
    std::optional<qint64> averageWordsPerMinute;
    std::optional<double> estimatedTimeSaved;
    QList<WordFrequency> mostUsedWords;
    EngineBreakdown engineBreakdown;

    friend bool operator==(const UsageMetrics &, const UsageMetrics &) = default;
};

// The billed audio seconds of a realtime transcription event.
namespace RealtimeTranscriptionUsage {

std::optional<double> seconds(const QJsonObject &event);

} // namespace RealtimeTranscriptionUsage

} // namespace talmora
