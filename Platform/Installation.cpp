/*
 * Answers which installation seam is in force.
 */
#include "Installation.h"

#include "linux/LinuxInstallation.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<const Installation *> installedInstallation{nullptr};
}

const Installation &Installation::shared()
{
    // Constructed on the first call even when another seam is installed, so the fallback below is
    // always ready.
    static const LinuxInstallation platformInstallation;
    const Installation *installation = installedInstallation.load();
    return installation ? *installation : platformInstallation;
}

void Installation::install(const Installation *installation)
{
    installedInstallation.store(installation);
}

} // namespace talmora
