// Reading one chat screenshot of 1280 pixels on its longer side with our reader (decoding,
// preparing the bubbles, recognition, the text-region pass and the chat reconstruction), beside
// one bare Tesseract call on the same JPEG in the same run (decode, recognise, collect lines).

#include "Screenshot/ChatPicture.h"
#include "Screenshot/ScreenshotEncoder.h"
#include "Screenshot/ScreenshotReader.h"

#include "BaselineReporter.h"

#include <QEventLoop>
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

using namespace talmora;
using namespace Qt::StringLiterals;

namespace {

const QByteArray &screenshot()
{
    // Built on the first call and kept, so drawing and encoding the picture happen once. The first
    // read in main() gets that done before a benchmark is timed.
    static const QByteArray jpeg = [] {
        const test::ChatPicture picture{{
            {ChatTranscript::Speaker::them, u"Are we still on for dinner tonight?"_s},
            {ChatTranscript::Speaker::me, u"Yes, see you at the station"_s},
            {ChatTranscript::Speaker::them, u"Great, we will bring the tickets and a map"_s},
            {ChatTranscript::Speaker::me, u"Perfect, thanks for sorting it out"_s},
            {ChatTranscript::Speaker::them, u"Do you want to eat first or after the show?"_s},
            {ChatTranscript::Speaker::me, u"After, the show starts at seven"_s},
        }};
        // value() throws if the encoder refuses the picture, so a run cannot go on to measure an
        // empty input.
        return ScreenshotEncoder::encode(test::encoded(picture.draw())).value();
    }();
    return jpeg;
}

ScreenshotReadout readOnce()
{
    // Holds a stand-by answer until the continuation below replaces it.
    ScreenshotReadout readout =
        ScreenshotReadout::image(ScreenshotReadout::ImageReason::unreadable);
    // The continuation captures this loop and the readout by reference. Both stay alive because
    // exec() returns only after quit(), and quit() has an effect only once exec() is running.
    QEventLoop loop;
    ScreenshotReader::read(screenshot(), ReplyIntent::reply, SpokenLanguage::english(), false)
        .then([&](ScreenshotReadout result) {
            readout = std::move(result);
            loop.quit();
        });
    loop.exec();
    return readout;
}

void readerRead(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readOnce());
}

struct PixDestroy
{
    // pixDestroy() takes the address of a pointer and nulls it, so it is given the address of this
    // by-value parameter.
    void operator()(Pix *pix) const { pixDestroy(&pix); }
};

void bareTesseract(benchmark::State &state)
{
    tesseract::TessBaseAPI api;
    api.SetVariable("debug_file", "/dev/null");
    // Loading the language data stays outside the timed loop; a result other than 0 means it
    // failed.
    if (api.Init(nullptr, "eng") != 0) {
        state.SkipWithError("no English language data for Tesseract");
        return;
    }
    const QByteArray &jpeg = screenshot();
    for (auto _ : state) {
        const std::unique_ptr<Pix, PixDestroy> pix(pixReadMem(
            reinterpret_cast<const l_uint8 *>(jpeg.constData()), std::size_t(jpeg.size())));
        api.SetPageSegMode(tesseract::PSM_AUTO);
        api.SetImage(pix.get());
        // Has to come after SetImage(), since it applies to the image that is set.
        api.SetSourceResolution(70);
        api.Recognize(nullptr);
        const std::unique_ptr<tesseract::ResultIterator> lines(api.GetIterator());
        int count = 0;
        // The do-while reads a line before it calls Next(), so an empty result has to be ruled out
        // first.
        if (lines && !lines->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                // GetUTF8Text() hands over an array made with new[], hence the array form of
                // unique_ptr.
                const std::unique_ptr<char[]> text(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
                count += text ? 1 : 0;
                benchmark::DoNotOptimize(lines->Confidence(tesseract::RIL_TEXTLINE));
            } while (lines->Next(tesseract::RIL_TEXTLINE));
        }
        benchmark::DoNotOptimize(count);
        api.Clear();
    }
}

// Wall time is measured because the calling thread waits in an event loop; its CPU time would
// leave out work done on another thread.
BENCHMARK(readerRead)
    ->Name("Screenshot/read")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();
BENCHMARK(bareTesseract)->Name("Baseline/bareTesseract")->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char **argv)
{
    // Debian's Tesseract starts one OpenMP thread per core, with no gain, unless told before
    // the process starts.
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        // The new process finds the variable set and skips this block, so it restarts once. If
        // execv() fails, it returns and main() simply continues.
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const ScreenshotReadout first = readOnce();
    std::printf("screenshot: %lld bytes; reader answer: %s\n",
                static_cast<long long>(screenshot().size()),
                first.chatTranscript() ? "transcript" : "image");
    // MinTime(3) adds "/min_time:3.000" to the registered name, and the reporter is given that
    // full name. Changing the minimum time means changing this text too.
    talmora::bench::BaselineReporter reporter({"Baseline/bareTesseract/min_time:3.000"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
