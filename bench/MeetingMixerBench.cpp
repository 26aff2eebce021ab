// The meeting mixer on one second of meeting audio from both sources (the microphone at
// 48 kHz stereo in the capture's 2048-frame buffers, the machine's audio at 48 kHz mono in
// 10 ms buffers) into the recogniser's 16 kHz mono, beside libspeexdsp resampling the same
// two streams alone, measured in the same run. Each iteration is one second of audio, so the
// time per iteration over a second is the share of one core a meeting costs.

#include "BaselineReporter.h"
#include "Meeting/MeetingMixer.h"

#include <benchmark/benchmark.h>

#include <speex/speex_resampler.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace talmora;

namespace {

constexpr double kRate = 48000;
constexpr qsizetype kMicrophoneFrames = 2048;
constexpr qsizetype kSystemFrames = 480;
constexpr int kSpeexQuality = 4;

// A tone with noise, so that nothing about the signal is special.
std::vector<float> signal(qsizetype frames, double frequency, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (qsizetype index = 0; index < frames; ++index)
        samples[std::size_t(index)] =
            float(0.3 * std::sin(2 * std::numbers::pi * frequency * double(index) / kRate)) +
            noise(random);
    return samples;
}

struct Second
{
    std::vector<SharedAudioBuffer> microphone;
    std::vector<SharedAudioBuffer> system;
    std::vector<float> microphoneMono;
    std::vector<float> systemMono;
};

const Second &second()
{
    static const Second audio = [] {
        Second made;
        made.microphoneMono = signal(qsizetype(kRate), 440, 1);
        made.systemMono = signal(qsizetype(kRate), 300, 2);
        for (qsizetype start = 0; start + kMicrophoneFrames <= qsizetype(kRate);
             start += kMicrophoneFrames) {
            std::vector<float> interleaved;
            for (qsizetype index = start; index < start + kMicrophoneFrames; ++index) {
                interleaved.push_back(made.microphoneMono[std::size_t(index)]);
                interleaved.push_back(made.microphoneMono[std::size_t(index)]);
            }
            made.microphone.push_back(AudioBuffer::fromInterleaved({kRate, 2}, interleaved));
        }
        for (qsizetype start = 0; start + kSystemFrames <= qsizetype(kRate); start += kSystemFrames)
            made.system.push_back(AudioBuffer::fromInterleaved(
                {kRate, 1}, std::span(made.systemMono)
                                .subspan(std::size_t(start), std::size_t(kSystemFrames))));
        return made;
    }();
    return audio;
}

void mixer(benchmark::State &state)
{
    const Second &audio = second();
    auto mixer = MeetingMixer::make({16000, 1});
    for (auto _ : state) {
        std::size_t system = 0;
        for (std::size_t index = 0; index < audio.microphone.size(); ++index) {
            // The machine's audio that played during this microphone buffer arrives first.
            const std::size_t due = (index + 1) * kMicrophoneFrames / kSystemFrames;
            for (; system < due && system < audio.system.size(); ++system)
                mixer->appendSystem(audio.system[system]);
            benchmark::DoNotOptimize(mixer->mix(audio.microphone[index]));
        }
    }
}

struct SpeexFree
{
    void operator()(SpeexResamplerState *state) const { speex_resampler_destroy(state); }
};

// The same two streams through libspeexdsp alone, in the same buffer sizes.
void bareResampling(benchmark::State &state)
{
    int error = 0;
    std::unique_ptr<SpeexResamplerState, SpeexFree> microphone(
        speex_resampler_init(1, 48000, 16000, kSpeexQuality, &error));
    std::unique_ptr<SpeexResamplerState, SpeexFree> system(
        speex_resampler_init(1, 48000, 16000, kSpeexQuality, &error));
    const Second &audio = second();
    std::vector<float> out(kMicrophoneFrames);
    const auto run = [&](SpeexResamplerState *resampler, const std::vector<float> &samples,
                         qsizetype frames) {
        for (qsizetype start = 0; start + frames <= std::ssize(samples); start += frames) {
            spx_uint32_t in = spx_uint32_t(frames);
            spx_uint32_t produced = spx_uint32_t(out.size());
            speex_resampler_process_float(resampler, 0, samples.data() + start, &in, out.data(),
                                          &produced);
            benchmark::DoNotOptimize(out.data());
        }
    };
    for (auto _ : state) {
        run(microphone.get(), audio.microphoneMono, kMicrophoneFrames);
        run(system.get(), audio.systemMono, kSystemFrames);
    }
}

} // namespace

BENCHMARK(bareResampling)->Name("Baseline/bareSpeexResampling")->Unit(benchmark::kMicrosecond);
BENCHMARK(mixer)->Name("Meeting/mixerPerAudioSecond")->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    talmora::bench::BaselineReporter reporter({"Baseline/bareSpeexResampling"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    std::printf("\nEach iteration is one second of meeting audio from both sources; "
                "us/iteration / 1e6 is the share of one core (aim: mixer within 1.5 x bare).\n");
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
