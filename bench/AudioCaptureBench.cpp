// The capture path of a dictation's microphone (AudioCapture: level, conversion to the
// 24 kHz transcription format, the preroll) on ten seconds of recorded speech at the device's
// 48 kHz, cut into the capture's 2048-frame buffers, beside a bare copy of the same buffers
// measured in the same run. After the run each figure is printed as the share of one core
// that a second of audio costs (the aim is under 1%).

#include "Audio/AudioCapture.h"
#include "Audio/Resampler.h"
#include "BaselineReporter.h"
#include "fake/FakeAudioInput.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QtEndian>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

constexpr AudioFormat kDevice{48000, 1};
constexpr double kStreamSeconds = 10.0;

// espeak-ng's speech (16-bit mono WAV on its standard output) as float samples.
std::vector<float> spokenSamples(int *rate)
{
    QProcess espeak;
    espeak.start(u"espeak-ng"_s,
                 {u"--stdout"_s, u"--"_s,
                  u"Please move the design review to Thursday afternoon and send the notes "
                  u"to everyone on the project before the end of the week."_s});
    if (!espeak.waitForFinished(30'000) || espeak.exitCode() != 0)
        return {};
    const QByteArray wav = espeak.readAllStandardOutput();
    // RIFF header: the rate at byte 24; the samples after the "data" chunk's header.
    const qsizetype data = wav.indexOf("data");
    if (wav.size() < 44 || data < 0)
        return {};
    *rate = int(qFromLittleEndian<quint32>(wav.constData() + 24));
    std::vector<float> samples;
    for (qsizetype i = data + 8; i + 1 < wav.size(); i += 2)
        samples.push_back(float(qFromLittleEndian<qint16>(wav.constData() + i)) / 32768.0f);
    return samples;
}

// Ten seconds of speech at the device rate, in the buffers the microphone delivers.
const std::vector<SharedAudioBuffer> &stream()
{
    static const std::vector<SharedAudioBuffer> buffers = [] {
        int rate = 0;
        const std::vector<float> spoken = spokenSamples(&rate);
        std::vector<SharedAudioBuffer> cut;
        if (spoken.empty())
            return cut;
        Resampler toDevice(quint32(rate), quint32(kDevice.sampleRate));
        std::vector<float> device;
        while (double(device.size()) < kStreamSeconds * kDevice.sampleRate)
            toDevice.process(spoken, device);
        device.resize(std::size_t(kStreamSeconds * kDevice.sampleRate));
        for (std::size_t at = 0; at + AudioCapture::tapFrames <= device.size();
             at += AudioCapture::tapFrames)
            cut.push_back(AudioBuffer::fromInterleaved(
                kDevice, std::span(device).subspan(at, AudioCapture::tapFrames)));
        return cut;
    }();
    return buffers;
}

double streamSeconds()
{
    return double(stream().size()) * AudioCapture::tapFrames / kDevice.sampleRate;
}

enum class Consumer
{
    converted, // the online engine: level and conversion
    raw,       // the on-device engine: level only
    preroll,   // nobody yet: level, conversion and the preroll
};

void capturePath(benchmark::State &state, Consumer consumer)
{
    FakeAudioInput input;
    input.setFormat(kDevice);
    AudioCapture capture(input);
    qsizetype delivered = 0;
    if (consumer == Consumer::converted)
        capture.attachSink([&](const QByteArray &pcm) { delivered += pcm.size(); });
    if (consumer == Consumer::raw)
        capture.attachRawSink([&](const SharedAudioBuffer &b) { delivered += b->frameLength(); });
    if (consumer == Consumer::preroll) {
        auto lock = capture.lockState();
        capture.beginPreroll(lock, true);
    }
    if (!capture.start()) {
        state.SkipWithError("the capture did not start");
        return;
    }
    for (auto _ : state) {
        for (const SharedAudioBuffer &buffer : stream())
            input.deliver(buffer);
    }
    benchmark::DoNotOptimize(delivered);
    benchmark::DoNotOptimize(capture.level());
    capture.stop(false);
}

// What any consumer of the device's buffers costs at least: one copy of each.
void bareCopy(benchmark::State &state)
{
    std::vector<float> copy(AudioCapture::tapFrames);
    for (auto _ : state) {
        for (const SharedAudioBuffer &buffer : stream()) {
            const auto samples = buffer->channel(0);
            std::copy(samples.begin(), samples.end(), copy.begin());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK_CAPTURE(capturePath, converted, Consumer::converted)->Name("Capture/converted");
BENCHMARK_CAPTURE(capturePath, raw, Consumer::raw)->Name("Capture/raw");
BENCHMARK_CAPTURE(capturePath, preroll, Consumer::preroll)->Name("Capture/preroll");
BENCHMARK(bareCopy)->Name("Baseline/bareCopy");

// Each path's CPU time per pass over the stream, as a share of a core and beside the bare copy.
void printShares(const std::map<std::string, double> &cpuNanoseconds)
{
    const auto copy = cpuNanoseconds.find("Baseline/bareCopy");
    if (copy == cpuNanoseconds.end())
        return;
    std::printf("\n%-20s %26s %14s\n", "benchmark", "% of a core per audio s", "× bare copy");
    for (const auto &[name, nanoseconds] : cpuNanoseconds)
        std::printf("%-20s %26.4f %14.1f\n", name.c_str(),
                    100.0 * nanoseconds / 1e9 / streamSeconds(), nanoseconds / copy->second);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (stream().empty()) {
        std::fprintf(stderr, "espeak-ng did not speak: no stream to measure\n");
        return 1;
    }
    std::printf("stream: %.2f s of espeak-ng speech at 48 kHz mono, %zu buffers of %lld frames\n",
                streamSeconds(), stream().size(), static_cast<long long>(AudioCapture::tapFrames));
    bench::BaselineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printShares(reporter.cpuNanoseconds());
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
