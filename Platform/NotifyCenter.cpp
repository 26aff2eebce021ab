#include "NotifyCenter.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<NotifyCenter *> installedCenter{nullptr};
}

NotifyCenter &NotifyCenter::shared()
{
    NotifyCenter *center = installedCenter.load();
    Q_ASSERT_X(center, "NotifyCenter::shared", "no notify centre installed");
    return *center;
}

void NotifyCenter::install(NotifyCenter *center)
{
    installedCenter.store(center);
}

} // namespace talmora
