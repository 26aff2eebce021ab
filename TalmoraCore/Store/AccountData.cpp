/*
 * Turns the synced state of one account into a JSON object and back. Encoding gives equal states
 * equal output, and decoding is all or nothing: missing keys fall back to empty values, but one
 * malformed entry refuses the whole object. The list helpers serve both the pending mutations and
 * the rejections and keep their order.
 */
#include "Store/AccountData.h"

#include "Codec/JsonCodec.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

template <typename Record> std::optional<QList<Record>> decodeList(const QJsonArray &array)
{
    QList<Record> list;
    list.reserve(array.size());
    for (const QJsonValue &value : array) {
        std::optional<Record> record =
            value.isObject() ? Record::fromJson(value.toObject()) : std::nullopt;
        // Skipping a bad entry instead would silently drop it for good once the data is saved
        // again.
        if (!record)
            return std::nullopt;
        list.append(std::move(*record));
    }
    return list;
}

template <typename Record> QJsonArray encodeList(const QList<Record> &list)
{
    QJsonArray array;
    for (const Record &record : list)
        array.append(record.toJson());
    return array;
}

} // namespace

QJsonObject AccountData::toJson() const
{
    QJsonObject recordObject;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        recordObject.insert(it.key(), it.value().toJson());
    QJsonObject localObject;
    // JSON has no byte type, so the bytes travel as Base64 text.
    for (auto it = local.cbegin(); it != local.cend(); ++it)
        localObject.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    QStringList attemptedIds(attempted.cbegin(), attempted.cend());
    // A QSet has no fixed iteration order; sorting makes the same set give the same array.
    std::ranges::sort(attemptedIds);

    QJsonObject object{{"records"_L1, recordObject},
                       {"pending"_L1, encodeList(pending)},
                       {"revision"_L1, revision},
                       {"historyGeneration"_L1, historyGeneration},
                       {"local"_L1, localObject},
                       {"attempted"_L1, QJsonArray::fromStringList(attemptedIds)},
                       {"rejections"_L1, encodeList(rejections)}};
    json::insertOptional(object, "inFlight"_L1, inFlight);
    return object;
}

std::optional<AccountData> AccountData::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    AccountData data;

    // Kept in a named object because the iterators of the loop point into it.
    const QJsonObject recordObject = reader.optionalObject("records"_L1).value_or(QJsonObject{});
    for (auto it = recordObject.constBegin(); it != recordObject.constEnd(); ++it) {
        std::optional<SyncRecord> record =
            it.value().isObject() ? SyncRecord::fromJson(it.value().toObject()) : std::nullopt;
        if (!record)
            return std::nullopt;
        data.records.insert(it.key(), std::move(*record));
    }

    std::optional<QList<SyncMutation>> pending =
        decodeList<SyncMutation>(reader.optionalArray("pending"_L1).value_or(QJsonArray{}));
    std::optional<QList<SyncRejection>> rejections =
        decodeList<SyncRejection>(reader.optionalArray("rejections"_L1).value_or(QJsonArray{}));
    // An absent list has become an empty one by now, so a missing optional here means that an
    // entry could not be decoded.
    if (!pending || !rejections)
        return std::nullopt;
    data.pending = std::move(*pending);
    data.rejections = std::move(*rejections);

    data.revision = reader.optionalInteger("revision"_L1).value_or(0);
    data.historyGeneration = reader.optionalInteger("historyGeneration"_L1).value_or(0);

    const QJsonObject localObject = reader.optionalObject("local"_L1).value_or(QJsonObject{});
    for (auto it = localObject.constBegin(); it != localObject.constEnd(); ++it) {
        std::optional<QByteArray> bytes = json::bytesFromValue(it.value());
        if (!bytes)
            return std::nullopt;
        data.local.insert(it.key(), std::move(*bytes));
    }

    for (const QJsonValue &value : reader.optionalArray("attempted"_L1).value_or(QJsonArray{})) {
        if (!value.isString())
            return std::nullopt;
        // Repeated ids collapse into one, as the target is a set.
        data.attempted.insert(value.toString());
    }
    data.inFlight = reader.optionalString("inFlight"_L1);
    // Decoding keeps the rule that an id in flight is also an attempted one: inFlight "a" with
    // attempted ["b"] gives {"a", "b"}. Encoding does not add it, so a state that breaks the rule
    // comes back changed.
    if (data.inFlight)
        data.attempted.insert(*data.inFlight);

    // Failures the reader noted along the way surface only here, so a fallback filled in by
    // value_or above is not returned for an object it refused.
    if (!reader.ok())
        return std::nullopt;
    return data;
}

} // namespace talmora
