/*
 * Yields the login item in use: a non-null installed pointer wins, otherwise a function-local
 * static serves every later call.
 */
#include "LoginItem.h"

#include "linux/XdgAutostartLoginItem.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<LoginItem *> installedItem{nullptr};
}

LoginItem &LoginItem::shared()
{
    if (LoginItem *item = installedItem.load())
        return *item;
    static XdgAutostartLoginItem desktopItem;
    return desktopItem;
}

void LoginItem::install(LoginItem *item)
{
    installedItem.store(item);
}

} // namespace talmora
