#pragma once

#include "Meeting/MeetingFailure.h"
#include "Meeting/MeetingHeard.h"
#include "Store/AccountContext.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace talmora {

class AccountDataStore;

// The crash-safe copy of the owning account's meetings whose notes are not finished: the
// account's device-local value "meeting", which never syncs. Keeps the session's copy of the
// stored list (pending) and changes it only when the store took the new list. Main thread.
class MeetingRecoveryRecord
{
public:
    // Replaces the store write (and its read-back) when set: the value, or nothing to remove it.
    using WriteHook = std::function<std::expected<void, MeetingFailure>(
        const std::optional<QByteArray> &value, const AccountContext &owner)>;

    static constexpr QLatin1StringView valueName{"meeting"};
    // Where a stored value that could not be read is set aside before a new list replaces it.
    static constexpr QLatin1StringView unreadableName{"meeting.unreadable"};
    static constexpr QLatin1StringView notStoredText{"the meeting recovery could not be stored."};

    explicit MeetingRecoveryRecord(AccountDataStore &store, WriteHook writeRecovery = {});

    const QList<MeetingHeard> &pending() const { return m_pending; }
    // A new list read back from the store; forgets an unreadable value set aside for later.
    void setPending(QList<MeetingHeard> meetings)
    {
        m_pending = std::move(meetings);
        m_unreadable.reset();
    }

    // The owner's stored value, as it is; absent when there is none or the owner is not the
    // store's current account.
    std::optional<QByteArray> storedValue(const AccountContext &owner);

    // The owner's stored value could not be read: the next store sets it aside first, so that
    // what it held is kept.
    void keepUnreadable(const QByteArray &stored) { m_unreadable = stored; }

    // Writes the list for the owner (an empty list removes the value) and checks that it is
    // there. Fails with a cancellation when the owner is not current before or after.
    std::expected<void, MeetingFailure> storeRecovery(const QList<MeetingHeard> &meetings,
                                                      const AccountContext &owner);
    // Puts the meeting last, in place of any entry with its id; nothing for a meeting without
    // text.
    std::expected<void, MeetingFailure> keepInRecovery(const MeetingHeard &heard,
                                                       const AccountContext &owner);
    std::expected<void, MeetingFailure> dropFromRecovery(const QString &id,
                                                         const AccountContext &owner);

private:
    std::expected<void, MeetingFailure> setAsideUnreadable(const AccountContext &owner);

    AccountDataStore &m_store;
    const WriteHook m_writeRecovery;
    QList<MeetingHeard> m_pending;
    std::optional<QByteArray> m_unreadable;
};

} // namespace talmora
