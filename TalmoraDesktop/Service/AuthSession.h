#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// Where an account stands with the service; stored and sent as its raw text.
class AccountStatus
{
public:
    enum Value
    {
        pending,
        active,
        banned
    };

    constexpr AccountStatus(Value value = pending) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    // Exactly one of the three raw values; absent for any other text.
    static std::optional<AccountStatus> fromRaw(QStringView text);

private:
    Value m_value;
};

// The service's answer to loading the account (GET "v1/me").
struct MeResponse
{
    // How much of a capped allowance the account has used.
    struct Usage
    {
        qint64 used = 0;
        qint64 cap = 0;

        static std::optional<Usage> fromJson(const QJsonObject &object);
        friend bool operator==(const Usage &, const Usage &) = default;
    };

    struct Limits
    {
        // Today's AI rewrites against their cap.
        Usage transform;

        static std::optional<Limits> fromJson(const QJsonObject &object);
        friend bool operator==(const Limits &, const Limits &) = default;
    };

    QString userId;
    QString email;
    QString name;
    QString role;
    AccountStatus status;
    std::optional<QString> approvedAt;
    std::optional<bool> appleLinked;
    std::optional<Limits> limits;

    // A missing required key or a wrong type fails the whole record; unknown keys are ignored.
    static std::optional<MeResponse> fromJson(const QJsonObject &object);
};

// What the application keeps of a sign-in: the account's identity, status and bearer token.
struct AuthSession
{
    AuthSession(std::optional<QString> userId, QString token, QString email, AccountStatus status,
                std::optional<bool> appleLinked);
    // The reply's identity, status and Apple link with the token of the sign-in.
    AuthSession(const MeResponse &me, QString token);

    std::optional<QString> userId;
    QString token;
    QString email;
    AccountStatus status;
    std::optional<bool> appleLinked;

    static std::optional<AuthSession> fromJson(const QJsonObject &object);
    // Compact JSON with the keys in field order and absent optionals left out; none when a
    // text is not valid Unicode, so that a mangled token is never stored.
    std::optional<QByteArray> encoded() const;

    // An absent optional equals only an absent one.
    friend bool operator==(const AuthSession &, const AuthSession &) = default;
};

// The token of the session, none without one: what a reply's staleness is judged by.
inline std::optional<QString> tokenOf(const std::optional<AuthSession> &session)
{
    return session ? std::optional<QString>(session->token) : std::nullopt;
}

// The keychain item that keeps the session across restarts: one generic password of this
// application. Keychain failures are silent: reads give nothing, writes leave no item or the
// old one behind.
namespace AuthSessionStore {

inline constexpr QLatin1StringView service{"com.kelvanor.talmora.mac"};
inline constexpr QLatin1StringView sessionAccount{"auth.session"};

// The value of the item of this application's service and the account, as UTF-8 text.
std::optional<QString> read(const QString &account);
// Deletes the item, then adds one with the value unless it is absent or empty.
void write(const std::optional<QString> &value, const QString &account);

// The stored session; none when there is no item, it does not decode or its token is empty.
std::optional<AuthSession> loadStoredSession();
// Stores the session, or deletes the item when there is none or it cannot be encoded.
void storeSession(const std::optional<AuthSession> &session);

} // namespace AuthSessionStore

} // namespace talmora
