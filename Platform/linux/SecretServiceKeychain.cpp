/*
 * Stores, finds, changes and deletes passwords as libsecret items, matched by service, account
 * and, when given, access group. Each operation connects, turns the query into an attribute table
 * and passes it to libsecret with the one shared schema, so the same query selects by the same
 * rules in all four. GLib results go into owning pointers that release them on early returns, and
 * a GError becomes a Status through statusOf.
 */
#include "linux/SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <memory>

namespace talmora {

namespace {

// Items carry the schema name as "xdg:schema", so searches never see other programs'
// passwords.
const SecretSchema &schema()
{
    // libsecret checks a call's attributes against this list, so a name added in attributesOf
    // needs an entry here too. The null name ends the list.
    static const SecretSchema value = {
        "com.kelvanor.talmora.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"access-group", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return value;
}

struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct ValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
// Also drops the list's reference on each item, so an item borrowed from the list is valid only
// while the list lives.
struct ItemListFree
{
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};

using Error = std::unique_ptr<GError, ErrorFree>;
using Service = std::unique_ptr<SecretService, ObjectUnref>;
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;
using Value = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// Error codes are unique only within their domain, so the domain is compared too. Any other error,
// and a null one, counts as notAvailable.
Keychain::Status statusOf(const Error &error)
{
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return Keychain::Status::interactionNotAllowed;
    return Keychain::Status::notAvailable;
}

Attributes attributesOf(const Keychain::Query &query)
{
    // The table frees its keys and values with g_free, hence the g_strdup copies below; the toUtf8
    // buffer is gone once its statement ends.
    Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    const auto insert = [&](const char *name, const QString &text) {
        g_hash_table_insert(attributes.get(), g_strdup(name), g_strdup(text.toUtf8().constData()));
    };
    insert("service", query.service);
    insert("account", query.account);
    // Matching goes by the attributes given: without a group, the query also finds items stored
    // under any group.
    if (query.accessGroup)
        insert("access-group", *query.accessGroup);
    return attributes;
}

// An encrypted session costs a key exchange (most of a read's time); only the calls that move a
// secret open one.
std::expected<Service, Keychain::Status> connect(SecretServiceFlags flags = SECRET_SERVICE_NONE)
{
    GError *raw = nullptr;
    Service service(secret_service_get_sync(flags, nullptr, &raw));
    const Error error(raw);
    if (!service)
        return std::unexpected(statusOf(error));
    return service;
}

std::expected<ItemList, Keychain::Status> search(SecretService *service,
                                                 const Keychain::Query &query, int flags)
{
    const Attributes attributes = attributesOf(query);
    GError *raw = nullptr;
    ItemList items(secret_service_search_sync(service, &schema(), attributes.get(),
                                              SecretSearchFlags(SECRET_SEARCH_ALL | flags), nullptr,
                                              &raw));
    const Error error(raw);
    // No match is a null list as well, so the error is what tells failure from an empty result.
    if (error)
        return std::unexpected(statusOf(error));
    return items;
}

Value valueOf(const QByteArray &bytes)
{
    return Value(secret_value_new(bytes.constData(), bytes.size(), "application/octet-stream"));
}

} // namespace

std::expected<QByteArray, Keychain::Status> SecretServiceKeychain::read(const Query &query)
{
    auto service = connect();
    if (!service)
        return std::unexpected(service.error());
    auto items = search(service->get(), query, SECRET_SEARCH_UNLOCK);
    if (!items)
        return std::unexpected(items.error());
    if (!*items)
        return std::unexpected(Status::itemNotFound);
    // Loading the secret opens the encrypted session, so a missing item never pays for one.
    SecretItem *item = SECRET_ITEM(items->get()->data);
    GError *raw = nullptr;
    const bool loaded = secret_item_load_secret_sync(item, nullptr, &raw);
    const Error error(raw);
    if (!loaded)
        return std::unexpected(statusOf(error));
    // The getter hands over a reference of its own, which Value releases; it gives null when the
    // item holds no loaded secret.
    const Value secret(secret_item_get_secret(item));
    if (!secret)
        return std::unexpected(Status::interactionNotAllowed);
    gsize length = 0;
    const gchar *data = secret_value_get(secret.get(), &length);
    // Copies the bytes before the secret is released; the explicit length keeps zero bytes inside
    // the value.
    return QByteArray(data, qsizetype(length));
}

Keychain::Status SecretServiceKeychain::add(const Query &query, const QByteArray &value)
{
    auto service = connect(SECRET_SERVICE_OPEN_SESSION);
    if (!service)
        return service.error();
    // Storing under equal attributes would replace the existing item, so a match is ruled out
    // first. Locked items are listed too, without asking to unlock them.
    auto existing = search(service->get(), query, SECRET_SEARCH_NONE);
    if (!existing)
        return existing.error();
    if (*existing)
        return Status::duplicateItem;

    // Service "mail" with account "ann" gives "mail (ann)". Searches go by the attributes, not by
    // this label.
    const QByteArray label = QStringLiteral("%1 (%2)").arg(query.service, query.account).toUtf8();
    const Attributes attributes = attributesOf(query);
    const Value secret = valueOf(value);
    GError *raw = nullptr;
    const bool stored = secret_service_store_sync(service->get(), &schema(), attributes.get(),
                                                  SECRET_COLLECTION_DEFAULT, label.constData(),
                                                  secret.get(), nullptr, &raw);
    const Error error(raw);
    return stored ? Status::success : statusOf(error);
}

Keychain::Status SecretServiceKeychain::update(const Query &query, const QByteArray &value)
{
    auto service = connect(SECRET_SERVICE_OPEN_SESSION);
    if (!service)
        return service.error();
    auto items = search(service->get(), query, SECRET_SEARCH_UNLOCK);
    if (!items)
        return items.error();
    if (!*items)
        return Status::itemNotFound;

    const Value secret = valueOf(value);
    // Without an access group several items can match, and each gets the new value. The first
    // failure ends the loop, with the items before it already changed.
    for (GList *item = items->get(); item; item = item->next) {
        GError *raw = nullptr;
        const bool set =
            secret_item_set_secret_sync(SECRET_ITEM(item->data), secret.get(), nullptr, &raw);
        const Error error(raw);
        if (!set)
            return statusOf(error);
    }
    return Status::success;
}

Keychain::Status SecretServiceKeychain::remove(const Query &query)
{
    auto service = connect();
    if (!service)
        return service.error();
    const Attributes attributes = attributesOf(query);
    GError *raw = nullptr;
    const bool removed =
        secret_service_clear_sync(service->get(), &schema(), attributes.get(), nullptr, &raw);
    const Error error(raw);
    // The call returns false both on failure and when nothing matched, so the error is looked at
    // first.
    if (error)
        return statusOf(error);
    return removed ? Status::success : Status::itemNotFound;
}

} // namespace talmora
