#include "Workspace.h"

#include "linux/X11Workspace.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<Workspace *> installedWorkspace{nullptr};
}

Workspace &Workspace::shared()
{
    if (Workspace *installed = installedWorkspace.load())
        return *installed;
    static X11Workspace desktopWorkspace;
    return desktopWorkspace;
}

void Workspace::install(Workspace *workspace)
{
    installedWorkspace.store(workspace);
}

} // namespace talmora
