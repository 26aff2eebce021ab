#pragma once

#include "Installation.h"

namespace talmora {

// Answers whatever the test sets.
class FakeInstallation : public Installation
{
public:
    std::optional<Receipt> receipt;
    bool developmentBuild = false;

    std::optional<Receipt> storeReceipt() const override { return receipt; }
    bool isDevelopmentBuild() const override { return developmentBuild; }
};

} // namespace talmora
