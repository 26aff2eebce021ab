#pragma once

#include "Sounds.h"

namespace talmora {

// Plays each sound through its own Qt Multimedia audio sink on the default output, fed from
// the decoded samples in memory.
class AudioSinkSounds final : public Sounds
{
public:
    std::unique_ptr<Sound> make(const QByteArray &wav) override;
};

} // namespace talmora
