/*
 * Returns the installed capture if one is set, else an X11 capture that is built on first need and
 * reused from then on.
 */
#include "WindowCapture.h"

#include "linux/X11WindowCapture.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<WindowCapture *> installedCapture{nullptr};
}

WindowCapture &WindowCapture::shared()
{
    if (WindowCapture *installed = installedCapture.load())
        return *installed;
    static X11WindowCapture desktopCapture;
    return desktopCapture;
}

void WindowCapture::install(WindowCapture *capture)
{
    installedCapture.store(capture);
}

} // namespace talmora
