#include "Shared/DictationResult.h"

#include "Codec/JsonCodec.h"
#include "Shared/RawValue.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr std::array<QStringView, 6> kSourceRawValues{u"keyboard", u"app",        u"clipboard",
                                                      u"restyle",  u"screenshot", u"saved"};

// A retired tone that wrote in lower case; old records still name it.
constexpr QStringView kRetiredLowercaseTone{u"cool"};

} // namespace

QString DictationResult::Source::toRaw() const
{
    return kSourceRawValues[m_value].toString();
}

std::optional<DictationResult::Source> DictationResult::Source::fromRaw(QStringView text)
{
    return raw::caseOf<Source>(kSourceRawValues, text);
}

QList<DictationResult::Source> DictationResult::Source::allCases()
{
    return raw::allCases<Source, kSourceRawValues.size()>();
}

DictationResult::DictationResult(QString id, QString modeID, QString rawTranscript, QString text,
                                 QDateTime createdAt, Source source)
    : id(std::move(id)), modeID(std::move(modeID)), rawTranscript(std::move(rawTranscript)),
      text(std::move(text)), createdAt(std::move(createdAt)), source(source)
{
}

Casing DictationResult::resolvedCasing() const
{
    if (casing) {
        if (const std::optional<Casing> stored = Casing::fromRaw(*casing))
            return *stored;
    }
    return modeID == kRetiredLowercaseTone ? Casing::lowercase : Casing::normal;
}

QJsonObject DictationResult::toJson() const
{
    QJsonObject object{{"id"_L1, id},
                       {"modeID"_L1, modeID},
                       {"rawTranscript"_L1, rawTranscript},
                       {"text"_L1, text},
                       {"createdAt"_L1, json::dateText(createdAt)},
                       {"source"_L1, source.toRaw()}};
    json::insertOptional(object, "originPlatform"_L1, originPlatform);
    json::insertOptional(object, "operationKind"_L1, operationKind);
    json::insertOptional(object, "sttEngine"_L1, sttEngine);
    json::insertOptional(object, "latencyMs"_L1, latencyMs);
    json::insertOptional(object, "recordingDurationMs"_L1, recordingDurationMs);
    json::insertOptional(object, "shape"_L1, shape);
    json::insertOptional(object, "polish"_L1, polish);
    json::insertOptional(object, "intent"_L1, intent);
    json::insertOptional(object, "casing"_L1, casing);
    json::insertOptional(object, "punctuation"_L1, punctuation);
    json::insertOptional(object, "isExactText"_L1, isExactText);
    json::insertOptional(object, "transcriptMs"_L1, transcriptMs);
    json::insertOptional(object, "rewrite"_L1, rewrite);
    return object;
}

std::optional<DictationResult> DictationResult::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    DictationResult result(reader.string("id"_L1), reader.string("modeID"_L1),
                           reader.string("rawTranscript"_L1), reader.string("text"_L1),
                           reader.date("createdAt"_L1),
                           reader.raw<Source>("source"_L1, &Source::fromRaw));
    result.originPlatform = reader.optionalString("originPlatform"_L1);
    result.operationKind = reader.optionalString("operationKind"_L1);
    result.sttEngine = reader.optionalString("sttEngine"_L1);
    result.latencyMs = reader.optionalInteger("latencyMs"_L1);
    result.recordingDurationMs = reader.optionalInteger("recordingDurationMs"_L1);
    result.shape = reader.optionalString("shape"_L1);
    result.polish = reader.optionalString("polish"_L1);
    result.intent = reader.optionalString("intent"_L1);
    result.casing = reader.optionalString("casing"_L1);
    result.punctuation = reader.optionalString("punctuation"_L1);
    result.isExactText = reader.optionalBoolean("isExactText"_L1);
    result.transcriptMs = reader.optionalInteger("transcriptMs"_L1);
    result.rewrite = reader.optionalString("rewrite"_L1);
    if (!reader.ok())
        return std::nullopt;
    return result;
}

} // namespace talmora
