// Record operations of AccountDataStore: saving, deleting and listing synced items, the
// history limit, list order, device-local values, and the change queue they fill.
#include "Store/AccountDataStore.h"

#include "Vocabulary/DarwinBus.h"

#include "Codec/JsonCodec.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The kinds whose items are read in list order; every other kind is read newest first.
bool isOrderedKind(QStringView kind)
{
    return kind == RecordKind::mode || kind == RecordKind::shape ||
           kind == RecordKind::dictionary || kind == RecordKind::snippet;
}

QString nowText()
{
    return json::dateText(QDateTime::currentDateTimeUtc());
}

// Newest first: createdAt descending, then id descending, both as text.
bool newerFirst(const SyncRecord &first, const SyncRecord &second)
{
    // Comparing text follows time only while all dates are written in one format. Equal dates fall
    // through to the id, so records of one kind have a fixed order and limitHistory picks the same
    // items on each run.
    if (first.createdAt != second.createdAt)
        return first.createdAt > second.createdAt;
    return first.id > second.id;
}

// The integral "syncOrder" member of a payload object; 0 for anything else.
qint64 listPosition(const std::optional<QString> &payload)
{
    if (!payload)
        return 0;
    const std::optional<QJsonObject> object = json::decodeObject(payload->toUtf8());
    // toInteger gives 0 for a missing, textual or fractional member: a position of 3 yields 3,
    // while "3" or 2.5 yields 0. Such items share position 0 with the first list entry and are
    // told apart by id.
    return object ? object->value("syncOrder"_L1).toInteger(0) : 0;
}

// A live record with its list position, parsed once before sorting.
struct PositionedRecord
{
    // Stays 0 for kinds that are read newest first, where recordOrder does not look at it.
    qint64 position = 0;
    // Not owned: it points into the list the entries were built from, which must stay unchanged
    // and outlive them.
    const SyncRecord *record = nullptr;
};

// Whether one record of a kind comes before another in its read order: list position for
// the ordered kinds, newest first for the others.
bool recordOrder(const PositionedRecord &first, const PositionedRecord &second)
{
    // The kind of the first record decides for both, so a sorted list must hold records of a
    // single kind.
    if (!isOrderedKind(first.record->kind))
        return newerFirst(*first.record, *second.record);
    if (first.position != second.position)
        return first.position < second.position;
    // Two items can share a position, for example when both were saved without one; the id then
    // keeps the order stable between reads.
    return first.record->id < second.record->id;
}

// The payload with its top-level "id" replaced; unchanged when it is not a JSON object.
QString withItemID(const QString &payload, const QString &id)
{
    std::optional<QJsonObject> object = json::decodeObject(payload.toUtf8());
    if (!object)
        return payload;
    object->insert("id"_L1, id);
    return QString::fromUtf8(json::encode(*object));
}

} // namespace

void AccountDataStore::queueMutation(const SyncRecord &record, AccountData &data)
{
    // The stored record is replaced before the queue is touched, so local reads show the edit at
    // once, whether it is merged into a waiting change or appended.
    const QString key = record.key();
    data.records.insert(key, record);
    // A new edit settles an earlier refusal of the same item. If the rejection stayed,
    // restoreRefusedContent would put the refused content back over this edit once the edit has
    // left the queue.
    data.rejections.removeIf([&](const SyncRejection &rejection) {
        return rejection.kind == record.kind && rejection.id == record.id;
    });

    // Searching from the end finds the newest change of the item. Clear entries are skipped
    // because they stand for the whole history and must not take over an item's payload.
    const auto queued = std::ranges::find_if(
        data.pending.rbegin(), data.pending.rend(), [&](const SyncMutation &change) {
            return !change.clearHistory && change.kind == record.kind && change.id == record.id;
        });
    // A change already handed to the sync client never changes; one not handed out yet takes
    // the newer content, so the service sees only the latest.
    if (queued != data.pending.rend() && queued->mutationId != data.inFlight &&
        !data.attempted.contains(queued->mutationId)) {
        // Only the payload moves; the change keeps its id, its place in the queue and its base
        // revision. Saving A, then B, then deleting the item before any sync leaves one change
        // with a null payload.
        queued->payload = record.payload;
        return;
    }
    // The new change goes behind any change of the item that was already handed out, and
    // nextMutation takes from the front, so the service receives them in the order they were made.
    data.pending.append(SyncMutation(json::uuidText(QUuid::createUuid()), 0, data.historyGeneration,
                                     record.kind, record.id, record.revision, record.payload,
                                     record.createdAt, false));
}

