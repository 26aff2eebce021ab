#pragma once

#include "Keychain.h"

namespace talmora {

// Generic passwords kept by the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret, in the default collection. Values never touch a plain file. Every call is a
// synchronous D-Bus round trip; when no Secret Service answers, the call reports
// notAvailable.
class SecretServiceKeychain : public Keychain
{
public:
    std::expected<QByteArray, Status> read(const Query &query) override;
    Status add(const Query &query, const QByteArray &value) override;
    Status update(const Query &query, const QByteArray &value) override;
    Status remove(const Query &query) override;
};

} // namespace talmora
