/*
 * Reduces dictation results, draft outcomes, error messages and account states to short labels for
 * usage signals. Identifiers are looked up in fixed sets with a fallback for anything unlisted,
 * and times and shares are sorted into ranges. A signal can also travel as JSON through
 * RelayedSignal, and relayable then filters a name and its parameters against the permitted
 * values. The label sets, the range functions and the permitted values must therefore agree word
 * for word, or a parameter is dropped on the way. The sets are built on first use and shared by
 * reference.
 */
#include "Shared/TelemetryLabels.h"

#include "Codec/JsonCodec.h"

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QJsonObject RelayedSignal::toJson() const
{
    QJsonObject values;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        values.insert(it.key(), it.value());
    return {{"name"_L1, name}, {"parameters"_L1, values}};
}

std::optional<RelayedSignal> RelayedSignal::fromJson(const QJsonObject &object)
{
    // The reader remembers a failure while parsing goes on, so one check at the end is enough. A
    // parameter that is not a string discards the whole signal, not just that entry.
    json::ObjectReader reader(object);
    RelayedSignal signal;
    signal.name = reader.string("name"_L1);
    const QJsonObject values = reader.object("parameters"_L1);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!it.value().isString())
            reader.fail();
        signal.parameters.insert(it.key(), it.value().toString());
    }
    if (!reader.ok())
        return std::nullopt;
    return signal;
}

