#pragma once

#include "Shared/DictationResult.h"
#include "Shared/DraftOutcomeTracker.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace talmora {

using SignalParameters = QMap<QString, QString>;

// A usage signal: a name of the form area "." event, and parameters whose values are labels
// from closed sets or buckets, never free text or raw numbers.
struct UsageSignal
{
    QString name;
    SignalParameters parameters;

    friend bool operator==(const UsageSignal &, const UsageSignal &) = default;
};

// A signal handed from one process of the product to another.
struct RelayedSignal
{
    QString name;
    SignalParameters parameters;

    QJsonObject toJson() const;
    static std::optional<RelayedSignal> fromJson(const QJsonObject &object);

    friend bool operator==(const RelayedSignal &, const RelayedSignal &) = default;
};

namespace TelemetryLabels {

// The closed label sets, built once on first use.
const QSet<QString> &modes();
const QSet<QString> &shapes();
const QSet<QString> &polishLevels();
const QSet<QString> &intents();
const QSet<QString> &spokenLanguages();
const QSet<QString> &targets();
const QSet<QString> &engines();
const QSet<QString> &rewrites();
const QSet<QString> &sources();
const QSet<QString> &relayableSignals();

// The value when it is present and in the set, otherwise the fallback.
QString label(const std::optional<QString> &value, const QSet<QString> &set,
              QLatin1StringView fallback);

QLatin1StringView latencyBucket(std::optional<qint64> milliseconds);
QLatin1StringView durationBucket(std::optional<qint64> milliseconds);
QLatin1StringView deletedShareBucket(double fraction);
QLatin1StringView settledAfterBucket(qint64 milliseconds);

// "Draft.kept" for a saved result, "Draft.finished" for every other source.
QString draftSignalName(DictationResult::Source source);
// The twelve parameters of a finished or kept draft, with the spoken-language code and the
// output-language id of its dictation.
SignalParameters draftFinishedParameters(const DictationResult &result,
                                         const QString &spokenLanguage,
                                         const QString &outputLanguage);
UsageSignal outcomeSignal(const DraftOutcomeEvent &event);
// What of a signal from another process may be sent on: nothing unless the name is relayable,
// and only the parameters whose key and value are both known.
std::optional<UsageSignal> relayable(const QString &name, const SignalParameters &parameters);

QLatin1StringView errorLabel(const std::optional<QString> &message);
QString accountStatusLabel(const QString &status);

} // namespace TelemetryLabels

} // namespace talmora
