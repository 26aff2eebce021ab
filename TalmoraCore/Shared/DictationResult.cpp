/*
 * Converts dictation records and engine commands to JSON and back, and works out which casing and
 * punctuation a record with missing or unknown values stands for. The two enum-like classes map
 * their values to text through one table each, and the JSON methods rely on those maps. Reading
 * passes the fields through one json::ObjectReader and asks ok() once at the end, so a caller gets
 * a complete object or nothing. A record keeps casing and punctuation as plain text; the two
 * resolve methods interpret them on demand, falling back to the tone.
 */
#include "Shared/DictationResult.h"

#include "Codec/JsonCodec.h"
#include "Vocabulary/RawValue.h"
#include "WritingChoices/WritingMode.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// toRaw uses the enum value as index here, so the order has to follow Source::Value: screenshot
// has the value 4 and sits at index 4. The texts end up in stored JSON, so changing one cuts off
// the records written with the old text.
constexpr std::array<QStringView, 6> kSourceRawValues{u"keyboard", u"app",        u"clipboard",
                                                      u"restyle",  u"screenshot", u"saved"};

// Paired with Kind::Value in the same way. The array size and the list must change together: a
// size larger than the list still compiles and leaves an empty view at the end.
constexpr std::array<QStringView, 4> kDictationKindRawValues{u"start", u"stop", u"cancel",
                                                             u"replyScreenshot"};

// The retired tone that wrote in lower case; old records still name it.
bool isRetiredLowercaseTone(const QString &modeID)
{
    return modeID == WritingMode::legacyCoolID;
}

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

// Inside the initialisers the name before the parentheses is the member and the one within them
// the parameter. The strings and the date arrive by value and are moved on, so passing temporaries
// costs no copy of their text.
DictationResult::DictationResult(QString id, QString modeID, QString rawTranscript, QString text,
                                 QDateTime createdAt, Source source)
    : id(std::move(id)), modeID(std::move(modeID)), rawTranscript(std::move(rawTranscript)),
      text(std::move(text)), createdAt(std::move(createdAt)), source(source)
{
}

Casing DictationResult::resolvedCasing() const
{
    if (casing) {
        // Text that Casing::fromRaw does not know counts as missing and drops through to the tone
        // rule, so an unfamiliar stored value still yields a usable casing.
        if (const std::optional<Casing> stored = Casing::fromRaw(*casing))
            return *stored;
    }
    return isRetiredLowercaseTone(modeID) ? Casing::lowercase : Casing::normal;
}

PunctuationStyle DictationResult::resolvedPunctuation() const
{
    if (punctuation) {
        if (const std::optional<PunctuationStyle> stored = PunctuationStyle::fromRaw(*punctuation))
            return *stored;
    }
    // Reached when the punctuation is absent or unknown. A known casing outranks the tone: a
    // record with the retired tone and a stored normal casing gets standard, while the same record
    // without a casing gets minimal from the last line.
    if (casing) {
        if (const std::optional<Casing> stored = Casing::fromRaw(*casing))
            return *stored == Casing::lowercase ? PunctuationStyle::minimal
                                                : PunctuationStyle::standard;
    }
    return isRetiredLowercaseTone(modeID) ? PunctuationStyle::minimal : PunctuationStyle::standard;
}

QJsonObject DictationResult::toJson() const
{
    // These six are written even when empty, because fromJson reads them with the non-optional
    // calls. The keys in both methods have to stay identical.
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
    // C++ does not fix the order in which these arguments are evaluated, so no read here may count
    // on another one having run first.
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
    // Casing and punctuation are kept as read, without a check against the known values. Unknown
    // text therefore survives a round trip through toJson, and the resolve methods deal with it
    // later.
    result.casing = reader.optionalString("casing"_L1);
    result.punctuation = reader.optionalString("punctuation"_L1);
    result.isExactText = reader.optionalBoolean("isExactText"_L1);
    result.transcriptMs = reader.optionalInteger("transcriptMs"_L1);
    result.rewrite = reader.optionalString("rewrite"_L1);
    // Covers the reads above as a whole, so nothing in result may be relied on before this point.
    // One failed read drops the entire record.
    if (!reader.ok())
        return std::nullopt;
    return result;
}

QString DictationCommand::Kind::toRaw() const
{
    return kDictationKindRawValues[m_value].toString();
}

std::optional<DictationCommand::Kind> DictationCommand::Kind::fromRaw(QStringView text)
{
    return raw::caseOf<Kind>(kDictationKindRawValues, text);
}

QList<DictationCommand::Kind> DictationCommand::Kind::allCases()
{
    return raw::allCases<Kind, kDictationKindRawValues.size()>();
}

DictationCommand::DictationCommand(QString id, Kind kind, QString modeID,
                                   std::optional<DictationProcessingMode> processing,
                                   std::optional<DictationWritingSnapshot> writing,
                                   std::optional<DictationResult::Source> sourceHint,
                                   std::optional<DictationContext> context,
                                   std::optional<QString> imagePath,
                                   std::optional<ReplyIntent> intent, QDateTime issuedAt)
    : id(std::move(id)), kind(kind), modeID(std::move(modeID)), processing(processing),
      writing(std::move(writing)), sourceHint(sourceHint), context(std::move(context)),
      imagePath(std::move(imagePath)), intent(intent), issuedAt(std::move(issuedAt))
{
}

bool DictationCommand::hasImage() const
{
    return imagePath.has_value();
}

QJsonObject DictationCommand::toJson() const
{
    QJsonObject object{{"id"_L1, id},
                       {"kind"_L1, kind.toRaw()},
                       {"modeID"_L1, modeID},
                       {"issuedAt"_L1, json::dateText(issuedAt)}};
    // Enum values and nested records must first be turned into text or objects, hence the explicit
    // checks; imagePath is already text and can go through insertOptional.
    if (processing)
        object.insert("processing"_L1, processing->toRaw());
    if (writing)
        object.insert("writing"_L1, writing->toJson());
    if (sourceHint)
        object.insert("sourceHint"_L1, sourceHint->toRaw());
    if (context)
        object.insert("context"_L1, context->toJson());
    json::insertOptional(object, "imagePath"_L1, imagePath);
    if (intent)
        object.insert("intent"_L1, intent->toRaw());
    return object;
}

std::optional<DictationCommand> DictationCommand::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    // The locals declared without const are moved into the constructor at the end; making them
    // const would silently turn those moves into copies.
    auto id = reader.string("id"_L1);
    const auto kind = reader.raw<Kind>("kind"_L1, &Kind::fromRaw);
    auto modeID = reader.string("modeID"_L1);
    const auto processing = reader.optionalRaw<DictationProcessingMode>(
        "processing"_L1, &DictationProcessingMode::fromRaw);
    auto writing = reader.optionalRecord<DictationWritingSnapshot>("writing"_L1);
    const auto sourceHint = reader.optionalRaw<DictationResult::Source>(
        "sourceHint"_L1, &DictationResult::Source::fromRaw);
    auto context = reader.optionalRecord<DictationContext>("context"_L1);
    auto imagePath = reader.optionalString("imagePath"_L1);
    const auto intent = reader.optionalRaw<ReplyIntent>("intent"_L1, &ReplyIntent::fromRaw);
    auto issuedAt = reader.date("issuedAt"_L1);
    if (!reader.ok())
        return std::nullopt;
    return DictationCommand(std::move(id), kind, std::move(modeID), processing, std::move(writing),
                            sourceHint, std::move(context), std::move(imagePath), intent,
                            std::move(issuedAt));
}

} // namespace talmora
