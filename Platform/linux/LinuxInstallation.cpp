#include "linux/LinuxInstallation.h"

namespace talmora {

std::optional<Installation::Receipt> LinuxInstallation::storeReceipt() const
{
    return std::nullopt;
}

bool LinuxInstallation::isDevelopmentBuild() const
{
    return !TALMORA_RELEASE_BUILD;
}

} // namespace talmora