void AccountDataStore::limitHistory(AccountData &data)
{
    // Copies are collected first because queueMutation inserts into data.records, which must not
    // happen while that container is being iterated.
    QList<SyncRecord> history;
    for (const SyncRecord &record : std::as_const(data.records)) {
        // Tombstones have no payload and do not count against the limit.
        if (record.kind == RecordKind::history && record.payload)
            history.append(record);
    }
    if (history.size() <= historyLimit)
        return;
    std::ranges::sort(history, newerFirst);
    // After the sort the newest items fill the indexes below historyLimit. With two items too
    // many, the entries at historyLimit and historyLimit + 1 are deleted, each as a queued change
    // so that the service drops them too.
    for (qsizetype index = historyLimit; index < history.size(); ++index) {
        SyncRecord tombstone = history[index];
        tombstone.payload.reset();
        queueMutation(tombstone, data);
    }
}

void AccountDataStore::saveStep(AccountData &data, const QString &kind, QString id, QString payload,
                                const QString &createdAt)
{
    QString key = recordKey(kind, id);
    auto existing = data.records.constFind(key);
    // Saving identical content queues nothing. A tombstone has a null payload, which never equals
    // a text, so it passes this test.
    if (existing != data.records.cend() && existing->payload == payload)
        return;
    if (kind == RecordKind::history && existing != data.records.cend()) {
        // A deleted history item is not brought back by a late save under its id. Other kinds are
        // revived, keeping the tombstone's creation date and revision.
        if (!existing->payload)
            return;
        // A revision above 0 means the service has confirmed the item. At revision 0 it may still
        // be on its way, which is the case when the change in flight carries the same key.
        const bool pushed = existing->revision > 0 ||
                            std::ranges::any_of(data.pending, [&](const SyncMutation &change) {
                                return recordKey(change.kind, change.id) == key &&
                                       change.mutationId == data.inFlight;
                            });
        // An item the service already holds, or is receiving, is kept as it is: the new
        // content becomes a history item of its own.
        if (pushed) {
            id = json::uuidText(QUuid::createUuid());
            key = recordKey(kind, id);
            payload = withItemID(payload, id);
            // The lookup is repeated for the new key, so the split-off item normally counts as new
            // and takes the caller's creation date and revision 0 instead of those of the
            // original.
            existing = data.records.constFind(key);
        }
    }
    const bool exists = existing != data.records.cend();
    // An existing item keeps its first creation date, so editing it does not move it in
    // newest-first lists. It also keeps its revision, which becomes the base the service's version
    // is compared with in a later merge.
    const SyncRecord record{kind,
                            id,
                            payload,
                            exists ? existing->createdAt : createdAt,
                            exists ? existing->revision : 0,
                            std::nullopt};
    queueMutation(record, data);
    // This runs after queueing so that the new item is counted. An item saved with an old date can
    // itself be the one that is removed.
    if (kind == RecordKind::history)
        limitHistory(data);
}

void AccountDataStore::saveRecord(const QJsonValue &item, const QString &kind, const QString &id,
                                  const QDateTime &createdAt,
                                  const std::optional<AccountContext> &owner,
                                  std::optional<qint64> listPosition)
{
    if (item.isUndefined())
        return;
    QJsonValue value = item;
    // The position is stored inside the payload and so travels to other devices with the item.
    // Values that are not objects cannot carry one and are read as position 0.
    if (listPosition && value.isObject()) {
        QJsonObject object = value.toObject();
        object.insert("syncOrder"_L1, *listPosition);
        value = object;
    }
    const QByteArray bytes = json::encode(value);
    // The limit applies to encoded UTF-8 bytes, measured after the position was added; a payload
    // of exactly maxPayloadBytes passes.
    if (bytes.size() > maxPayloadBytes) {
        setErrorText(QString(tooLargeText));
        return;
    }
    const QString payload = QString::fromUtf8(bytes);
    const QString createdText = json::dateText(createdAt);

    withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(
            owner, false,
            [&](AccountData &data) {
                saveStep(data, kind, id, payload, createdText);
                return true;
            },
            connection);
    });
    DarwinBus::post(DarwinNote::contentChanged);
}

