// The sync side of AccountDataStore: the change queue handed to the sync client, the service's
// answers, and the merge of pulled snapshots with local changes.
#include "Store/AccountDataStore.h"

#include "Vocabulary/DarwinBus.h"

#include "Codec/JsonCodec.h"

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

QString changeKey(const SyncMutation &change)
{
    // This must give the same text as SyncRecord::key() for the same item, since mergeSnapshot
    // uses it to look up pulled records stored under key().
    return recordKey(change.kind, change.id);
}

// What a payload says to a reader: a JSON string as itself, a note-like object as its title
// and text, anything else as the payload text.
QString readableText(const QString &payload)
{
    const std::optional<QJsonValue> value = json::decode(payload.toUtf8());
    if (value && value->isString())
        return value->toString();
    if (value && value->isObject()) {
        const QJsonObject object = value->toObject();
        const QJsonValue text = object.value("text"_L1);
        const QJsonValue title = object.value("title"_L1);
        // A title alone is not enough: an object with title "A" and text "b" gives "A", a blank
        // line and "b", while one without a text falls through to the raw payload.
        if (text.isString() && title.isString())
            return title.toString() + "\n\n"_L1 + text.toString();
        if (text.isString())
            return text.toString();
    }
    return payload;
}

// The note that keeps the content of a local edit that lost against the service.
SyncRecord conflictCopy(const SyncMutation &lost)
{
    // The id of the lost change becomes the id of the note, so the copy is a separate item and
    // does not overwrite the service's version. Its revision of 0 marks it as not yet known to the
    // service.
    const SyncedNote note{lost.mutationId, lost.kind + " conflict copy"_L1,
                          readableText(lost.payload.value_or(QString()))};
    return {RecordKind::note.toString(),
            lost.mutationId,
            makeSyncPayloadEncoder().encode(note.toJson()),
            lost.createdAt,
            0,
            std::nullopt};
}

// What a merge does with a queued change: keep it in the queue, discard it because it is done or
// outdated, or let mergeSnapshot settle a clash with a newer version.
enum class Fate
{
    survives,
    dropped,
    conflict
};

// The merge rules for the queued change at position index, in their order. The change may be
// rebased or restamped on the way.
Fate fateOf(SyncMutation &change, qsizetype index, const QList<SyncMutation> &queue,
            const SyncSnapshot &snapshot, const SyncRecord *pulled,
            std::optional<qsizetype> acknowledgedClear)
{
    const bool history = change.kind == RecordKind::history;
    if (acknowledgedClear) {
        if (index == *acknowledgedClear)
            return Fate::dropped;
        // History edits queued after the clear still carry the old generation and would be dropped
        // below as cleared. With a clear followed by a new item stamped 4, and a snapshot at
        // generation 5, the item is restamped to 5 and survives.
        if (*acknowledgedClear < index && history)
            change.historyGeneration = snapshot.historyGeneration;
    }
    // A clear the service has not confirmed must still be sent, so it takes the current generation
    // and skips the item rules.
    if (change.clearHistory) {
        change.historyGeneration = snapshot.historyGeneration;
        return Fate::survives;
    }
    // An incremental page lists only what changed, so a missing item says nothing about the
    // service's version. Only the history generation can outdate the change.
    if (snapshot.incremental && !pulled) {
        return history && change.historyGeneration != snapshot.historyGeneration ? Fate::dropped
                                                                                 : Fate::survives;
    }
    if (pulled && pulled->mutationId) {
        const QString key = changeKey(change);
        // The pulled record names the change that produced it. Finding that change in the local
        // queue shows how far the service has got, even when its answer never arrived here.
        const auto applied = std::find_if(queue.rbegin(), queue.rend(), [&](const SyncMutation &m) {
            return m.mutationId == *pulled->mutationId && changeKey(m) == key;
        });
        if (applied != queue.rend()) {
            // Converts the reverse position to an index: in a queue of four, a match on the last
            // entry gives 4 - 0 - 1 = 3.
            const qsizetype appliedIndex = queue.rend() - applied - 1;
            // The service already holds the effect of this change and of every earlier one.
            if (index <= appliedIndex)
                return Fate::dropped;
            // A later edit was made on top of the applied one, so it is rebased rather than
            // treated as a clash. With edits A and B queued and the pulled record naming A at
            // revision 7, A is dropped and B continues from 7.
            change.baseRevision = pulled->revision;
        }
    }
    // A history change from another generation belongs to a history that has since been cleared.
    if (history && change.historyGeneration != snapshot.historyGeneration)
        return Fate::dropped;
    if (pulled && pulled->payload) {
        // Equal content leaves nothing to send, whatever the revisions. Otherwise the edit stands
        // only if it was based on this very version: base 3 against a pulled revision of 5 is a
        // conflict.
        if (change.payload == pulled->payload)
            return Fate::dropped;
        return change.baseRevision == pulled->revision ? Fate::survives : Fate::conflict;
    }
    // The service holds a tombstone. A local deletion is then already fulfilled, while a local
    // edit needs the tombstone's revision as its base to bring the item back.
    if (pulled) {
        if (!change.payload)
            return Fate::dropped;
        return change.baseRevision == pulled->revision ? Fate::survives : Fate::conflict;
    }
    // A full snapshot without the item leaves no revision to build on, so the deletion stays
    // queued with base 0.
    if (!change.payload) {
        change.baseRevision = 0;
        return Fate::survives;
    }
    // Base 0 means the item was never confirmed by the service, so it is new there. A higher base
    // means the service once had it and no longer does.
    return change.baseRevision == 0 ? Fate::survives : Fate::conflict;
}

