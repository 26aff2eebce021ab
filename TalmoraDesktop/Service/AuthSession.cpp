/*
 * Converts the account reply and the kept sign-in from JSON, and stores the sign-in as text in one
 * keychain item. Each fromJson reads all its fields through one reader and asks ok() once at the
 * end, so a record comes out whole or not at all. storeSession encodes a session and hands it to
 * write, which replaces the item; loadStoredSession goes back through read, the JSON decoder and
 * AuthSession::fromJson. Failures are not reported: loading gives nothing, and storing returns no
 * result.
 */
#include "Service/AuthSession.h"

#include "Codec/JsonCodec.h"
#include "Keychain.h"
#include "Vocabulary/RawValue.h"

#include <QJsonValue>
#include <QList>

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Indexed by AccountStatus::Value in toRaw, so the order must follow the enum: banned is 2 and
// gives the third text. A new status needs an entry at the matching place.
constexpr std::array<QStringView, 3> kStatusRawValues{u"pending", u"active", u"banned"};

} // namespace

QString AccountStatus::toRaw() const
{
    return kStatusRawValues[m_value].toString();
}

std::optional<AccountStatus> AccountStatus::fromRaw(QStringView text)
{
    return raw::caseOf<AccountStatus>(kStatusRawValues, text);
}

std::optional<MeResponse::Usage> MeResponse::Usage::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    Usage usage{reader.integer("used"_L1), reader.integer("cap"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return usage;
}

std::optional<MeResponse::Limits> MeResponse::Limits::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    Limits limits{reader.record<Usage>("transform"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return limits;
}

// approvedAt, appleLinked and limits go through the optional readers; the other five keys are
// required. The response may be incomplete until ok() has been asked.
std::optional<MeResponse> MeResponse::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    MeResponse response;
    response.userId = reader.string("userId"_L1);
    response.email = reader.string("email"_L1);
    response.name = reader.string("name"_L1);
    response.role = reader.string("role"_L1);
    response.status = reader.raw<AccountStatus>("status"_L1, &AccountStatus::fromRaw);
    response.approvedAt = reader.optionalString("approvedAt"_L1);
    response.appleLinked = reader.optionalBoolean("appleLinked"_L1);
    response.limits = reader.optionalRecord<Limits>("limits"_L1);
    if (!reader.ok())
        return std::nullopt;
    return response;
}

AuthSession::AuthSession(std::optional<QString> userId, QString token, QString email,
                         AccountStatus status, std::optional<bool> appleLinked)
    : userId(std::move(userId)), token(std::move(token)), email(std::move(email)), status(status),
      appleLinked(appleLinked)
{
}

// Keeps only what a session needs: name, role, approvedAt and limits of the reply are dropped.
AuthSession::AuthSession(const MeResponse &me, QString token)
    : AuthSession(me.userId, std::move(token), me.email, me.status, me.appleLinked)
{
}

std::optional<AuthSession> AuthSession::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    // These reads are constructor arguments, which C++ may evaluate in any order, so none of them
    // may depend on another having run first.
    AuthSession session(reader.optionalString("userId"_L1), reader.string("token"_L1),
                        reader.string("email"_L1),
                        reader.raw<AccountStatus>("status"_L1, &AccountStatus::fromRaw),
                        reader.optionalBoolean("appleLinked"_L1));
    if (!reader.ok())
        return std::nullopt;
    return session;
}

std::optional<QByteArray> AuthSession::encoded() const
{
    // QString holds any UTF-16, but UTF-8 cannot carry a lone surrogate; writing it would
    // store a token that differs from the one the service gave.
    for (const QString *text : {&token, &email}) {
        if (!QStringView(*text).isValidUtf16())
            return std::nullopt;
    }
    // The status needs no such check, because its text comes from the constant table above.
    if (userId && !QStringView(*userId).isValidUtf16())
        return std::nullopt;

    // QJsonObject sorts its keys; the stored form keeps them in field order.
    QList<std::pair<QLatin1StringView, QJsonValue>> fields;
    if (userId)
        fields.append({"userId"_L1, *userId});
    fields.append({"token"_L1, token});
    fields.append({"email"_L1, email});
    fields.append({"status"_L1, status.toRaw()});
    if (appleLinked)
        fields.append({"appleLinked"_L1, *appleLinked});

    QByteArray text("{");
    for (const auto &[key, value] : std::as_const(fields)) {
        // The text holds only the opening brace, size 1, before the first field, so that field
        // gets no comma. A session without the optionals yields {"token":…,"email":…,"status":…}.
        if (text.size() > 1)
            text += ',';
        text += json::encode(QJsonValue(key)) + ':' + json::encode(value);
    }
    text += '}';
    return text;
}

namespace AuthSessionStore {

namespace {

Keychain::Query itemQuery(const QString &account)
{
    // No access group: the item belongs to this application alone.
    return {service, account, std::nullopt};
}

} // namespace

std::optional<QString> read(const QString &account)
{
    const std::expected<QByteArray, Keychain::Status> data =
        Keychain::shared().read(itemQuery(account));
    // Bytes that are not UTF-8 count as no item, since fromUtf8 would put replacement characters
    // in their place and return a different text.
    if (!data || !QByteArrayView(*data).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(*data);
}

void write(const std::optional<QString> &value, const QString &account)
{
    Keychain &keychain = Keychain::shared();
    const Keychain::Query query = itemQuery(account);
    // Delete first so the new item replaces the old one whole; a missing item is fine.
    keychain.remove(query);
    // The return comes after the removal, so an absent, empty or malformed value amounts to a
    // plain delete. toUtf8 would replace a lone surrogate and store an altered value.
    if (!value || value->isEmpty() || !QStringView(*value).isValidUtf16())
        return;
    keychain.add(query, value->toUtf8());
}

std::optional<AuthSession> loadStoredSession()
{
    const std::optional<QString> text = read(sessionAccount);
    if (!text)
        return std::nullopt;
    const std::optional<QJsonObject> object = json::decodeObject(text->toUtf8());
    if (!object)
        return std::nullopt;
    std::optional<AuthSession> session = AuthSession::fromJson(*object);
    // An empty token decodes without error, so it has to be turned away separately; otherwise
    // callers would get a session that cannot identify the account.
    if (!session || session->token.isEmpty())
        return std::nullopt;
    return session;
}

void storeSession(const std::optional<AuthSession> &session)
{
    // No session and one that cannot be encoded both become nullopt here, which write treats as a
    // request to delete. The earlier session is therefore not kept on purpose when the new one
    // fails to encode.
    const std::optional<QByteArray> json = session ? session->encoded() : std::nullopt;
    write(json ? std::optional<QString>(QString::fromUtf8(*json)) : std::nullopt, sessionAccount);
}

} // namespace AuthSessionStore

} // namespace talmora
