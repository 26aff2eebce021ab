/*
 * Hands out the process's notification centre: an installed one wins on each call, else a
 * session-bus centre built on first need.
 */
#include "NotifyCenter.h"

#include "linux/DBusNotifyCenter.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<NotifyCenter *> installedCenter{nullptr};
}

NotifyCenter &NotifyCenter::shared()
{
    if (NotifyCenter *center = installedCenter.load())
        return *center;
    static DBusNotifyCenter sessionCenter;
    return sessionCenter;
}

void NotifyCenter::install(NotifyCenter *center)
{
    installedCenter.store(center);
}

} // namespace talmora
