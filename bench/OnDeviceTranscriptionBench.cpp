// The on-device session against the bare PocketSphinx decoder it wraps, on the same 10 s of
// espeak-ng speech and the same full model, in the same run:
//  - as fast as it is taken: every 100 ms block fed at once, then the final text; the session
//    beside the bare decode of the same blocks (ps_process_raw each, ps_end_utt, ps_get_hyp);
//  - at real-time pace: one 100 ms block every 100 ms, partial words after each; the time from
//    the last block to the final text, the session's beside the bare decoder's ps_end_utt.
// After the run each pair is printed with its ratio and difference.

#include "Audio/OnDeviceTranscriptionSession.h"
#include "BaselineReporter.h"
#include "linux/PocketSphinxRecognizer.h"
#include "support/DesktopAudio.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <pocketsphinx.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;

namespace {

using Clock = std::chrono::steady_clock;

// Samples in one 100 ms block, 1600 at 16 kHz. paceTo() spaces blocks by the same 100 ms, so the
// two must change together.
constexpr size_t kBlock = SpeechRecognizer::sampleRate / 10;
// The trailing slash is needed, as the model's file names are appended to this directly.
const QString kModel = u"/usr/share/pocketsphinx/model/en-us/"_s;

// Ten seconds of espeak-ng speech, 16-bit mono at the decoder's rate.
const std::vector<qint16> &utterance()
{
    static const std::vector<qint16> samples = [] {
        QTemporaryDir folder;
        const QString wav = folder.filePath(u"speech.wav"_s);
        test::speakToWav(u"please send the quarterly report to the finance team by friday "
                         u"afternoon and remind everyone that the meeting starts at nine "
                         u"tomorrow in the large room on the second floor"_s,
                         SpeechRecognizer::sampleRate, wav);
        std::vector<qint16> data = test::readWavSamples(wav).value_or(std::vector<qint16>());
        // Shorter speech is padded with zero samples and longer speech is cut, so each run decodes
        // exactly 10 s: at 16 kHz 160000 samples, or 100 whole blocks.
        data.resize(10 * SpeechRecognizer::sampleRate);
        return data;
    }();
    return samples;
}

// The utterance as the float buffers a session is fed. Callers build the list before their loops,
// so the conversion is not measured.
std::vector<SharedAudioBuffer> blocks()
{
    std::vector<SharedAudioBuffer> list;
    const std::vector<qint16> &samples = utterance();
    for (size_t start = 0; start < samples.size(); start += kBlock) {
        const size_t end = std::min(samples.size(), start + kBlock);
        std::vector<float> block;
        // Dividing by 32768 brings the 16-bit range into -1 to just under 1: -32768 becomes -1.0
        // and 16384 becomes 0.5.
        for (size_t index = start; index < end; ++index)
            block.push_back(static_cast<float>(samples[index]) / 32768.0f);
        list.push_back(AudioBuffer::fromInterleaved(AudioFormat{16000, 1}, block));
    }
    return list;
}

// Blocks the caller until the task is done, with a local event loop delivering the events the task
// may need meanwhile. The callback writes to locals by reference, which holds because the function
// does not return before it has run.
template <typename T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    task.then([&](T value) {
        result = std::move(value);
        loop.quit();
    });
    // A task that is already finished runs the callback inside then(), where quit() has no effect
    // on a loop not yet running; entering exec() after that would never return.
    if (!result)
        loop.exec();
    return std::move(*result);
}