bool AccountDataStore::saveTogether(
    const QList<RecordSave> &saves,
    const QList<std::pair<QString, std::optional<QByteArray>>> &localValues,
    const std::optional<AccountContext> &owner)
{
    return saveTogether(saves, localValues, owner, true);
}

// Same write as saveTogether, but without the change notification.
bool AccountDataStore::writeTogether(
    const QList<RecordSave> &saves,
    const QList<std::pair<QString, std::optional<QByteArray>>> &localValues,
    const std::optional<AccountContext> &owner)
{
    return saveTogether(saves, localValues, owner, false);
}

bool AccountDataStore::saveTogether(
    const QList<RecordSave> &saves,
    const QList<std::pair<QString, std::optional<QByteArray>>> &localValues,
    const std::optional<AccountContext> &owner, bool announce)
{
    // Each item is encoded and checked before the database is opened, so one oversized or
    // undefined item rejects the whole batch with nothing written. The entry at an index here
    // belongs to the save at the same index.
    QStringList payloads;
    for (const RecordSave &save : saves) {
        const QByteArray bytes = json::encode(save.item);
        if (save.item.isUndefined() || bytes.size() > maxPayloadBytes) {
            setErrorText(QString(tooLargeText));
            return false;
        }
        payloads.append(QString::fromUtf8(bytes));
    }
    const bool written = withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(
            owner, false,
            [&](AccountData &data) {
                // Records and local values change within one account step. Saves apply in list
                // order: when two name the same item of a non-history kind, the later content
                // wins.
                for (qsizetype index = 0; index < saves.size(); ++index)
                    saveStep(data, saves[index].kind, saves[index].id, payloads[index],
                             json::dateText(saves[index].createdAt));
                // A null value removes the name instead of storing empty bytes.
                for (const auto &[name, bytes] : localValues) {
                    if (bytes)
                        data.local.insert(name, *bytes);
                    else
                        data.local.remove(name);
                }
                return true;
            },
            connection);
    });
    // Local values alone do not announce anything.
    if (announce && !saves.isEmpty())
        DarwinBus::post(DarwinNote::contentChanged);
    return written;
}

void AccountDataStore::deleteRecord(const QString &kind, const QString &id,
                                    const std::optional<AccountContext> &owner)
{
    const auto step = [&](AccountData &data) {
        const auto existing = data.records.constFind(recordKey(kind, id));
        if (existing == data.records.cend())
            return true;
        // The tombstone keeps revision and creation date. It stays among the records, which lets
        // saveStep recognise a deleted history item and keeps its id in recordIDs.
        SyncRecord tombstone = *existing;
        tombstone.payload.reset();
        queueMutation(tombstone, data);
        return true;
    };
    withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(owner, false, step, connection);
    });
    DarwinBus::post(DarwinNote::contentChanged);
}

void AccountDataStore::clearHistory()
{
    const auto step = [](AccountData &data) {
        // The records are emptied directly, without a queued deletion for each, because the single
        // clear entry below covers them all.
        for (SyncRecord &record : data.records) {
            if (record.kind == RecordKind::history)
                record.payload.reset();
        }
        // Waiting history edits, including an earlier clear, are pointless once the history is
        // cleared. Every history change found in the queue later was therefore made after the
        // clear, which acknowledgeMutation relies on.
        data.pending.removeIf(
            [](const SyncMutation &change) { return change.kind == RecordKind::history; });
        data.pending.append(SyncMutation(json::uuidText(QUuid::createUuid()), 0,
                                         data.historyGeneration, RecordKind::history, u"all"_s, 0,
                                         std::nullopt, nowText(), true));
        return true;
    };
    withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(std::nullopt, false, step, connection);
    });
    DarwinBus::post(DarwinNote::contentChanged);
}

