/*
 * Turns the store's note records into decoded notes and meeting documents. reload() compares each
 * record's payload with the entry kept from the last reload and parses only on a difference, while
 * find() goes to the store directly without that cache.
 */
#include "NotesSection/StoredNotes.h"

#include "Codec/JsonCodec.h"
#include "Store/AccountDataStore.h"

namespace talmora {

std::optional<SyncedNote> StoredNotes::decode(const QString &payload)
{
    const std::optional<QJsonObject> object = json::decodeObject(payload.toUtf8());
    return object ? SyncedNote::fromJson(*object) : std::nullopt;
}

void StoredNotes::reload(AccountDataStore &data)
{
    QHash<QString, Entry> entries;
    m_notes.clear();
    m_meetings.clear();
    // The store's order for notes: newest first.
    for (const SyncRecord &record : data.liveRecords(QString(RecordKind::note))) {
        const auto known = m_entries.constFind(record.id);
        Entry entry;
        // With 50 notes and one edited, 49 entries are copied here and one is decoded and parsed.
        if (known != m_entries.cend() && known->payload == *record.payload) {
            entry = *known;
        } else {
            std::optional<SyncedNote> note = decode(*record.payload);
            if (!note)
                continue;
            entry = {*record.payload, *note, MeetingDocument::parse(note->text)};
        }
        m_notes.append(entry.note);
        // If two records carry the same note id, the first one, which is the newer, keeps its
        // meeting.
        if (entry.document && !m_meetings.contains(entry.note.id))
            m_meetings.insert(entry.note.id, *entry.document);
        entries.insert(record.id, std::move(entry));
    }
    // Replacing the whole table drops the entries of records that are no longer live.
    m_entries = std::move(entries);
}

std::optional<SyncedNote> StoredNotes::find(AccountDataStore &data, const QString &id)
{
    for (const SyncRecord &record : data.liveRecords(QString(RecordKind::note))) {
        if (record.id != id)
            continue;
        std::optional<SyncedNote> note = decode(*record.payload);
        // The id inside the payload must agree with the record's own, or the search goes on.
        if (note && note->id == id)
            return note;
    }
    return std::nullopt;
}

} // namespace talmora
