#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace talmora {

// The identity of the account that owns the local data, compared before every write.
struct AccountContext
{
    // No account, a fresh random generation, no fence flag: the empty context.
    AccountContext();
    AccountContext(std::optional<QString> account, QUuid generation,
                   std::optional<bool> requiresActivationFence);

    std::optional<QString> account;
    QUuid generation;
    std::optional<bool> requiresActivationFence;

    QJsonObject toJson() const;
    static std::optional<AccountContext> fromJson(const QJsonObject &object);

    friend bool operator==(const AccountContext &, const AccountContext &) = default;
};

} // namespace talmora
