#pragma once

#include "Installation.h"

namespace talmora {

// Linux packages carry no store receipt; whether the copy is a release is fixed when it is
// built (the CMake option TALMORA_RELEASE_BUILD).
class LinuxInstallation : public Installation
{
public:
    std::optional<Receipt> storeReceipt() const override;
    bool isDevelopmentBuild() const override;
};

} // namespace talmora
