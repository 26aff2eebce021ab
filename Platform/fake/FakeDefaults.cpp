/*
 * Keeps settings in a hash, with every access under one mutex so that several threads can share
 * the object.
 */
#include "fake/FakeDefaults.h"

namespace talmora {

std::optional<Defaults::Value> FakeDefaults::value(const QString &key) const
{
    const std::scoped_lock lock(m_mutex);
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    // The result is copied before the lock is released, so a later setValue or remove can't touch
    // what the caller holds.
    return *found;
}

void FakeDefaults::setValue(const QString &key, const Value &value)
{
    const std::scoped_lock lock(m_mutex);
    m_values.insert(key, value);
}

void FakeDefaults::remove(const QString &key)
{
    const std::scoped_lock lock(m_mutex);
    m_values.remove(key);
}

QStringList FakeDefaults::keys() const
{
    const std::scoped_lock lock(m_mutex);
    return m_values.keys();
}

void FakeDefaults::removeAll()
{
    const std::scoped_lock lock(m_mutex);
    m_values.clear();
}

} // namespace talmora