// Shows refused content again wherever no queued change of the item is waiting.
void restoreRefusedContent(AccountData &data)
{
    for (const SyncRejection &rejection : std::as_const(data.rejections)) {
        const bool queued = std::ranges::any_of(data.pending, [&](const SyncMutation &change) {
            return change.kind == rejection.kind && change.id == rejection.id;
        });
        // A waiting change holds newer content than the refused one and has already been laid over
        // the records.
        if (queued)
            continue;
        const QString key = recordKey(rejection.kind, rejection.id);
        const auto record = data.records.find(key);
        if (record != data.records.end()) {
            // The payload is null for a refused deletion, so the item stays hidden locally. The
            // revision from the merge is left alone.
            record->payload = rejection.payload;
        } else if (rejection.payload) {
            // An item known only from its rejection has no creation date, so the earliest epoch
            // date places it at the end of newest-first lists. A refused deletion adds nothing
            // here.
            data.records.insert(key, SyncRecord{rejection.kind, rejection.id, rejection.payload,
                                                u"1970-01-01T00:00:00Z"_s, 0, std::nullopt});
        }
    }
}

} // namespace

bool AccountDataStore::mergeSnapshot(const SyncSnapshot &snapshot, AccountData &data)
{
    // The copy keeps the original queue and its indexes readable while data is rewritten, and
    // serves as the reference for the result.
    const AccountData before = data;

    // A page that names one key twice is outside the service's contract; the later entry wins
    // here, as it does when the records are stored below.
    QHash<QString, const SyncRecord *> pulled;
    // The map points into snapshot.records, which is not modified during the merge.
    for (const SyncRecord &record : snapshot.records)
        pulled.insert(record.key(), &record);

    // The position matters, not just the fact: history changes behind the confirmed clear are kept
    // under the new generation.
    std::optional<qsizetype> acknowledgedClear;
    if (snapshot.clearMutationId) {
        for (qsizetype index = 0; index < before.pending.size(); ++index) {
            const SyncMutation &change = before.pending[index];
            if (change.clearHistory && change.mutationId == *snapshot.clearMutationId) {
                acknowledgedClear = index;
                break;
            }
        }
    }

    QList<SyncMutation> surviving;
    QList<SyncRecord> conflictCopies;
    for (qsizetype index = 0; index < before.pending.size(); ++index) {
        // A copy, because fateOf may change its base revision or generation while the original
        // queue is still searched for other changes.
        SyncMutation change = before.pending[index];
        const SyncRecord *record = pulled.value(changeKey(change), nullptr);
        switch (fateOf(change, index, before.pending, snapshot, record, acknowledgedClear)) {
        case Fate::survives:
            surviving.append(change);
            break;
        case Fate::dropped:
            break;
        case Fate::conflict:
            if (!change.payload) {
                // A local deletion stands against the newer version.
                change.baseRevision = record ? record->revision : 0;
                // With the base raised to the pulled revision, the deletion is no longer outdated
                // when it is sent.
                surviving.append(change);
            } else if (change.kind != RecordKind::history) {
                // Only edits of other kinds get a copy; a history edit that lost is discarded.
                conflictCopies.append(conflictCopy(change));
            }
            break;
        }
    }

    // A full snapshot is the complete state, so records it does not name disappear. An incremental
    // one is laid over what is there.
    if (!snapshot.incremental)
        data.records.clear();
    for (const SyncRecord &record : snapshot.records)
        data.records.insert(record.key(), record);
    data.revision = snapshot.revision;
    data.historyGeneration = snapshot.historyGeneration;
    data.pending = surviving;

    // Surviving changes are replayed in queue order over the service's records, so local reads
    // keep showing unsent edits. A clear empties the history stored so far, and history changes
    // behind it put their items back.
    for (const SyncMutation &change : std::as_const(surviving)) {
        if (change.clearHistory) {
            for (SyncRecord &record : data.records) {
                if (record.kind == RecordKind::history)
                    record.payload.reset();
            }
            continue;
        }
        data.records.insert(changeKey(change),
                            SyncRecord{change.kind, change.id, change.payload, change.createdAt,
                                       change.baseRevision, std::nullopt});
    }
    // The copies come after the new queue and generation are in place, because queueMutation
    // appends to that queue and stamps the change with that generation.
    for (const SyncRecord &copy : std::as_const(conflictCopies))
        queueMutation(copy, data);

    QSet<QString> queuedIDs;
    for (const SyncMutation &change : std::as_const(data.pending))
        queuedIDs.insert(change.mutationId);
    // Ids of changes that left the queue are forgotten, so the set cannot grow beyond the queue.
    data.attempted.intersect(queuedIDs);

    // This needs the final queue, and it must follow the replacement of the records, which would
    // otherwise wipe the restored content.
    restoreRefusedContent(data);
    // Any difference counts, including a new revision without new content.
    return data != before;
}

