#pragma once

#include "Paths.h"

namespace talmora {

// The user's XDG folders: Application Support is the XDG data folder, an application group's
// container is the folder of the group's name below it (it always exists on Linux once it
// can be made), and the suites' files lie in the XDG config folder.
class XdgPaths final : public Paths
{
public:
    QString applicationSupport() const override;
    std::optional<QString> appGroupContainer(const QString &identifier) const override;
    QString preferences() const override;
    // "talmora-<uid>" in the system's temporary folder, made 0700 and checked to be this
    // user's own folder; when another user got there first, a folder in the user's cache.
    QString temporaryDirectory() const override;
};

} // namespace talmora
