#pragma once

#include "HotKeys.h"

#include <QList>

#include <map>
#include <set>
#include <utility>

namespace talmora {

// Hot keys in memory: tests read what is registered and press and release registered keys.
class FakeHotKeys final : public HotKeys
{
public:
    struct Registration
    {
        quint16 key = 0;
        quint32 modifiers = 0;
        Id id;
    };

    std::expected<Ref, Error> registerHotKey(quint16 key, quint32 modifiers, Id id) override;
    void unregisterHotKey(Ref ref) override;

    // Combinations held by another program: registering them fails with inUse.
    std::set<std::pair<quint16, quint32>> taken;

    QList<Registration> registered() const;
    bool isRegistered(quint16 key, quint32 modifiers) const;
    // Sends the event of a registered combination, as the desktop would; false when none is.
    bool send(quint16 key, quint32 modifiers, bool pressed);

private:
    std::map<Ref, Registration> m_registered;
    Ref m_next = 1;
};

} // namespace talmora