int AccountDataStore::pendingCount()
{
    return withDatabase(false, 0, [this](SqliteConnection &connection) {
        return readAccount(
            std::nullopt, 0, [](const AccountData &data) { return int(data.pending.size()); },
            connection);
    });
}

bool AccountDataStore::hasPendingChange(const QString &kind, const QString &id)
{
    // The fallback is true: when the data cannot be read, the item is reported as having a pending
    // change rather than as fully synced.
    const auto read = [&](const AccountData &data) {
        return std::ranges::any_of(data.pending, [&](const SyncMutation &change) {
            return change.kind == kind && change.id == id;
        });
    };
    return withDatabase(false, true, [&](SqliteConnection &connection) {
        return readAccount(std::nullopt, true, read, connection);
    });
}

qint64 AccountDataStore::syncRevision()
{
    return withDatabase(false, qint64(0), [this](SqliteConnection &connection) {
        return readAccount(
            std::nullopt, qint64(0), [](const AccountData &data) { return data.revision; },
            connection);
    });
}

QList<SyncRejection> AccountDataStore::rejections()
{
    return withDatabase(false, QList<SyncRejection>(), [this](SqliteConnection &connection) {
        return readAccount(
            std::nullopt, QList<SyncRejection>(),
            [](const AccountData &data) { return data.rejections; }, connection);
    });
}

