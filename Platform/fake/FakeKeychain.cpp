/*
 * Keeps secrets in a list under one mutex and finds them by service, account and, if given, access
 * group. Each operation first checks whether the store is available, so an unavailable store
 * reports that rather than a missing or duplicate item.
 */
#include "fake/FakeKeychain.h"

namespace talmora {

namespace {

// The test is one-sided: a query without a group matches items of any group. If an item without a
// group is stored, adding the same service and account with group "g" succeeds, and a query
// without a group then matches both.
bool matches(const Keychain::Query &item, const Keychain::Query &query)
{
    return item.service == query.service && item.account == query.account &&
           (!query.accessGroup || item.accessGroup == query.accessGroup);
}

} // namespace

std::expected<QByteArray, Keychain::Status> FakeKeychain::read(const Query &query)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_available)
        return std::unexpected(Status::notAvailable);
    // When several items match, the one added first wins.
    for (const Item &item : std::as_const(m_items)) {
        if (matches(item.attributes, query))
            return item.value;
    }
    return std::unexpected(Status::itemNotFound);
}

Keychain::Status FakeKeychain::add(const Query &query, const QByteArray &value)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_available)
        return Status::notAvailable;
    for (const Item &item : std::as_const(m_items)) {
        if (matches(item.attributes, query))
            return Status::duplicateItem;
    }
    m_items.append({query, value});
    return Status::success;
}

Keychain::Status FakeKeychain::update(const Query &query, const QByteArray &value)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_available)
        return Status::notAvailable;
    Status status = Status::itemNotFound;
    // Goes on after a match, because a query without a group can update several items.
    for (Item &item : m_items) {
        if (matches(item.attributes, query)) {
            item.value = value;
            status = Status::success;
        }
    }
    return status;
}

Keychain::Status FakeKeychain::remove(const Query &query)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_available)
        return Status::notAvailable;
    const qsizetype removed =
        m_items.removeIf([&](const Item &item) { return matches(item.attributes, query); });
    return removed > 0 ? Status::success : Status::itemNotFound;
}

void FakeKeychain::setAvailable(bool available)
{
    const std::scoped_lock lock(m_mutex);
    m_available = available;
}

int FakeKeychain::itemCount() const
{
    const std::scoped_lock lock(m_mutex);
    return int(m_items.size());
}

} // namespace talmora
