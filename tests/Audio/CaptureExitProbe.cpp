#include "Audio/AudioCapture.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

// Records the default microphone for a moment, stops and quits: a process that must exit
// cleanly after using the audio server. Prints the number of buffers it received.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    talmora::AudioCapture capture(talmora::AudioInput::shared());
    std::atomic<int> buffers{0};
    capture.attachRawSink([&](const talmora::SharedAudioBuffer &) { ++buffers; });
    if (auto started = capture.start(); !started) {
        std::fprintf(stderr, "%s\n", qPrintable(started.error().description));
        return 2;
    }
    QTimer::singleShot(200, &application, [&] {
        capture.stop(false);
        application.quit();
    });
    application.exec();
    std::printf("%d\n", buffers.load());
    return 0;
}
