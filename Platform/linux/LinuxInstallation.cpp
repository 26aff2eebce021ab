/*
 * Answers the receipt query with an empty optional, without looking anything up.
 */
#include "linux/LinuxInstallation.h"

namespace talmora {

std::optional<Installation::Receipt> LinuxInstallation::storeReceipt() const
{
    return std::nullopt;
}

} // namespace talmora
