/*
 * Keeps the in-memory list of unfinished meetings in step with the stored one. Keeping or dropping
 * a meeting builds a new list, hands it to storeRecovery and replaces m_pending only when that
 * succeeds, so after a failed write the old list still stands. A write first moves an unreadable
 * value out of the way, and the owner is compared with the store's current account on both sides
 * of it.
 */
#include "Meeting/MeetingRecoveryRecord.h"

#include "Store/AccountDataStore.h"

namespace talmora {

MeetingRecoveryRecord::MeetingRecoveryRecord(AccountDataStore &store, WriteHook writeRecovery)
    : m_store(store), m_writeRecovery(std::move(writeRecovery))
{
}

std::optional<QByteArray> MeetingRecoveryRecord::storedValue(const AccountContext &owner)
{
    if (m_store.currentContext() != owner)
        return std::nullopt;
    return m_store.localValue(valueName, owner);
}

std::expected<void, MeetingFailure>
MeetingRecoveryRecord::storeRecovery(const QList<MeetingHeard> &meetings,
                                     const AccountContext &owner)
{
    if (m_store.currentContext() != owner)
        return std::unexpected(MeetingFailure::cancellation());
    // Has to come before the write, which goes to the name the unreadable value was read from and
    // would replace it. If it fails, nothing is written and m_unreadable stays set, so the next
    // store tries again.
    if (auto setAside = setAsideUnreadable(owner); !setAside)
        return setAside;
    std::optional<QByteArray> value;
    if (!meetings.isEmpty())
        value = MeetingRecovery{meetings}.encoded();

    if (m_writeRecovery) {
        if (auto written = m_writeRecovery(value, owner); !written)
            return written;
    } else {
        // Taken before the write, so that errorTextSince reports on this write and not on an
        // earlier failure.
        const quint64 failures = m_store.failureCount();
        m_store.setLocalValue(value, valueName, owner);
        if (const std::optional<QString> error = m_store.errorTextSince(failures))
            return std::unexpected(MeetingFailure::failure(*error));
        // Covers removal too: value and read-back are then both absent and compare equal.
        if (m_store.localValue(valueName, owner) != value)
            return std::unexpected(MeetingFailure::failure(notStoredText));
    }

    if (m_store.currentContext() != owner)
        return std::unexpected(MeetingFailure::cancellation());
    return {};
}

// The value that could not be read goes to a name of its own, the first one still free, and
// is checked there before the recovery may be overwritten.
std::expected<void, MeetingFailure>
MeetingRecoveryRecord::setAsideUnreadable(const AccountContext &owner)
{
    if (!m_unreadable)
        return {};
    QString name = unreadableName;
    // With "meeting.unreadable" and "meeting.unreadable.2" already taken, the loop stops at
    // "meeting.unreadable.3", so earlier copies are not overwritten.
    for (int copy = 2; m_store.localValue(name, owner); ++copy)
        name = unreadableName + u'.' + QString::number(copy);
    const quint64 failures = m_store.failureCount();
    m_store.setLocalValue(m_unreadable, name, owner);
    if (const std::optional<QString> error = m_store.errorTextSince(failures))
        return std::unexpected(MeetingFailure::failure(*error));
    if (m_store.localValue(name, owner) != m_unreadable)
        return std::unexpected(MeetingFailure::failure(notStoredText));
    m_unreadable.reset();
    return {};
}

std::expected<void, MeetingFailure>
MeetingRecoveryRecord::keepInRecovery(const MeetingHeard &heard, const AccountContext &owner)
{
    if (!heard.hasText())
        return {};
    QList<MeetingHeard> meetings;
    for (const MeetingHeard &kept : m_pending) {
        if (kept.id != heard.id)
            meetings.append(kept);
    }
    meetings.append(heard);
    if (auto stored = storeRecovery(meetings, owner); !stored)
        return stored;
    m_pending = std::move(meetings);
    return {};
}

std::expected<void, MeetingFailure>
MeetingRecoveryRecord::dropFromRecovery(const QString &id, const AccountContext &owner)
{
    QList<MeetingHeard> meetings;
    for (const MeetingHeard &kept : m_pending) {
        if (kept.id != id)
            meetings.append(kept);
    }
    // Dropping the last meeting passes an empty list, which removes the stored value; an unknown
    // id writes the same meetings again.
    if (auto stored = storeRecovery(meetings, owner); !stored)
        return stored;
    m_pending = std::move(meetings);
    return {};
}

} // namespace talmora
