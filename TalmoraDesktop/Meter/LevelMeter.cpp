/*
 * Turns a buffer's samples into a level from 0 to 1, and holds the current level, signalling only
 * when it changes.
 */
#include "Meter/LevelMeter.h"

#include "AudioBuffer.h"

#include <algorithm>
#include <cmath>

namespace talmora {

void LevelMeter::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged();
}

float LevelMeter::level(const AudioBuffer &buffer)
{
    if (buffer.frameLength() == 0 || buffer.format().channelCount < 1)
        return 0;
    double sum = 0;
    for (const float sample : buffer.channel(0))
        sum += static_cast<double>(sample) * sample;
    const double meanSquare = sum / static_cast<double>(buffer.frameLength());
    if (!(meanSquare > 0))
        return 0;
    const double decibels = 20 * std::log10(std::sqrt(meanSquare));
    // An rms of 0.1 is -20 dB, which gives (-20 + 50) / 40 = 0.75.
    return static_cast<float>(std::clamp((decibels + 50) / 40, 0.0, 1.0));
}

} // namespace talmora
