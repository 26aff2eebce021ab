#pragma once

#include "Store/AccountContext.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace talmora {

// The service address and session token that the keyboard may use.
struct KeyboardCredential
{
    KeyboardCredential(QUrl baseURL, QString token, std::optional<AccountContext> context);

    QUrl baseURL;
    QString token;
    std::optional<AccountContext> context;

    // Whether the credential belongs to the given active account of the same service.
    bool isUsable(const AccountContext &active) const;

    QJsonObject toJson() const;
    static std::optional<KeyboardCredential> fromJson(const QJsonObject &object);

    friend bool operator==(const KeyboardCredential &, const KeyboardCredential &) = default;
};

// The one keychain item that holds the keyboard's credential, shared through an access group.
// Keychain failures read as no credential; writes report nothing.
namespace KeyboardCredentialStore {

inline constexpr QLatin1StringView service{"com.kelvanor.talmora.keyboard-proxy"};
inline constexpr QLatin1StringView account{"session"};

std::optional<KeyboardCredential> load(const QString &accessGroup);
void save(const std::optional<KeyboardCredential> &credential, const QString &accessGroup);

} // namespace KeyboardCredentialStore

} // namespace talmora
