#pragma once

#include "Notes/MeetingDocument.h"
#include "Store/SyncRecords.h"

#include <QHash>
#include <QList>

#include <optional>

namespace talmora {

class AccountDataStore;

// The account's notes as the store keeps them, newest first, each decoded and read as a meeting
// document once: a reload decodes and parses only the notes whose stored text changed, so that
// a keystroke in one note costs the same beside many long meeting notes.
class StoredNotes
{
public:
    // Reads the notes again; undecodable records are left out, as the store's own reads do.
    void reload(AccountDataStore &data);

    const QList<SyncedNote> &notes() const { return m_notes; }
    // The meeting document of every note that reads as one, by note id.
    const QHash<QString, MeetingDocument> &meetings() const { return m_meetings; }

    // The stored note with this id, decoding only that one.
    static std::optional<SyncedNote> find(AccountDataStore &data, const QString &id);

private:
    struct Entry
    {
        QString payload;
        SyncedNote note;
        std::optional<MeetingDocument> document;
    };

    static std::optional<SyncedNote> decode(const QString &payload);

    QHash<QString, Entry> m_entries;
    QList<SyncedNote> m_notes;
    QHash<QString, MeetingDocument> m_meetings;
};

} // namespace talmora
