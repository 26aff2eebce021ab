#pragma once

#include "LoginItem.h"

#include <QList>

namespace talmora {

// A login item in memory: its state, the changes asked of it, and the changes it refuses
// (those fail and leave the state as it was).
class FakeLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override { return enabled; }
    std::expected<void, QString> setEnabled(bool value) override;

    bool enabled = false;
    // Requests for these values fail.
    QList<bool> refused;
    // Every value asked for, in order.
    QList<bool> requests;
};

} // namespace talmora
