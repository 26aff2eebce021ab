#include "Keychain.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<Keychain *> installedKeychain{nullptr};
}

Keychain &Keychain::shared()
{
    Keychain *keychain = installedKeychain.load();
    Q_ASSERT_X(keychain, "Keychain::shared", "no keychain installed");
    return *keychain;
}

void Keychain::install(Keychain *keychain)
{
    installedKeychain.store(keychain);
}

} // namespace talmora
