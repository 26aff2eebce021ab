#pragma once

#include <QString>

#include <expected>

namespace talmora {

// Whether the program starts when the user logs in, and changing that. Main thread only.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    // Whether the program is registered to start at login now.
    virtual bool isEnabled() const = 0;
    // Registers the program to start at login, or removes that; the error text is the
    // platform's own, for the log.
    virtual std::expected<void, QString> setEnabled(bool enabled) = 0;

    // The installed login item, else the desktop's autostart entry for this program.
    static LoginItem &shared();
    // Replaces the process's login item (tests install a fake; nullptr restores the desktop's
    // own); the caller keeps ownership.
    static void install(LoginItem *item);
};

} // namespace talmora
