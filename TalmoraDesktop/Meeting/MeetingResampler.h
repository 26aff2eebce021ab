#pragma once

#include "AudioBuffer.h"

#include <memory>
#include <optional>

namespace talmora {

class Resampler;

// Brings buffers of any rate and channel count to one fixed mono format. The converter is made
// on the first buffer and kept while the buffers keep their format. Not thread-safe: one
// caller at a time.
class MeetingResampler
{
public:
    explicit MeetingResampler(AudioFormat output);
    ~MeetingResampler();
    MeetingResampler(const MeetingResampler &) = delete;
    MeetingResampler &operator=(const MeetingResampler &) = delete;

    const AudioFormat &output() const { return m_output; }

    // The buffer in the output format: the same buffer when it already is, nothing when no
    // audio came out or the buffer cannot be converted.
    SharedAudioBuffer convert(const SharedAudioBuffer &buffer);

private:
    bool prepare(const AudioFormat &input);

    const AudioFormat m_output;
    // The format the converter was made for; absent while there is none.
    std::optional<AudioFormat> m_input;
    // None when the input already has the output's rate (only the channels are mixed).
    std::unique_ptr<Resampler> m_converter;
    std::vector<float> m_scratch;
};

} // namespace talmora