void AccountDataStore::replaceAll(const QList<ListItem> &items, const QString &kind)
{
    // The owner is read once and passed to each write, so all of them name the same account even
    // if another one is activated meanwhile.
    const AccountContext owner = currentContext();
    QSet<QString> ids;
    for (const ListItem &item : items)
        ids.insert(item.id);
    // Live items missing from the new list are deleted; those still listed are left for the loop
    // below to update.
    for (const SyncRecord &record : liveRecords(kind)) {
        if (!ids.contains(record.id))
            deleteRecord(kind, record.id, owner);
    }
    // The index becomes the list position. Moving c to the front of a, b, c changes the positions
    // to c 0, a 1, b 2, so all three are queued; an unchanged list queues nothing.
    for (qsizetype position = 0; position < items.size(); ++position) {
        saveRecord(items[position].item, kind, items[position].id, QDateTime::currentDateTimeUtc(),
                   owner, position);
    }
}

QList<SyncRecord> AccountDataStore::liveRecords(const QString &kind)
{
    const auto read = [&](const AccountData &data) {
        QList<SyncRecord> live;
        for (const SyncRecord &record : data.records) {
            if (record.kind == kind && record.payload)
                live.append(record);
        }
        std::ranges::sort(live, newerFirst);
        return live;
    };
    return withDatabase(false, QList<SyncRecord>(), [&](SqliteConnection &connection) {
        return readAccount(std::nullopt, QList<SyncRecord>(), read, connection);
    });
}

QList<QJsonValue> AccountDataStore::orderedPayloads(const QString &kind)
{
    const QList<SyncRecord> live = liveRecords(kind);
    const bool ordered = isOrderedKind(kind);
    QList<PositionedRecord> positioned;
    positioned.reserve(live.size());
    // Positions are decoded here once rather than in each comparison. The entries point into live,
    // which is const and lives until the function returns.
    for (const SyncRecord &record : live)
        positioned.append({ordered ? listPosition(record.payload) : 0, &record});
    std::ranges::sort(positioned, recordOrder);

    QList<QJsonValue> payloads;
    payloads.reserve(positioned.size());
    for (const PositionedRecord &entry : std::as_const(positioned)) {
        // A payload that does not decode is left out, so the result can be shorter than the list
        // of live records.
        if (std::optional<QJsonValue> value = json::decode(entry.record->payload->toUtf8()))
            payloads.append(std::move(*value));
    }
    return payloads;
}

QSet<QString> AccountDataStore::recordIDs(const QString &kind)
{
    const auto read = [&](const AccountData &data) {
        QSet<QString> ids;
        for (const SyncRecord &record : data.records) {
            // Deleted items count too, unlike in liveRecords, so a caller can tell an id that was
            // used before from a new one.
            if (record.kind == kind)
                ids.insert(record.id);
        }
        return ids;
    };
    return withDatabase(false, QSet<QString>(), [&](SqliteConnection &connection) {
        return readAccount(std::nullopt, QSet<QString>(), read, connection);
    });
}

bool AccountDataStore::hasRecords(const QString &kind)
{
    const auto read = [&](const AccountData &data) {
        // Tombstones count here as well: a kind whose items were all deleted still has records.
        return std::ranges::any_of(data.records,
                                   [&](const SyncRecord &record) { return record.kind == kind; });
    };
    return withDatabase(false, false, [&](SqliteConnection &connection) {
        return readAccount(std::nullopt, false, read, connection);
    });
}

std::optional<QByteArray> AccountDataStore::localValue(const QString &name,
                                                       const std::optional<AccountContext> &owner)
{
    const auto read = [&](const AccountData &data) -> std::optional<QByteArray> {
        const auto value = data.local.constFind(name);
        if (value == data.local.cend())
            return std::nullopt;
        return *value;
    };
    return withDatabase(false, std::optional<QByteArray>(), [&](SqliteConnection &connection) {
        return readAccount(owner, std::optional<QByteArray>(), read, connection);
    });
}

void AccountDataStore::setLocalValue(const std::optional<QByteArray> &bytes, const QString &name,
                                     const std::optional<AccountContext> &owner)
{
    // Local values bypass queueMutation, so they are never queued for the service.
    const auto step = [&](AccountData &data) {
        if (bytes)
            data.local.insert(name, *bytes);
        else
            data.local.remove(name);
        return true;
    };
    withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(owner, false, step, connection);
    });
}

} // namespace talmora
