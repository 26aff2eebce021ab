#pragma once

#include "Keychain.h"

#include <QList>

#include <mutex>

namespace talmora {

// Items held in memory with the matching rules of the real store. An unavailable fake
// answers every call as a store that cannot be reached.
class FakeKeychain : public Keychain
{
public:
    std::expected<QByteArray, Status> read(const Query &query) override;
    Status add(const Query &query, const QByteArray &value) override;
    Status update(const Query &query, const QByteArray &value) override;
    Status remove(const Query &query) override;

    void setAvailable(bool available);
    int itemCount() const;

private:
    struct Item
    {
        Query attributes;
        QByteArray value;
    };

    mutable std::mutex m_mutex;
    QList<Item> m_items;
    bool m_available = true;
};

} // namespace talmora
