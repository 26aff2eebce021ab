#pragma once

#include "SystemTray.h"

namespace talmora {

// A tray the test puts up or takes away.
class FakeSystemTray : public SystemTray
{
    Q_OBJECT

public:
    explicit FakeSystemTray(bool available = true, QObject *parent = nullptr)
        : SystemTray(parent), m_available(available)
    {
    }

    bool isAvailable() const override { return m_available; }

    void setAvailable(bool available)
    {
        if (available == m_available)
            return;
        m_available = available;
        Q_EMIT availabilityChanged(available);
    }

private:
    bool m_available;
};

} // namespace talmora
