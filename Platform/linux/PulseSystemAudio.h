#pragma once

#include "SystemAudio.h"

namespace talmora {

// What the machine plays, from the PulseAudio monitor source of the default sink (PipeWire's
// PulseAudio server has the same). Each handle has its own server connection and thread.
class PulseSystemAudio final : public SystemAudio
{
public:
    std::expected<std::unique_ptr<Handle>, Error>
    recordDefaultOutput(BufferHandler onBuffer) override;
    std::expected<std::unique_ptr<Handle>, Error>
    watchDefaultOutput(ChangeHandler onChange) override;
};

} // namespace talmora
