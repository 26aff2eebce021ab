#pragma once

#include <QString>

namespace talmora {

// A system-wide, name-only notification centre shared by every process of the product:
// a post carries a name and nothing else. Observers are identified by an opaque token;
// the centre keeps no reference to them.
class NotifyCenter
{
public:
    using Delivery = void (*)(void *observer);

    virtual ~NotifyCenter() = default;

    virtual void post(const QString &name) = 0;
    virtual void addObserver(void *observer, Delivery delivery, const QString &name) = 0;
    virtual void removeObserver(void *observer, const QString &name) = 0;

    // The process's one centre: the installed one, else the session bus's.
    static NotifyCenter &shared();
    // Replaces the process's centre (tests install a fake); the caller keeps ownership.
    static void install(NotifyCenter *center);
};

} // namespace talmora
