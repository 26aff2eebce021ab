#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace talmora {

// Generic-password items of the platform's secret store, found by service, account and an
// optional access group. The statuses carry the platform's numbers because callers test
// for them by number ("item not found" is -25300).
class Keychain
{
public:
    enum class Status
    {
        success = 0,
        itemNotFound = -25300,
        duplicateItem = -25299,
        // No secret store answers (no service on the session bus, or the bus is gone).
        notAvailable = -25291,
        // The store answered but keeps the item locked and may not ask the user.
        interactionNotAllowed = -25308,
    };

    // The attributes that find an item. A query without an access group matches items of
    // every group; an item added without one belongs to no group.
    struct Query
    {
        QString service;
        QString account;
        std::optional<QString> accessGroup;
    };

    virtual ~Keychain() = default;

    // The value of the one item that matches.
    virtual std::expected<QByteArray, Status> read(const Query &query) = 0;
    // Adds an item; duplicateItem when one with these attributes exists already.
    virtual Status add(const Query &query, const QByteArray &value) = 0;
    // Replaces the value of every matching item; itemNotFound when none matches.
    virtual Status update(const Query &query, const QByteArray &value) = 0;
    // Deletes every matching item; itemNotFound when none matches.
    virtual Status remove(const Query &query) = 0;

    // The process's keychain: the installed one, else the desktop's Secret Service.
    static Keychain &shared();
    // Replaces the process's keychain (tests install a fake); the caller keeps ownership.
    static void install(Keychain *keychain);
};

} // namespace talmora
