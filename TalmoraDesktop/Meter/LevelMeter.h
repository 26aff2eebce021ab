#pragma once

#include <QObject>

namespace talmora {

class AudioBuffer;

// The microphone level the pill's bars and the microphone test show, 0 to 1.
class LevelMeter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float level READ level WRITE setLevel NOTIFY levelChanged)

public:
    using QObject::QObject;

    float level() const { return m_level; }
    void setLevel(float level);

    // The level of a buffer on a decibel scale: (20 log10(rms) + 50) / 40 of channel 0, clamped
    // to 0 to 1; 0 for silence or a buffer without frames. Callable from any thread.
    static float level(const AudioBuffer &buffer);

Q_SIGNALS:
    void levelChanged();

private:
    float m_level = 0;
};

} // namespace talmora
