/*
 * Picks the process's folders, installed or XDG, and checks single path names.
 */
#include "Paths.h"

#include "linux/XdgPaths.h"

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {
std::atomic<const Paths *> installedPaths{nullptr};
}

bool Paths::isPathComponent(const QString &name)
{
    // "." and ".." would name the folder itself or its parent, a slash would add a level, and a
    // NUL would end the path early in C calls.
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') &&
           !name.contains(QChar(u'\0'));
}

const Paths &Paths::shared()
{
    if (const Paths *paths = installedPaths.load())
        return *paths;
    static const XdgPaths userPaths;
    return userPaths;
}

void Paths::install(const Paths *paths)
{
    installedPaths.store(paths);
}

} // namespace talmora
