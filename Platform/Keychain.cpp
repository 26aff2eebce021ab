/*
 * Gives access to the process's keychain; an installed one must outlive its use, since only a raw
 * pointer is kept.
 */
#include "Keychain.h"

#include "linux/SecretServiceKeychain.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<Keychain *> installedKeychain{nullptr};
}

Keychain &Keychain::shared()
{
    if (Keychain *keychain = installedKeychain.load())
        return *keychain;
    static SecretServiceKeychain desktopKeychain;
    return desktopKeychain;
}

void Keychain::install(Keychain *keychain)
{
    installedKeychain.store(keychain);
}

} // namespace talmora
