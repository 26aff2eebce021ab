/*
 * Builds the account identity and carries it to and from JSON, where an absent account or fence
 * flag is left out, so that absent and false stay distinct.
 */
#include "Store/AccountContext.h"

#include "Codec/JsonCodec.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// Two empty contexts are not equal to each other, because the random generation takes part in the
// comparison.
AccountContext::AccountContext() : generation(QUuid::createUuid()) {}

AccountContext::AccountContext(std::optional<QString> account, QUuid generation,
                               std::optional<bool> requiresActivationFence)
    : account(std::move(account)), generation(generation),
      requiresActivationFence(requiresActivationFence)
{
}

QJsonObject AccountContext::toJson() const
{
    QJsonObject object{{"generation"_L1, json::uuidText(generation)}};
    json::insertOptional(object, "account"_L1, account);
    json::insertOptional(object, "requiresActivationFence"_L1, requiresActivationFence);
    return object;
}

std::optional<AccountContext> AccountContext::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    // C++ does not fix the order of these three reads, so none may depend on another.
    AccountContext context(reader.optionalString("account"_L1), reader.uuid("generation"_L1),
                           reader.optionalBoolean("requiresActivationFence"_L1));
    if (!reader.ok())
        return std::nullopt;
    return context;
}

} // namespace talmora
