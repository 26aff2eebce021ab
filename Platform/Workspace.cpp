/*
 * Selects the process's workspace, installed or X11, and supplies the default way to find the
 * front window.
 */
#include "Workspace.h"

#include "linux/X11Workspace.h"

#include <atomic>

namespace talmora {

std::optional<quint64> Workspace::activeWindow()
{
    const std::optional<RunningApplication> front = frontmostApplication();
    if (!front)
        return std::nullopt;
    // Only a missing application gives no answer; a window id of 0 is passed on as it is.
    return front->window;
}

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
