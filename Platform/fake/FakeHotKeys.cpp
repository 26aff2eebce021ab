/*
 * Keeps registered key combinations in a map by reference number and emits the event of a
 * combination when a test sends it. Registration refuses duplicates, so a combination belongs to
 * at most one entry and the lookups can stop at the first match.
 */
#include "fake/FakeHotKeys.h"

namespace talmora {

std::expected<HotKeys::Ref, HotKeys::Error> FakeHotKeys::registerHotKey(quint16 key,
                                                                        quint32 modifiers, Id id)
{
    if (taken.contains({key, modifiers}) || isRegistered(key, modifiers))
        return std::unexpected(Error::inUse);
    const Ref ref = m_next++;
    m_registered.emplace(ref, Registration{key, modifiers, id});
    return ref;
}

void FakeHotKeys::unregisterHotKey(Ref ref)
{
    m_registered.erase(ref);
}

QList<FakeHotKeys::Registration> FakeHotKeys::registered() const
{
    QList<Registration> registrations;
    for (const auto &[_, registration] : m_registered)
        registrations.append(registration);
    return registrations;
}

bool FakeHotKeys::isRegistered(quint16 key, quint32 modifiers) const
{
    for (const auto &[_, registration] : m_registered) {
        if (registration.key == key && registration.modifiers == modifiers)
            return true;
    }
    return false;
}

bool FakeHotKeys::send(quint16 key, quint32 modifiers, bool pressed)
{
    for (const auto &[_, registration] : m_registered) {
        if (registration.key == key && registration.modifiers == modifiers) {
            // Returns straight after the signal, so the loop doesn't step on through a map that a
            // connected slot may have changed.
            Q_EMIT hotKeyEvent(registration.id, pressed);
            return true;
        }
    }
    return false;
}

} // namespace talmora
