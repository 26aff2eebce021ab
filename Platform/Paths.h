#pragma once

#include <QString>

#include <optional>

namespace talmora {

// The user's folders that the shared store places its files in.
class Paths
{
public:
    virtual ~Paths() = default;

    // The user's Application Support folder: per-application folders go below it.
    virtual QString applicationSupport() const = 0;
    // The shared container of an application group, created when missing; absent when the
    // identifier names no container or the folder cannot be made.
    virtual std::optional<QString> appGroupContainer(const QString &identifier) const = 0;
    // The folder holding one file per user-defaults suite.
    virtual QString preferences() const = 0;
    // A temporary folder that only this user can enter (mode 0700). Another local user can
    // neither read what is placed there nor plant files in advance.
    virtual QString temporaryDirectory() const = 0;

    // True when the text can stand as one folder or file name below another folder.
    static bool isPathComponent(const QString &name);

    // The process's folders: the installed ones, else the user's XDG folders.
    static const Paths &shared();
    // Replaces the process's folders (tests install a fake); the caller keeps ownership.
    static void install(const Paths *paths);
};

} // namespace talmora
