/*
 * Carries the state of the dictation engine through JSON and chooses the short status text for
 * each phase. The phase drives both isBusy and EngineCopy::status, while the remaining fields are
 * stored and passed along. fromJson mirrors toJson key by key and returns nothing when the reader
 * reports a failure. The status text depends on the surface and its two flags in the idle phase
 * alone, which is why that case has its own helper.
 */
#include "Shared/EngineState.h"

#include "Codec/JsonCodec.h"
#include "Vocabulary/RawValue.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// toRaw picks the text by the numeric value of the phase, so the order must match the enumerators.
// The texts are also the JSON form: rename one and states saved under the old text no longer
// match.
constexpr std::array<QStringView, 6> kPhaseRawValues{u"idle",         u"starting",     u"recording",
                                                     u"transcribing", u"transforming", u"error"};

// Each surface looks at a different flag: the keyboard ignores both, home uses ready, and the
// handoff uses finished. With ready false and finished true, home says "Tap to start" while the
// handoff says "done".
QString idleStatus(EngineCopy::Surface surface, bool ready, bool finished)
{
    switch (surface) {
    case EngineCopy::Surface::keyboard:
        return u"ready"_s;
    case EngineCopy::Surface::home:
        return ready ? u"ready"_s : u"Tap to start"_s;
    case EngineCopy::Surface::handoff:
        return finished ? u"done"_s : u"connecting\u2026"_s;
    }
    // Reached when surface holds a value outside the cases above; the result is then an empty
    // string.
    return {};
}

} // namespace

QString EnginePhase::toRaw() const
{
    return kPhaseRawValues[m_value].toString();
}

std::optional<EnginePhase> EnginePhase::fromRaw(QStringView text)
{
    return raw::caseOf<EnginePhase>(kPhaseRawValues, text);
}

QList<EnginePhase> EnginePhase::allCases()
{
    return raw::allCases<EnginePhase, kPhaseRawValues.size()>();
}

EngineState::EngineState(EnginePhase phase, std::optional<QString> message,
                         std::optional<QDateTime> sessionExpiresAt,
                         std::optional<QString> activeCommandID,
                         std::optional<DictationProcessingMode> processing,
                         std::optional<QString> speechEngine,
                         std::optional<QString> processingSummary,
                         std::optional<DictationWritingSnapshot> writing, QDateTime updatedAt)
    : phase(phase), message(std::move(message)), sessionExpiresAt(std::move(sessionExpiresAt)),
      activeCommandID(std::move(activeCommandID)), processing(processing),
      speechEngine(std::move(speechEngine)), processingSummary(std::move(processingSummary)),
      writing(std::move(writing)), updatedAt(std::move(updatedAt))
{
}

const EngineState &EngineState::idle()
{
    // Built on the first call and shared from then on, so updatedAt keeps the time of that first
    // call. Code that needs a current time has to construct its own state.
    static const EngineState state(EnginePhase::idle, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   QDateTime::currentDateTimeUtc());
    return state;
}

bool EngineState::isBusy() const
{
    // Without a default label, a compiler that checks enum switches can point out a new phase that
    // was not sorted into busy or not busy. An error counts as not busy, like idle.
    switch (phase) {
    case EnginePhase::starting:
    case EnginePhase::recording:
    case EnginePhase::transcribing:
    case EnginePhase::transforming:
        return true;
    case EnginePhase::idle:
    case EnginePhase::error:
        return false;
    }
    return false;
}

QJsonObject EngineState::toJson() const
{
    // The phase and the update time are written in every case, as fromJson reads both with the
    // non-optional calls.
    QJsonObject object{{"phase"_L1, phase.toRaw()}, {"updatedAt"_L1, json::dateText(updatedAt)}};
    json::insertOptional(object, "message"_L1, message);
    // Dates, enum values and nested records need converting first, so they are checked by hand
    // instead of going through insertOptional.
    if (sessionExpiresAt)
        object.insert("sessionExpiresAt"_L1, json::dateText(*sessionExpiresAt));
    json::insertOptional(object, "activeCommandID"_L1, activeCommandID);
    if (processing)
        object.insert("processing"_L1, processing->toRaw());
    json::insertOptional(object, "speechEngine"_L1, speechEngine);
    json::insertOptional(object, "processingSummary"_L1, processingSummary);
    if (writing)
        object.insert("writing"_L1, writing->toJson());
    return object;
}

std::optional<EngineState> EngineState::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    const auto phase = reader.raw<EnginePhase>("phase"_L1, &EnginePhase::fromRaw);
    auto message = reader.optionalString("message"_L1);
    auto sessionExpiresAt = reader.optionalDate("sessionExpiresAt"_L1);
    auto activeCommandID = reader.optionalString("activeCommandID"_L1);
    const auto processing = reader.optionalRaw<DictationProcessingMode>(
        "processing"_L1, &DictationProcessingMode::fromRaw);
    auto speechEngine = reader.optionalString("speechEngine"_L1);
    auto processingSummary = reader.optionalString("processingSummary"_L1);
    auto writing = reader.optionalRecord<DictationWritingSnapshot>("writing"_L1);
    auto updatedAt = reader.date("updatedAt"_L1);
    // Checked once after the last read and before the state is built, so a failed read cannot lead
    // to a partly filled state.
    if (!reader.ok())
        return std::nullopt;
    return EngineState(phase, std::move(message), std::move(sessionExpiresAt),
                       std::move(activeCommandID), processing, std::move(speechEngine),
                       std::move(processingSummary), std::move(writing), std::move(updatedAt));
}

QString EngineCopy::status(EnginePhase phase, Surface surface, bool ready, bool finished)
{
    // The ellipsis is the single character U+2026.
    switch (phase) {
    // The one phase for which surface, ready and finished matter; the others give the same text
    // everywhere.
    case EnginePhase::idle:
        return idleStatus(surface, ready, finished);
    // Same wording as an unfinished idle handoff, so that surface shows no change of text when the
    // engine goes from idle to starting.
    case EnginePhase::starting:
        return u"connecting\u2026"_s;
    case EnginePhase::recording:
        return u"listening\u2026"_s;
    case EnginePhase::transcribing:
        return u"writing\u2026"_s;
    case EnginePhase::transforming:
        return u"polishing\u2026"_s;
    // A fixed text: the message stored in EngineState is not passed in here, so a caller that
    // wants to show it must read it from the state.
    case EnginePhase::error:
        return u"that didn't work"_s;
    }
    return {};
}

} // namespace talmora