std::optional<SyncMutation> AccountDataStore::nextMutation(const AccountContext &context)
{
    const auto step = [](AccountData &data) -> std::optional<SyncMutation> {
        if (data.pending.isEmpty())
            return std::nullopt;
        // The change is copied, not taken out. It stays at the front until acknowledgeMutation or
        // rejectMutation removes it, so an interrupted attempt gets the same change again.
        SyncMutation next = data.pending.first();
        // From here on queueMutation no longer alters this change, and later edits of the item get
        // an entry of their own.
        data.attempted.insert(next.mutationId);
        data.inFlight = next.mutationId;
        // Set only on the returned copy, because the revision can move on before another attempt.
        next.expectedRevision = data.revision;
        return next;
    };
    return withDatabase(true, std::optional<SyncMutation>(), [&](SqliteConnection &connection) {
        return withAccount(context, std::optional<SyncMutation>(), step, connection);
    });
}

void AccountDataStore::clearInFlight(const AccountContext &context)
{
    const auto step = [](AccountData &data) {
        // The id stays in attempted: the service may have received the change, so its content must
        // remain the same when it is sent again.
        data.inFlight.reset();
        return true;
    };
    withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(context, false, step, connection);
    });
}

void AccountDataStore::rejectMutation(const SyncMutation &mutation, const AccountContext &context,
                                      const QString &message)
{
    const auto step = [&](AccountData &data) {
        // Another change may be in flight by now, and its mark must survive.
        if (data.inFlight == mutation.mutationId)
            data.inFlight.reset();
        data.pending.removeIf(
            [&](const SyncMutation &change) { return change.mutationId == mutation.mutationId; });
        data.attempted.remove(mutation.mutationId);
        // At most one rejection is kept for an item, the latest.
        data.rejections.removeIf([&](const SyncRejection &rejection) {
            return rejection.kind == mutation.kind && rejection.id == mutation.id;
        });
        // The refused payload is kept so that restoreRefusedContent can show it again after a
        // snapshot has replaced the records.
        data.rejections.append({mutation.kind, mutation.id, mutation.payload, message});
        // The oldest entries are at the front and go first; one entry over the limit removes
        // exactly one.
        if (data.rejections.size() > rejectionLimit)
            data.rejections.remove(0, data.rejections.size() - rejectionLimit);
        return true;
    };
    withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(context, false, step, connection);
    });
}

void AccountDataStore::acknowledgeMutation(const SyncMutation &mutation,
                                           const AccountContext &context,
                                           std::optional<qint64> revision,
                                           std::optional<qint64> historyGeneration)
{
    const auto step = [&](AccountData &data) {
        data.inFlight.reset();
        data.attempted.remove(mutation.mutationId);
        data.pending.removeIf(
            [&](const SyncMutation &change) { return change.mutationId == mutation.mutationId; });
        // The fallbacks are worked out only when the receipt lacks the value.
        const qint64 newRevision = revision ? *revision : mutation.expectedRevision + 1;
        data.revision = newRevision;
        if (mutation.clearHistory) {
            data.historyGeneration =
                historyGeneration ? *historyGeneration : data.historyGeneration + 1;
            // History changes still queued were made after the clear. Without the new generation
            // the next merge would drop them as cleared.
            for (SyncMutation &change : data.pending) {
                if (change.kind == RecordKind::history)
                    change.historyGeneration = data.historyGeneration;
            }
            return true;
        }
        const QString key = changeKey(mutation);
        const auto record = data.records.find(key);
        if (record != data.records.end())
            record->revision = newRevision;
        // Later edits of the item are now based on what the service holds.
        for (SyncMutation &change : data.pending) {
            // With the old base, the next pulled version of the item would look newer than the
            // edit and turn it into a conflict.
            if (changeKey(change) == key)
                change.baseRevision = newRevision;
        }
        return true;
    };
    withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(context, false, step, connection);
    });
}

void AccountDataStore::applySnapshot(const SyncSnapshot &snapshot, const AccountContext &context)
{
    const bool changed = withDatabase(true, false, [&](SqliteConnection &connection) {
        return withAccount(
            context, false, [&](AccountData &data) { return mergeSnapshot(snapshot, data); },
            connection);
    });
    // A snapshot that changes nothing stays silent, so repeated pulls do not make readers reload.
    if (changed)
        DarwinBus::post(DarwinNote::contentChanged);
}

} // namespace talmora
