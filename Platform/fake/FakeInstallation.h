#pragma once

#include "Installation.h"

namespace talmora {

// Answers whatever the test sets.
class FakeInstallation : public Installation
{
public:
    std::optional<Receipt> receipt;

    std::optional<Receipt> storeReceipt() const override { return receipt; }
};

} // namespace talmora
