#pragma once

#include "Sounds.h"

namespace talmora {

// Plays each sound on the default output through a Qt Multimedia audio sink of its own for
// every play, fed from the decoded samples in memory; a sound plays until the server has
// played all of it, or until it is stopped or played again.
class AudioSinkSounds final : public Sounds
{
public:
    std::unique_ptr<Sound> make(const QByteArray &wav) override;
};

} // namespace talmora