// The same for a task without a value, with a flag in place of the optional result.
void wait(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    task.then([&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
}

struct DecoderFree
{
    void operator()(ps_decoder_t *decoder) const { ps_free(decoder); }
};

// Loads the full model on each call, so the benchmarks call it once, ahead of their measured
// loops.
std::unique_ptr<ps_decoder_t, DecoderFree> bareDecoder()
{
    const QByteArray hmm = (kModel + u"en-us"_s).toUtf8();
    const QByteArray lm = (kModel + u"en-us.lm.bin"_s).toUtf8();
    const QByteArray dict = (kModel + u"cmudict-en-us.dict"_s).toUtf8();
    cmd_ln_t *config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                    "-dict", dict.constData(), "-logfn", "/dev/null", nullptr);
    std::unique_ptr<ps_decoder_t, DecoderFree> decoder(ps_init(config));
    // ps_init keeps its own reference to the configuration, so this gives up only the one held
    // here.
    cmd_ln_free_r(config);
    return decoder;
}

// The application's recogniser, its model loaded once before any measured run.
PocketSphinxRecognizer &recognizer()
{
    static PocketSphinxRecognizer shared;
    // Starting and cancelling one session makes the recogniser load its model here. The static
    // runs this once, whichever session benchmark comes first.
    static const bool warmed = [] {
        OnDeviceTranscriptionSession session(SpokenLanguage::english(), true, {}, shared);
        wait(session.start());
        wait(session.cancel());
        return true;
    }();
    (void)warmed;
    return shared;
}

void bareDecode(benchmark::State &state)
{
    const auto decoder = bareDecoder();
    const std::vector<qint16> &samples = utterance();
    for (auto _ : state) {
        ps_start_utt(decoder.get());
        // The two FALSE arguments ask for the search to run as each block arrives, and say that a
        // block is not the whole utterance.
        for (size_t start = 0; start < samples.size(); start += kBlock)
            ps_process_raw(decoder.get(), samples.data() + start,
                           std::min(kBlock, samples.size() - start), FALSE, FALSE);
        ps_end_utt(decoder.get());
        benchmark::DoNotOptimize(ps_get_hyp(decoder.get(), nullptr));
    }
}

// Each iteration makes a new session on the shared recogniser, so the measured time covers its
// construction, start, feeding and finish, but not the loading of the model.
void sessionDecode(benchmark::State &state)
{
    PocketSphinxRecognizer &shared = recognizer();
    const std::vector<SharedAudioBuffer> list = blocks();
    for (auto _ : state) {
        OnDeviceTranscriptionSession session(SpokenLanguage::english(), true, {}, shared);
        wait(session.start());
        for (const SharedAudioBuffer &buffer : list)
            session.feed(buffer);
        auto finished = wait(session.finish(60s));
        benchmark::DoNotOptimize(finished);
    }
}

// Sleeps until the block's place in real time, so that blocks arrive as a microphone's do.
void paceTo(Clock::time_point begin, size_t block)
{
    // The time is counted from the beginning and not from the previous block, so time spent
    // decoding does not add up to a drift. Block 3 is due at 300 ms; if that has passed, the call
    // returns at once.
    std::this_thread::sleep_until(begin + block * 100ms);
}

void bareEndLatency(benchmark::State &state)
{
    const auto decoder = bareDecoder();
    const std::vector<qint16> &samples = utterance();
    for (auto _ : state) {
        ps_start_utt(decoder.get());
        const Clock::time_point begin = Clock::now();
        // Declared outside the loop because its final value, the number of blocks, paces the end
        // of the audio.
        size_t block = 0;
        for (size_t start = 0; start < samples.size(); start += kBlock, ++block) {
            paceTo(begin, block);
            ps_process_raw(decoder.get(), samples.data() + start,
                           std::min(kBlock, samples.size() - start), FALSE, FALSE);
            // Asks for the words so far after each block, as live partial text would need.
            benchmark::DoNotOptimize(ps_get_hyp(decoder.get(), nullptr));
        }
        // The last of 100 blocks is fed at 9.9 s, and this waits until 10.0 s, when its audio
        // would have ended. The session's benchmark waits the same way, so both times start from
        // the same point.
        paceTo(begin, block);
        const Clock::time_point last = Clock::now();
        ps_end_utt(decoder.get());
        benchmark::DoNotOptimize(ps_get_hyp(decoder.get(), nullptr));
        // Only the end of the utterance is reported, in seconds; the ten seconds of paced feeding
        // stay out of the result.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - last).count());
    }
}

void sessionEndLatency(benchmark::State &state)
{
    PocketSphinxRecognizer &shared = recognizer();
    const std::vector<SharedAudioBuffer> list = blocks();
    for (auto _ : state) {
        OnDeviceTranscriptionSession session(SpokenLanguage::english(), true, {}, shared);
        wait(session.start());
        // The capture's thread feeds the blocks; the final text is asked for on this one.
        std::thread capture([&] {
            const Clock::time_point begin = Clock::now();
            for (size_t block = 0; block < list.size(); ++block) {
                paceTo(begin, block);
                session.feed(list[block]);
            }
            paceTo(begin, list.size());
        });
        // Every block has been fed once this returns, so finish() never overlaps a feed, and the
        // references the thread captured are still alive.
        capture.join();
        const Clock::time_point last = Clock::now();
        auto finished = wait(session.finish(60s));
        benchmark::DoNotOptimize(finished);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - last).count());
    }
}

// The fixed iteration count becomes part of the reported name, as in "Fast/session/iterations:5",
// and UseManualTime() adds "/manual_time". printComparison() looks results up by these full names,
// so a change here must be made there too.
BENCHMARK(sessionDecode)->Name("Fast/session")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(bareDecode)->Name("Fast/barePocketSphinx")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(sessionEndLatency)
    ->Name("RealTime/session/lastBlockToFinalText")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(bareEndLatency)
    ->Name("RealTime/barePocketSphinx/lastBlockToEndUtt")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Each comparison of the session with the bare recogniser, from the times of the same run.
void printComparison(const std::map<std::string, double> &nanoseconds)
{
    const auto compare = [&nanoseconds](const char *label, const std::string &session,
                                        const std::string &bare) {
        const auto ours = nanoseconds.find(session);
        const auto theirs = nanoseconds.find(bare);
        // A pair is left out when either side has no result, as when a filter on the command line
        // selects only one of them.
        if (ours == nanoseconds.end() || theirs == nanoseconds.end())
            return;
        // From nanoseconds to milliseconds. A session of 1650 ms beside a bare 1500 ms prints
        // ratio 1.10 and difference +150.0 ms.
        const double oursMs = ours->second / 1e6;
        const double theirsMs = theirs->second / 1e6;
        std::printf("%-34s session %8.1f ms   bare %8.1f ms   ratio %5.2f   difference "
                    "%+7.1f ms\n",
                    label, oursMs, theirsMs, oursMs / theirsMs, oursMs - theirsMs);
    };
    std::printf("\n");
    compare("10 s fed at once (aim: ratio 1.1)", "Fast/session/iterations:5",
            "Fast/barePocketSphinx/iterations:5");
    compare("last block to final text (+50 ms)",
            "RealTime/session/lastBlockToFinalText/iterations:3/manual_time",
            "RealTime/barePocketSphinx/lastBlockToEndUtt/iterations:3/manual_time");
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before any benchmark runs, since wait() needs an application for its event loops.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Asking for the length here also has the speech synthesised before the first benchmark
    // starts.
    std::printf("utterance: %.1f s of espeak-ng speech; full en-us model; 100 ms blocks\n",
                static_cast<double>(utterance().size()) / SpeechRecognizer::sampleRate);
    bench::BaselineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printComparison(reporter.nanoseconds());
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
