#pragma once

#include "Installation.h"

namespace talmora {

// Linux packages carry no store receipt.
class LinuxInstallation : public Installation
{
public:
    std::optional<Receipt> storeReceipt() const override;
};

} // namespace talmora
