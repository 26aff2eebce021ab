#include "GeneralSettings/MicrophoneTest.h"

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The capture's own failures: 1 there is no usable input, 2 the chosen device is gone.
constexpr int noInputCode = 1;

// A failure of the audio server itself, where macOS would have denied microphone access.
bool deniedByServer(const AudioCapture::Error &error)
{
    return error.domain != u"AudioCapture"_s;
}

bool refusedByServer(const AudioCapture::Error &error)
{
    return deniedByServer(error) || error.code == noInputCode;
}

} // namespace

MicrophoneTest::MicrophoneTest(AudioInput &input, QObject *parent)
    : QObject(parent), m_capture(input)
{
    m_levelTimer.setInterval(levelIntervalMs);
    m_levelTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_levelTimer, &QTimer::timeout, this, &MicrophoneTest::readLevel);
    // A capture that loses its device records nothing more; the test ends with it.
    connect(&m_capture, &AudioCapture::deviceLost, this, &MicrophoneTest::stop);
}

MicrophoneTest::~MicrophoneTest()
{
    stop();
}

void MicrophoneTest::start(const std::optional<QByteArray> &device)
{
    stop();
    m_capture.setInputDeviceID(device);
    // The capture measures its level only while a consumer is attached; this one keeps
    // nothing.
    m_capture.attachRawSink([](const SharedAudioBuffer &) {});
    const auto started = m_capture.start();
    if (!started) {
        m_capture.attachRawSink({});
        m_refused = refusedByServer(started.error());
        // The server's own text ("Access denied") tells the user nothing they can act on.
        setProblem(deniedByServer(started.error()) ? accessDeniedText.toString()
                                                   : started.error().description);
        return;
    }
    m_refused = false;
    setProblem(std::nullopt);
    setRunning(true);
    m_levelTimer.start();
}

void MicrophoneTest::stop()
{
    m_levelTimer.stop();
    m_capture.stop(false);
    m_capture.attachRawSink({});
    setLevel(0);
    setRunning(false);
}

void MicrophoneTest::setProblem(std::optional<QString> problem)
{
    if (problem == m_problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void MicrophoneTest::readLevel()
{
    setLevel(double(m_capture.level()));
}

void MicrophoneTest::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged();
}

void MicrophoneTest::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

} // namespace talmora
