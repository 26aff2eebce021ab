#pragma once

#include "Audio/AudioCapture.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace talmora {

// A short microphone capture that records nothing and shows how loud the input is, for the
// settings' "can it hear you?" row. Main thread only. Its capture ends with stop, and at the
// latest when the test is destroyed.
class MicrophoneTest : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)

public:
    // How often the bar follows the capture's level.
    static constexpr int levelIntervalMs = 60;
    // The problem when the audio server refuses to record.
    static constexpr QStringView accessDeniedText =
        u"allow microphone access in your desktop's sound settings.";

    explicit MicrophoneTest(AudioInput &input, QObject *parent = nullptr);
    ~MicrophoneTest() override;

    bool running() const { return m_running; }
    double level() const { return m_level; }
    const std::optional<QString> &problem() const { return m_problem; }
    // Whether the last start failed because the audio server refused to record or has no
    // input at all (the microphone counts as not allowed then).
    bool refused() const { return m_refused; }

    // Starts capturing from the device (its stable id), or from the default input for none.
    void start(const std::optional<QByteArray> &device);
    void stop();
    // The problem shown when a start fails before any capture, such as a chosen microphone
    // that is gone.
    void setProblem(std::optional<QString> problem);

Q_SIGNALS:
    void runningChanged();
    void levelChanged();
    void problemChanged();

private:
    void readLevel();
    void setLevel(double level);
    void setRunning(bool running);

    AudioCapture m_capture;
    QTimer m_levelTimer;
    bool m_running = false;
    double m_level = 0;
    std::optional<QString> m_problem;
    bool m_refused = false;
};

} // namespace talmora
