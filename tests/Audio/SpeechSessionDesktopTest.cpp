/*
 * One dictation runs through a real SpeechSession and a real microphone capture, with the
 * recognition engine, store and workspace replaced by fakes. Synthesized speech is played into the
 * virtual microphone, the capture passes it to the fake engine, and the engine's scripted words
 * come back through the session's handlers. The test checks both ends: that enough sound reached
 * the engine, and that partial and final words were delivered, the final ones on the main thread.
 */
#include "Audio/SpeechSession.h"

#include "FakeTranscriptionSession.h"
#include "Shared/SharedStore.h"
#include "Sync/ContinuousClock.h"
#include "fake/FakeDefaults.h"
#include "fake/FakeWorkspace.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/RunTask.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

using test::FakeTranscriptionSession;

// A whole dictation on the session's virtual microphone: the real capture records what is
// played into it and hands it to a fake engine, which answers with words of its own.
TEST(SpeechSessionDesktop, ADictationFromStartToFinishOnTheRealMicrophone)
{
    // The test plays into and records from a sound server, so it needs one.
    TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString wav = folder.filePath(u"speech.wav"_s);
    const auto spoken = test::speakToWav(u"Please send the report by Friday."_s, 48000, wav);
    ASSERT_TRUE(spoken) << spoken.error().toStdString();
    const auto samples = test::readWavSamples(wav);
    ASSERT_TRUE(samples) << samples.error().toStdString();

    // The workspace and the engine pointer are declared before the session, because its
    // environment keeps references to both and they have to outlive it.
    FakeWorkspace workspace;
    std::shared_ptr<FakeTranscriptionSession> engine;
    // The desktop's microphone and recogniser; the rest stands in.
    SpeechSession::Environment environment = SpeechSession::live();
    // Permission, availability and assets are answered with yes, so that the start depends neither
    // on a prompt nor on an installed model.
    environment.requestMicrophone = []() -> QCoro::Task<bool> { co_return true; };
    environment.onDeviceAvailable = [](SpokenLanguage) -> QCoro::Task<bool> { co_return true; };
    environment.assetsReady = [](const SpokenLanguage &) { return true; };
    environment.installAssets =
        [](SpokenLanguage) -> QCoro::Task<std::expected<void, TranscriptionError>> {
        co_return {};
    };
    environment.startCapture = [](AudioCapture &capture) { return capture.start(); };
    // True means that the deadline passed, false that the wait was stopped because it was no
    // longer needed.
    environment.waitForFinishDeadline = [](std::stop_token stop) -> QCoro::Task<bool> {
        co_await ContinuousClock::sleep(SpeechSession::finishTimeout, stop);
        co_return !stop.stop_requested();
    };
    // The session and the test share this engine: the session feeds it, and the test makes it
    // speak and looks at what it received.
    environment.makeSession = [&engine](SpeechEngine, SpeechSession::EnginePartialHandler partial) {
        engine =
            std::make_shared<FakeTranscriptionSession>(u"on-device"_s, std::move(partial), false);
        return std::shared_ptr<TranscriptionSession>(engine);
    };
    environment.workspace = &workspace;

    auto store = std::make_shared<SharedStore>(std::make_shared<FakeDefaults>());
    SpeechSession speech(false, SpokenLanguage::english(), std::nullopt, nullptr, store, QString(),
                         environment);
    QStringList partials;
    float loudest = 0;
    std::optional<std::pair<QString, std::optional<QString>>> finished;
    bool finishedOnMainThread = false;
    speech.onPartial = [&partials](const QString &text) { partials.append(text); };
    speech.onLevel = [&loudest](float level) { loudest = std::max(loudest, level); };
    speech.onFinish = [&](const QString &text, const std::optional<QString> &notice) {
        finished.emplace(text, notice);
        finishedOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };

    const auto started = test::runTask(speech.start());
    ASSERT_TRUE(started && *started)
        << (started ? started->error().description().toStdString() : "start did not return");
    ASSERT_TRUE(engine);
    // Played before the engine is attached, the start of the speech could be missed.
    EXPECT_TRUE(QTest::qWaitFor([&engine] { return engine->attached; }));

    const auto played = test::playWav(wav, test::AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    // The words come from a foreign thread, and the wait below lets the event loop bring them to
    // the handler.
    std::thread([engine] { engine->speak(u"please send the report"_s); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&partials] { return !partials.isEmpty(); }));

    speech.finish();
    // Capital letter and full stop differ from the partial, so the comparison below shows that the
    // final text came from this answer.
    engine->answerFinish(TranscriptFinish{u"Please send the report by Friday."_s, true});
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished.has_value(); }));

    EXPECT_EQ(partials, QStringList{u"please send the report"_s});
    EXPECT_EQ(finished->first, u"Please send the report by Friday."_s);
    EXPECT_EQ(finished->second, std::nullopt);
    EXPECT_TRUE(finishedOnMainThread);
    // The engine's words do not depend on the sound, so the level and the frame count are what
    // prove that the recording worked.
    EXPECT_GT(loudest, 0.1f);
    // The microphone's own rate may differ from the file's; most of the sentence arrived.
    const double seconds = double(samples->size()) / 48000;
    // The engine's frames are counted at 16 kHz. A file of 96,000 samples lasts 2 s, so more than
    // 16,000 of its 32,000 frames must arrive.
    EXPECT_GT(double(engine->receivedFrames), 0.5 * seconds * 16000)
        << engine->receivedFrames << " frames for " << seconds << " s";
    EXPECT_FALSE(speech.capture().isRunning());
}

} // namespace
} // namespace talmora
