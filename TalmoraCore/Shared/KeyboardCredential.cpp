/*
 * Keeps a service address, session token and account context as JSON in one keychain item, and
 * tests whether they fit the active account. Saving goes through toJson and loading through
 * fromJson, so both must agree on the keys. Loading doesn't check the account: a caller has to ask
 * isUsable before relying on the result.
 */
#include "Shared/KeyboardCredential.h"

#include "Codec/JsonCodec.h"
#include "Keychain.h"
#include "Store/AccountDataStore.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

KeyboardCredential::KeyboardCredential(QUrl baseURL, QString token,
                                       std::optional<AccountContext> context)
    : baseURL(std::move(baseURL)), token(std::move(token)), context(std::move(context))
{
}

bool KeyboardCredential::isUsable(const AccountContext &active) const
{
    // A credential without a context can be stored and loaded, yet is not usable for any account.
    if (token.isEmpty() || !context)
        return false;
    // Refused even when the active context is equal, so a guest session does not use the
    // credential.
    if (!context->account || *context->account == "guest"_L1)
        return false;
    if (*context != active)
        return false;
    // Same service: the account key starts with this address in the store's key form.
    return context->account->startsWith(AccountDataStore::accountKey(baseURL, QString()));
}

QJsonObject KeyboardCredential::toJson() const
{
    // Full encoding lets the strict parse in fromJson read the address back.
    QJsonObject object{{"baseURL"_L1, baseURL.toString(QUrl::FullyEncoded)}, {"token"_L1, token}};
    if (context)
        object.insert("context"_L1, context->toJson());
    return object;
}

std::optional<KeyboardCredential> KeyboardCredential::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    const QString address = reader.string("baseURL"_L1);
    const QString token = reader.string("token"_L1);
    std::optional<AccountContext> context;
    if (const std::optional<QJsonObject> contextObject = reader.optionalObject("context"_L1)) {
        context = AccountContext::fromJson(*contextObject);
        // An absent context is accepted, but one that cannot be decoded fails the whole credential
        // instead of passing as absent.
        if (!context)
            reader.fail();
    }
    const QUrl baseURL(address, QUrl::StrictMode);
    if (!reader.ok() || address.isEmpty() || !baseURL.isValid())
        return std::nullopt;
    return KeyboardCredential(baseURL, token, std::move(context));
}

namespace KeyboardCredentialStore {

namespace {

Keychain::Query itemQuery(const QString &accessGroup)
{
    return {service, account, accessGroup};
}

} // namespace

std::optional<KeyboardCredential> load(const QString &accessGroup)
{
    const auto data = Keychain::shared().read(itemQuery(accessGroup));
    if (!data)
        return std::nullopt;
    const std::optional<QJsonObject> object = json::decodeObject(*data);
    if (!object)
        return std::nullopt;
    std::optional<KeyboardCredential> credential = KeyboardCredential::fromJson(*object);
    if (!credential || credential->token.isEmpty())
        return std::nullopt;
    return credential;
}

void save(const std::optional<KeyboardCredential> &credential, const QString &accessGroup)
{
    Keychain &keychain = Keychain::shared();
    const Keychain::Query query = itemQuery(accessGroup);
    // Saving nothing, or an empty token, deletes the item so that no earlier token stays behind.
    if (!credential || credential->token.isEmpty()) {
        keychain.remove(query);
        return;
    }
    const QByteArray data = json::encode(credential->toJson());
    // Only a missing item leads to an add; any other failed update is dropped silently.
    if (keychain.update(query, data) == Keychain::Status::itemNotFound)
        keychain.add(query, data);
}

} // namespace KeyboardCredentialStore

} // namespace talmora
