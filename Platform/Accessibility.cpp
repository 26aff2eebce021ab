#include "Accessibility.h"

#include "linux/AtspiAccessibility.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<Accessibility *> installedAccessibility{nullptr};
}

Accessibility &Accessibility::shared()
{
    if (Accessibility *installed = installedAccessibility.load())
        return *installed;
    static AtspiAccessibility desktopAccessibility;
    return desktopAccessibility;
}

void Accessibility::install(Accessibility *accessibility)
{
    installedAccessibility.store(accessibility);
}

} // namespace talmora