namespace TelemetryLabels {

namespace {

const QSet<QString> &outcomes()
{
    static const QSet<QString> set{u"kept"_s, u"edited"_s, u"deleted"_s, u"undone"_s,
                                   u"restyled"_s};
    return set;
}

// These must match the texts that deletedShareBucket returns, since relayable compares them
// literally.
const QSet<QString> &deletedShareLabels()
{
    static const QSet<QString> set{u"none"_s, u"under-25%"_s, u"25-75%"_s, u"over-75%"_s, u"all"_s};
    return set;
}

const QSet<QString> &settledAfterLabels()
{
    static const QSet<QString> set{u"under-10s"_s, u"10-60s"_s, u"over-60s"_s};
    return set;
}

// Works on a copy, so the shared set passed in keeps its own values.
QSet<QString> with(const QSet<QString> &set, std::initializer_list<QString> extra)
{
    QSet<QString> result = set;
    for (const QString &value : extra)
        result.insert(value);
    return result;
}

// The values a relayed "Draft.outcome" parameter may carry, by key.
const QMap<QString, QSet<QString>> &permittedValues()
{
    // The extra values are the fallbacks that outcomeSignal uses. A new fallback there needs an
    // entry here as well. restyledTo takes two: custom for an unlisted tone and none for a draft
    // that was not restyled.
    static const QMap<QString, QSet<QString>> map{
        {u"outcome"_s, outcomes()},
        {u"source"_s, with(sources(), {u"other"_s})},
        {u"mode"_s, with(modes(), {u"custom"_s})},
        {u"rewrite"_s, with(rewrites(), {u"none"_s})},
        {u"engine"_s, with(engines(), {u"none"_s})},
        {u"deleted"_s, deletedShareLabels()},
        {u"restyledTo"_s, with(modes(), {u"custom"_s, u"none"_s})},
        {u"settledAfter"_s, settledAfterLabels()},
    };
    return map;
}

} // namespace

// The id "cool" is still listed, so a result that carries it is not reported as custom.
const QSet<QString> &modes()
{
    static const QSet<QString> set{
        u"clean"_s,  u"casual"_s, u"formal"_s,          u"cool"_s,
        u"flirty"_s, u"funny"_s,  u"hinglish-formal"_s, u"hinglish-casual"_s};
    return set;
}

const QSet<QString> &shapes()
{
    static const QSet<QString> set{u"message"_s, u"bullets"_s, u"note"_s, u"email"_s,
                                   u"steps"_s,   u"todo"_s,    u"tldr"_s, u"post"_s};
    return set;
}

const QSet<QString> &polishLevels()
{
    static const QSet<QString> set{u"light"_s, u"proper"_s, u"rewrite"_s};
    return set;
}

const QSet<QString> &intents()
{
    static const QSet<QString> set{u"reply"_s,   u"flirt"_s, u"opener"_s,    u"negotiate"_s,
                                   u"decline"_s, u"agree"_s, u"apologize"_s, u"ask"_s};
    return set;
}

const QSet<QString> &spokenLanguages()
{
    static const QSet<QString> set{u"en"_s, u"hi"_s, u"bn"_s, u"ta"_s, u"te"_s, u"mr"_s,
                                   u"gu"_s, u"kn"_s, u"ml"_s, u"pa"_s, u"ur"_s};
    return set;
}

const QSet<QString> &targets()
{
    static const QSet<QString> set{u"asSpoken"_s, u"english"_s, u"hinglish"_s, u"hindi"_s};
    return set;
}

const QSet<QString> &engines()
{
    static const QSet<QString> set{u"on-device"_s, u"cloud"_s};
    return set;
}

const QSet<QString> &rewrites()
{
    static const QSet<QString> set{u"local"_s, u"model"_s, u"snippet"_s};
    return set;
}

const QSet<QString> &sources()
{
    static const QSet<QString> set{u"keyboard"_s, u"app"_s,        u"clipboard"_s,
                                   u"restyle"_s,  u"screenshot"_s, u"saved"_s};
    return set;
}

// Draft.finished is not in this set, so relayable refuses it. A name added here is filtered by the
// same permittedValues map, which is laid out for Draft.outcome.
const QSet<QString> &relayableSignals()
{
    static const QSet<QString> set{u"Draft.outcome"_s};
    return set;
}

// A missing value and an unlisted one both give the fallback. With modes() and "custom", the id
// "casual" stays as it is, while a tone id outside the set becomes "custom".
QString label(const std::optional<QString> &value, const QSet<QString> &set,
              QLatin1StringView fallback)
{
    if (value && set.contains(*value))
        return *value;
    return fallback;
}

// Each upper bound is exclusive: 249 gives under-250ms and 250 gives 250-500ms. Zero is a valid
// latency here, while a missing or negative one gives none.
QLatin1StringView latencyBucket(std::optional<qint64> milliseconds)
{
    if (!milliseconds || *milliseconds < 0)
        return "none"_L1;
    const qint64 value = *milliseconds;
    if (value < 250)
        return "under-250ms"_L1;
    if (value < 500)
        return "250-500ms"_L1;
    if (value < 1000)
        return "500ms-1s"_L1;
    if (value < 2000)
        return "1-2s"_L1;
    if (value < 4000)
        return "2-4s"_L1;
    return "over-4s"_L1;
}

// Unlike a latency, a duration of zero counts as none. A value of 5000 already falls into 5-15s.
QLatin1StringView durationBucket(std::optional<qint64> milliseconds)
{
    if (!milliseconds || *milliseconds <= 0)
        return "none"_L1;
    const qint64 value = *milliseconds;
    if (value < 5000)
        return "under-5s"_L1;
    if (value < 15000)
        return "5-15s"_L1;
    if (value < 60000)
        return "15-60s"_L1;
    return "over-60s"_L1;
}

// Takes a fraction, not a percentage: 0.25 gives 25-75%, 0.75 gives over-75% and 1 gives all. The
// small first bound lets a share such as 0.00005 count as none.
QLatin1StringView deletedShareBucket(double fraction)
{
    if (fraction < 0.0001)
        return "none"_L1;
    if (fraction < 0.25)
        return "under-25%"_L1;
    if (fraction < 0.75)
        return "25-75%"_L1;
    if (fraction < 1)
        return "over-75%"_L1;
    return "all"_L1;
}

QLatin1StringView settledAfterBucket(qint64 milliseconds)
{
    if (milliseconds < 10000)
        return "under-10s"_L1;
    if (milliseconds < 60000)
        return "10-60s"_L1;
    return "over-60s"_L1;
}

QString draftSignalName(DictationResult::Source source)
{
    return source == DictationResult::Source::saved ? u"Draft.kept"_s : u"Draft.finished"_s;
}

// The source is written as its raw text, without a look-up. An unlisted tone or shape becomes
// custom, whereas an absent polish, intent or engine becomes none.
SignalParameters draftFinishedParameters(const DictationResult &result,
                                         const QString &spokenLanguage,
                                         const QString &outputLanguage)
{
    return {
        {u"latency"_s, latencyBucket(result.latencyMs)},
        {u"transcriptLatency"_s, latencyBucket(result.transcriptMs)},
        {u"rewrite"_s, label(result.rewrite, rewrites(), "none"_L1)},
        {u"source"_s, result.source.toRaw()},
        {u"engine"_s, label(result.sttEngine, engines(), "none"_L1)},
        {u"mode"_s, label(result.modeID, modes(), "custom"_L1)},
        {u"shape"_s, label(result.shape, shapes(), "custom"_L1)},
        {u"polish"_s, label(result.polish, polishLevels(), "none"_L1)},
        {u"intent"_s, label(result.intent, intents(), "none"_L1)},
        {u"duration"_s, durationBucket(result.recordingDurationMs)},
        {u"spoken"_s, label(spokenLanguage, spokenLanguages(), "other"_L1)},
        {u"target"_s, label(outputLanguage, targets(), "other"_L1)},
    };
}

UsageSignal outcomeSignal(const DraftOutcomeEvent &event)
{
    SignalParameters parameters{
        {u"outcome"_s, event.kind.toRaw()},
        {u"source"_s, label(event.source, sources(), "other"_L1)},
        {u"mode"_s, label(event.modeID, modes(), "custom"_L1)},
        {u"rewrite"_s, label(event.rewrite, rewrites(), "none"_L1)},
        {u"engine"_s, label(event.engine, engines(), "none"_L1)},
        {u"deleted"_s, deletedShareBucket(event.deletedShare)},
        {u"restyledTo"_s,
         event.restyledTo ? label(event.restyledTo, modes(), "custom"_L1) : u"none"_s},
        {u"settledAfter"_s, settledAfterBucket(event.settledAfterMs)},
    };
    return {u"Draft.outcome"_s, std::move(parameters)};
}

// An unlisted name rejects the signal, but an unknown key or value costs just that parameter. For
// example, outcome "kept" beside an unknown key leaves a signal with outcome alone.
std::optional<UsageSignal> relayable(const QString &name, const SignalParameters &parameters)
{
    if (!relayableSignals().contains(name))
        return std::nullopt;
    const QMap<QString, QSet<QString>> &permitted = permittedValues();
    SignalParameters kept;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        const auto values = permitted.constFind(it.key());
        if (values != permitted.cend() && values->contains(it.value()))
            kept.insert(it.key(), it.value());
    }
    return UsageSignal{name, std::move(kept)};
}

QLatin1StringView errorLabel(const std::optional<QString> &message)
{
    // The first match wins, so the order counts: a message with both "microphone" and "sign in"
    // gives microphone. Needles must be in lower case, because the message is lowered before the
    // search.
    static constexpr std::array<std::pair<QLatin1StringView, QLatin1StringView>, 8> tests{{
        {"microphone"_L1, "microphone"_L1},
        {"daily limit"_L1, "quota"_L1},
        {"waitlist"_L1, "waitlist"_L1},
        {"sign in"_L1, "signed-out"_L1},
        {"didn't catch"_L1, "empty"_L1},
        {"nothing to rewrite"_L1, "empty"_L1},
        {"screenshot"_L1, "screenshot"_L1},
        {"busy"_L1, "busy"_L1},
    }};
    const QString text = message.value_or(QString()).toLower();
    for (const auto &[needle, result] : tests) {
        if (text.contains(needle))
            return result;
    }
    return "other"_L1;
}

// The comparison is case-sensitive, so "Active" gives other.
QString accountStatusLabel(const QString &status)
{
    if (status == "pending"_L1 || status == "active"_L1 || status == "banned"_L1)
        return status;
    return u"other"_s;
}

} // namespace TelemetryLabels

} // namespace talmora
