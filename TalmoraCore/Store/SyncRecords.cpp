/*
 * Converts the sync types between C++ values and the JSON of the service, and builds the keys
 * under which records are held. The fromJson functions share one pattern: a json::ObjectReader
 * takes the fields by name and its ok() is asked after the reads, so one test decides for the
 * whole object and a caller gets either a complete value or none. Snapshots nest records and reuse
 * their conversion in both directions.
 */
#include "Store/SyncRecords.h"

#include "Codec/JsonCodec.h"

#include <QUuid>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Gives an explicit JSON null for an absent text, so the key stays in the object; a present but
// empty text stays an empty string.
QJsonValue optionalOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Kind "note" and id "a1" give "note:a1". Nothing is escaped, so two different pairs keep
// different keys as long as the kind holds no colon of its own; an id may hold one.
QString recordKey(QStringView kind, QStringView id)
{
    return kind.toString() + u':' + id.toString();
}

QJsonObject SyncedNote::toJson() const
{
    return {{"id"_L1, id}, {"title"_L1, title}, {"text"_L1, text}};
}

std::optional<SyncedNote> SyncedNote::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    SyncedNote note{reader.string("id"_L1), reader.string("title"_L1), reader.string("text"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return note;
}

QJsonObject SyncRecord::toJson() const
{
    QJsonObject object{
        {"kind"_L1, kind}, {"id"_L1, id}, {"createdAt"_L1, createdAt}, {"revision"_L1, revision}};
    json::insertOptional(object, "payload"_L1, payload);
    json::insertOptional(object, "mutationId"_L1, mutationId);
    return object;
}

std::optional<SyncRecord> SyncRecord::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    SyncRecord record{reader.string("kind"_L1),
                      reader.string("id"_L1),
                      reader.optionalString("payload"_L1),
                      reader.string("createdAt"_L1),
                      reader.integer("revision"_L1),
                      reader.optionalString("mutationId"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return record;
}

SyncMutation::SyncMutation() : mutationId(json::uuidText(QUuid::createUuid())) {}

// The parameters carry the names of the fields. In the initializer list the inner name is the
// parameter, so each move takes from the argument and no field is read before it is set.
SyncMutation::SyncMutation(QString mutationId, qint64 expectedRevision, qint64 historyGeneration,
                           QString kind, QString id, qint64 baseRevision,
                           std::optional<QString> payload, QString createdAt, bool clearHistory)
    : mutationId(std::move(mutationId)), expectedRevision(expectedRevision),
      historyGeneration(historyGeneration), kind(std::move(kind)), id(std::move(id)),
      baseRevision(baseRevision), payload(std::move(payload)), createdAt(std::move(createdAt)),
      clearHistory(clearHistory)
{
}

QJsonObject SyncMutation::toJson() const
{
    return {{"mutationId"_L1, mutationId},
            {"expectedRevision"_L1, expectedRevision},
            {"historyGeneration"_L1, historyGeneration},
            {"kind"_L1, kind},
            {"id"_L1, id},
            {"baseRevision"_L1, baseRevision},
            {"payload"_L1, optionalOrNull(payload)},
            {"createdAt"_L1, createdAt},
            {"clearHistory"_L1, clearHistory}};
}

std::optional<SyncMutation> SyncMutation::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    SyncMutation mutation(reader.string("mutationId"_L1), reader.integer("expectedRevision"_L1),
                          reader.integer("historyGeneration"_L1), reader.string("kind"_L1),
                          reader.string("id"_L1), reader.integer("baseRevision"_L1),
                          reader.optionalString("payload"_L1), reader.string("createdAt"_L1),
                          reader.boolean("clearHistory"_L1));
    if (!reader.ok())
        return std::nullopt;
    return mutation;
}

QJsonObject SyncRejection::toJson() const
{
    QJsonObject object{{"kind"_L1, kind}, {"id"_L1, id}, {"message"_L1, message}};
    json::insertOptional(object, "payload"_L1, payload);
    return object;
}

std::optional<SyncRejection> SyncRejection::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    SyncRejection rejection{reader.string("kind"_L1), reader.string("id"_L1),
                            reader.optionalString("payload"_L1), reader.string("message"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return rejection;
}

QJsonObject SyncSnapshot::toJson() const
{
    QJsonArray recordArray;
    for (const SyncRecord &record : records)
        recordArray.append(record.toJson());
    return {{"revision"_L1, revision},
            {"historyGeneration"_L1, historyGeneration},
            {"records"_L1, recordArray},
            {"cursor"_L1, optionalOrNull(cursor)},
            {"clearMutationId"_L1, optionalOrNull(clearMutationId)},
            {"incremental"_L1, incremental}};
}

// A page is all or nothing: one entry that is no object, or that SyncRecord refuses, drops the
// whole page. If it were skipped, the rest would be applied under the page's revision and the gap
// would go unnoticed.
std::optional<SyncSnapshot> SyncSnapshot::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    SyncSnapshot snapshot;
    snapshot.revision = reader.integer("revision"_L1);
    snapshot.historyGeneration = reader.integer("historyGeneration"_L1);
    for (const QJsonValue &value : reader.array("records"_L1)) {
        // The object test comes first, since toObject() turns a value of another type into an
        // empty object.
        std::optional<SyncRecord> record =
            value.isObject() ? SyncRecord::fromJson(value.toObject()) : std::nullopt;
        if (!record)
            return std::nullopt;
        snapshot.records.append(std::move(*record));
    }
    snapshot.cursor = reader.optionalString("cursor"_L1);
    snapshot.clearMutationId = reader.optionalString("clearMutationId"_L1);
    // An absent flag reads as false, so a page is incremental just when the service says so.
    snapshot.incremental = reader.optionalBoolean("incremental"_L1).value_or(false);
    // The revision after a change is one more than the one held: a revision at the limit
    // leaves no room for it.
    if (!reader.ok() || snapshot.revision == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return snapshot;
}

// json::encode gives UTF-8 bytes, while SyncRecord and SyncMutation keep a payload as text, so the
// bytes are decoded here.
QString SyncPayloadEncoder::encode(const QJsonValue &value) const
{
    return QString::fromUtf8(json::encode(value));
}

// The encoder has no state, so a fresh one writes the same text as one that was kept.
SyncPayloadEncoder makeSyncPayloadEncoder()
{
    return {};
}

} // namespace talmora
