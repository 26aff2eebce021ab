/*
 * Runs a SpeechSession against a fake microphone, recogniser, workspace and engine and a scripted
 * local service, and checks what the caller hears, which engine is chosen and what usage is
 * reported. The fixture turns the outside conditions into fields that a test sets up front;
 * makeSession wires them in, and start or startListening begins the run. The session's callbacks
 * append to the fixture's lists, which tests poll while the event loop turns. Runs end by finish,
 * cancel, sleep, a lost device or an engine failure, and the rule checked throughout is that the
 * caller hears of the end at most once.
 */
#include "Audio/SpeechSession.h"

#include "Audio/RealtimeTranscriber.h"
#include "FakeTranscriptionSession.h"
#include "Service/ProxyClient.h"
#include "Shared/SharedStore.h"
#include "Sync/ContinuousClock.h"
#include "Writing/VoiceRecovery.h"
#include "fake/FakeAudioInput.h"
#include "fake/FakeSpeechRecognizer.h"
#include "fake/FakeWorkspace.h"
#include "support/RealtimeService.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

using test::FakeTranscriptionSession;

const QString usagePath = u"/v1/usage/session"_s;

// One call of onFinish. The calls are kept in a list, so a second end of the same run shows up as
// a second entry.
struct Delivery
{
    QString text;
    std::optional<QString> notice;
    // Worked out inside the callback, since the thread cannot be known afterwards.
    bool onMainThread = false;
};

// A session on fake input, a fake engine and a local service. The engine answers start at
// once and finish only when a test says so; the deadline is short.
class SpeechSessionTest : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    // A fatal failure here makes GoogleTest skip the test body. The store comes before the proxy
    // because the proxy is built with it.
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        store = consentingStore();
        proxy =
            std::make_unique<ProxyClient>(ProxyConfig{service.url(), u"token-1"_s}, session, store);
        service.script("POST", usagePath, test::ScriptedReply::json(200, {{"ok"_L1, true}}));
    }

    // The lambdas read the fixture's fields when the session calls them, so a test may still
    // change those after makeSession. ownFactory is the exception: it is read right here and has
    // to be set before makeSession.
    SpeechSession::Environment environment()
    {
        SpeechSession::Environment environment;
        // A coroutine lambda reaches its captures through the closure and not through its own
        // frame, so the closure must outlive any task it has handed out.
        environment.requestMicrophone = [this]() -> QCoro::Task<bool> {
            co_return microphoneAllowed;
        };
        environment.onDeviceAvailable = [this](SpokenLanguage) -> QCoro::Task<bool> {
            co_return onDeviceAvailable;
        };
        environment.assetsReady = [this](const SpokenLanguage &) { return assetsReady; };
        environment.installAssets =
            [this](SpokenLanguage) -> QCoro::Task<std::expected<void, TranscriptionError>> {
            // Counted before the result is returned, so a failed installation counts as well.
            ++installs;
            co_return installResult;
        };
        environment.startCapture = [](AudioCapture &capture) { return capture.start(); };
        // Gives true when the whole deadline has passed and false when a stop was asked for, so a
        // run that ended in time is not taken for one that timed out.
        environment.waitForFinishDeadline = [this](std::stop_token stop) -> QCoro::Task<bool> {
            co_await ContinuousClock::sleep(deadline, stop);
            co_return !stop.stop_requested();
        };
        // Left unset for ownFactory, which makes the session build its real engine.
        if (!ownFactory)
            environment.makeSession = makeFakeEngine();
        environment.workspace = &workspace;
        environment.input = &input;
        environment.recognizer = &recognizer;
        return environment;
    }

    // Builds the factory that the session calls once it has settled on an engine. It notes the
    // choice, then hands out a fake that the test also holds, so the test can speak, answer or
    // fail on the engine's behalf.
    std::function<std::shared_ptr<TranscriptionSession>(SpeechEngine,
                                                        SpeechSession::EnginePartialHandler)>
    makeFakeEngine()
    {
        return [this](SpeechEngine engine, SpeechSession::EnginePartialHandler partial) {
            // Noted even when no engine is given. An empty value therefore means that the factory
            // was not asked at all.
            chosen = engine;
            if (!factoryGivesEngine)
                return std::shared_ptr<TranscriptionSession>();
            engine_ = std::make_shared<FakeTranscriptionSession>(
                engine == SpeechEngine::cloud ? u"cloud"_s : u"on-device"_s, std::move(partial),
                engine == SpeechEngine::cloud);
            // Copied when the engine is made, so a test that wants the start left pending must
            // reset engineStart before starting.
            engine_->startResult = engineStart;
            return std::shared_ptr<TranscriptionSession>(engine_);
        };
    }

    // Builds the session and hooks up the callbacks before anything runs. A second call in one
    // test replaces the earlier session, while the lists and counters of the fixture carry on.
    void makeSession(bool cloud = false, SpokenLanguage language = SpokenLanguage::english())
    {
        speech = std::make_unique<SpeechSession>(
            cloud, std::move(language), std::nullopt, proxy.get(), store, u"hint"_s, environment(),
            RealtimeTranscriber::endpoint(service.socketUrl()));
        // The flag is combined with &=, so one partial on a wrong thread keeps it false for the
        // rest of the test.
        speech->onPartial = [this](const QString &text) {
            partials.append(text);
            partialsOnMainThread &=
                QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        speech->onFinish = [this](const QString &text, const std::optional<QString> &notice) {
            deliveries.append(
                {text, notice, QThread::currentThread() == QCoreApplication::instance()->thread()});
        };
        speech->onLevel = [this](float) { ++levels; };
    }

    // Runs the start task to its end. If runTask yields no value, the result becomes a
    // CancellationError, so callers have a single error type to look at.
    std::expected<void, SpeechStartError> start()
    {
        return test::runTask(speech->start())
            .value_or(std::unexpected(SpeechStartError{CancellationError{}}));
    }

    // For runs on the fake engine only, as it insists on engine_. Tests that expect a refusal or
    // use the session's own factory call makeSession and start themselves.
    void startListening(bool cloud = false)
    {
        makeSession(cloud);
        const auto started = start();
        ASSERT_TRUE(started) << started.error().description().toStdString();
        ASSERT_TRUE(engine_);
    }

    // Partial words said on a thread of the engine's own.
    void speakFromAnotherThread(const QString &text)
    {
        // The join means the engine has finished speaking when this returns, but the words still
        // have to cross to the main thread. Callers wait with waitForPartials before they rely on
        // them.
        std::thread([engine = engine_, text] { engine->speak(text); }).join();
    }

    // Polls while events are processed; the delivery could not arrive if the test simply blocked
    // the main thread.
    bool waitForDelivery()
    {
        return QTest::qWaitFor([this] { return !deliveries.isEmpty(); });
    }
    bool waitForPartials(qsizetype count)
    {
        return QTest::qWaitFor([this, count] { return partials.size() >= count; });
    }
    // Counts the requests by path alone, over everything the service has received in this test.
    qsizetype usageReports() const
    {
        return std::ranges::count(service.requests(), usagePath, &test::RecordedRequest::path);
    }
    bool waitForUsageReport()
    {
        return QTest::qWaitFor([this] { return usageReports() > 0; });
    }

    std::shared_ptr<SharedStore> store;
    std::unique_ptr<ProxyClient> proxy;
    FakeAudioInput input;
    FakeSpeechRecognizer recognizer;
    FakeWorkspace workspace;
    bool ownFactory = false;

    bool microphoneAllowed = true;
    bool onDeviceAvailable = true;
    bool assetsReady = true;
    bool factoryGivesEngine = true;
    // A default std::expected<void> holds success, so installing works unless a test stores an
    // error.
    std::expected<void, TranscriptionError> installResult;
    int installs = 0;
    // A filled value lets the engine's start succeed at once; an empty one keeps it pending until
    // the test calls answerStart.
    std::optional<FakeTranscriptionSession::StartResult> engineStart =
        FakeTranscriptionSession::StartResult{};
    // Longer than the five seconds qWaitFor waits by default, so a delivery seen by
    // waitForDelivery cannot be the deadline's doing. Tests about the deadline shorten it to 100
    // ms or 50 ms, before they call finish.
    std::chrono::milliseconds deadline = 10s;

    std::optional<SpeechEngine> chosen;
    std::shared_ptr<FakeTranscriptionSession> engine_;
    // Declared after the store, the proxy and the fakes it works with, so it is destroyed before
    // them.
    std::unique_ptr<SpeechSession> speech;

    QStringList partials;
    // Starts true and can only be cleared, so it proves something only once a partial has arrived.
    bool partialsOnMainThread = true;
    QList<Delivery> deliveries;
    int levels = 0;
};

// A block of mono audio at 48 kHz with a constant level of 0.25, so it is not silence. The default
// of 2048 frames lasts about 43 ms.
SharedAudioBuffer buffer(qsizetype frames = AudioCapture::tapFrames)
{
    auto audio = std::make_shared<AudioBuffer>(AudioFormat{48000, 1}, frames);
    std::ranges::fill(audio->channel(0), 0.25f);
    return audio;
}

// The plain course of a run: three partials are spoken, two get through, and the final words
// replace them.
TEST_F(SpeechSessionTest, DeliversPartialsThenTheFinalWordsOnTheMainThread)
{
    startListening();
    EXPECT_EQ(chosen, SpeechEngine::onDevice);
    EXPECT_TRUE(engine_->attached);
    ASSERT_TRUE(input.deliver(buffer()));

    speakFromAnotherThread(u"hello"_s);
    speakFromAnotherThread(u"  \n"_s);
    speakFromAnotherThread(u"hello world "_s);
    ASSERT_TRUE(waitForPartials(2));
    EXPECT_TRUE(QTest::qWaitFor([this] { return levels > 0; }));

    speech->finish();
    // Finishing twice must still give one delivery, which the size check below confirms.
    speech->finish();
    engine_->answerFinish(TranscriptFinish{u"Hello world."_s, true});
    ASSERT_TRUE(waitForDelivery());

    // Blank partials neither reach the caller nor replace the words kept so far.
    EXPECT_EQ(partials, QStringList({u"hello"_s, u"hello world "_s}));
    EXPECT_TRUE(partialsOnMainThread);
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].text, u"Hello world."_s);
    EXPECT_EQ(deliveries[0].notice, std::nullopt);
    EXPECT_TRUE(deliveries[0].onMainThread);
    // The on-device engine gets the frames as captured: 2048 go in and 2048 arrive. The cloud case
    // further down gets half as many, because its audio is resampled.
    EXPECT_EQ(engine_->receivedFrames, AudioCapture::tapFrames);
    EXPECT_EQ(input.runningRecordings(), 0);

    ASSERT_TRUE(waitForUsageReport());
    // The engine is cancelled once even after a normal finish, as part of ending the run.
    EXPECT_TRUE(QTest::qWaitFor([this] { return engine_->cancelCount == 1; }));
    const QJsonObject report = service.requests().last().json();
    EXPECT_EQ(report["sttEngine"_L1].toString(), u"on-device"_s);
    EXPECT_TRUE(report.contains("durationMs"_L1));

    // A cancel after the delivery changes nothing and reports nothing again.
    speech->cancel();
    // That nothing more happens cannot be polled for, so the loop is given a fixed time in which a
    // wrong delivery or report would show.
    QTest::qWait(50);
    EXPECT_EQ(deliveries.size(), 1);
    EXPECT_EQ(usageReports(), 1);
}

// Audio spoken while the engine connects waits in the preroll and reaches the engine once it
// is ready, even when the user already stopped.
TEST_F(SpeechSessionTest, AFinishWhileConnectingHandsTheWholeRecordingOver)
{
    // Keeps the engine connecting. This has to come before startListening, where the factory
    // copies the value.
    engineStart.reset();
    startListening(true);
    EXPECT_EQ(chosen, SpeechEngine::cloud);
    ASSERT_TRUE(input.deliver(buffer()));
    ASSERT_TRUE(input.deliver(buffer()));
    speech->finish();
    // Two buffers and the finish have come in, yet the engine is not attached to the audio until
    // its start is answered.
    EXPECT_FALSE(engine_->attached);

    engine_->answerStart({});
    EXPECT_TRUE(QTest::qWaitFor([this] { return engine_->finishCalled; }));
    EXPECT_TRUE(engine_->attached);
    // 2 × 2048 frames at 48 kHz are 2048 frames at 24 kHz, less the resampler's delay.
    EXPECT_NEAR(double(engine_->receivedFrames), double(AudioCapture::tapFrames), 64);
    engine_->answerFinish(TranscriptFinish{u"done"_s, true});
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(deliveries[0].text, u"done"_s);
}

// The engine is never answered for, so only the deadline can end this run. The delivery falls back
// on the last partial and carries the time-out notice.
TEST_F(SpeechSessionTest, AFinishTheEngineNeverAnswersEndsAtTheDeadlineWithTheWordsSoFar)
{
    deadline = 100ms;
    startListening();
    speakFromAnotherThread(u"words so far"_s);
    ASSERT_TRUE(waitForPartials(1));

    speech->finish();
    ASSERT_TRUE(waitForDelivery());
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0].text, u"words so far"_s);
    EXPECT_EQ(deliveries[0].notice, QString(SpeechSession::timedOutNotice));
    // The engine was asked for its final words; the deadline bounds the wait for them and does not
    // replace the request.
    EXPECT_TRUE(engine_->finishCalled);

    // The engine's late answer finds the run over.
    engine_->answerFinish(TranscriptFinish{u"late"_s, true});
    QTest::qWait(50);
    EXPECT_EQ(deliveries.size(), 1);
    EXPECT_TRUE(waitForUsageReport());
}

// What the engine answers to a finish, and the text and notice the caller should get for it after
// the partial "heard".
struct FinishCase
{
    const char *name;
    FakeTranscriptionSession::FinishResult result;
    QString text;
    std::optional<QString> notice;
};

class SpeechSessionFinish : public SpeechSessionTest, public testing::WithParamInterface<FinishCase>
{
};

TEST_P(SpeechSessionFinish, KeepsTheRecoveredWordsWithTheirNotice)
{
    const FinishCase &row = GetParam();
    startListening();
    speakFromAnotherThread(u"heard"_s);
    ASSERT_TRUE(waitForPartials(1));
    speech->finish();
    engine_->answerFinish(row.result);
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(deliveries[0].text, row.text);
    EXPECT_EQ(deliveries[0].notice, row.notice);
}

// A complete answer counts as it stands, so an empty one yields empty text and "heard" is dropped.
// An incomplete answer keeps its own text, "partly", or falls back on "heard" when it has none. A
// failure also gives "heard", with the error's text placed after "speech stopped early."
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechSessionFinish,
    testing::Values(FinishCase{"CompleteAndEmpty", TranscriptFinish{u""_s, true}, u""_s,
                               std::nullopt},
                    FinishCase{"IncompleteWithText", TranscriptFinish{u"partly"_s, false},
                               u"partly"_s, QString(VoiceRecovery::unfinished)},
                    FinishCase{"IncompleteAndEmpty", TranscriptFinish{u""_s, false}, u"heard"_s,
                               QString(VoiceRecovery::unfinished)},
                    FinishCase{"Failed", std::unexpected(TranscriptionError{u"socket closed."_s}),
                               u"heard"_s, u"speech stopped early. socket closed."_s}),
    [](const auto &info) { return info.param.name; });

// Nobody calls finish and the engine gives no answer, so the delivery must come from the sleep
// notice alone, with the last partial as its text.
TEST_F(SpeechSessionTest, SleepEndsTheDictationWithTheWordsHeardSoFar)
{
    startListening();
    speakFromAnotherThread(u"before sleep"_s);
    ASSERT_TRUE(waitForPartials(1));

    Q_EMIT workspace.willSleep();
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(deliveries[0].text, u"before sleep"_s);
    EXPECT_EQ(deliveries[0].notice,
              u"audio was interrupted. review the recovered words before inserting."_s);
    EXPECT_EQ(input.runningRecordings(), 0);
    // The engine is dropped with a cancel, since its final words are not waited for.
    EXPECT_TRUE(QTest::qWaitFor([this] { return engine_->cancelCount == 1; }));

    // Once ended, the session no longer listens.
    Q_EMIT workspace.willSleep();
    QTest::qWait(20);
    EXPECT_EQ(deliveries.size(), 1);
}

// What reaches the session in one turn of the event loop, before the queued notices run.
enum class OneTurn
{
    // Both notices are sent before the loop runs, so the second is already queued when the first
    // ends the run.
    twoSleepNotices,
    // The engine's answer is queued ahead of the sleep notice and should win.
    sleepQueuedBeforeTheFinish,
};

class SpeechSessionOneTurn : public SpeechSessionTest, public testing::WithParamInterface<OneTurn>
{
};

// A notice queued while the run was live still arrives after the run ended: the caller
// hears of the end once.
TEST_P(SpeechSessionOneTurn, TheRunEndsOnce)
{
    startListening();
    speakFromAnotherThread(u"heard"_s);
    ASSERT_TRUE(waitForPartials(1));
    if (GetParam() == OneTurn::twoSleepNotices) {
        Q_EMIT workspace.willSleep();
        Q_EMIT workspace.willSleep();
    } else {
        speech->finish();
        // The answer is given only once the session has asked for it; otherwise there would be no
        // finish to answer.
        ASSERT_TRUE(QTest::qWaitFor([this] { return engine_->finishCalled; }));
        // The answer reaches the session through the event loop: the sleep notice queued
        // after it still finds the observers that the finish then removes.
        engine_->answerFinish(TranscriptFinish{u"heard it all"_s, true});
        Q_EMIT workspace.willSleep();
    }

    ASSERT_TRUE(waitForDelivery());
    QTest::qWait(50);
    ASSERT_EQ(deliveries.size(), 1);
    // The text shows which of the two ends won: "heard it all" is the engine's answer, while the
    // sleep notice would have delivered "heard" with a notice. With two sleep notices both ends
    // are alike, so the count is enough.
    if (GetParam() == OneTurn::sleepQueuedBeforeTheFinish) {
        EXPECT_EQ(deliveries[0].text, u"heard it all"_s);
        EXPECT_EQ(deliveries[0].notice, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeechSessionOneTurn,
                         testing::Values(OneTurn::twoSleepNotices,
                                         OneTurn::sleepQueuedBeforeTheFinish),
                         [](const auto &info) {
                             return info.param == OneTurn::twoSleepNotices
                                        ? std::string("TwoSleepNotices")
                                        : std::string("SleepQueuedBeforeTheFinish");
                         });

// Only the session's own recording counts: another capture in the process losing its device
// (a meeting recorder, the microphone test) leaves the dictation alone.
TEST_F(SpeechSessionTest, OnlyItsOwnCaptureLosingTheDeviceInterruptsIt)
{
    startListening();
    // Declared before the capture that records from it, so it is destroyed after it.
    FakeAudioInput otherInput;
    AudioCapture other(otherInput);
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(otherInput.loseDevice());
    QTest::qWait(50);
    EXPECT_TRUE(deliveries.isEmpty());

    // The same event on the session's own input does end the run, which shows that the quiet spell
    // above was not just a notice that went unheard.
    ASSERT_TRUE(input.loseDevice());
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(deliveries[0].notice, QString(SpeechSession::interruptedNotice));
    other.stop(false);
}

// An engine that fails either in its start or after it, and the notice the caller should see.
struct EngineFailureCase
{
    const char *name;
    bool failsToStart;
    QString notice;
};

class SpeechSessionEngineFailure : public SpeechSessionTest,
                                   public testing::WithParamInterface<EngineFailureCase>
{
};

TEST_P(SpeechSessionEngineFailure, ItsTextReachesTheCallerWithTheWordsSoFar)
{
    const EngineFailureCase &row = GetParam();
    // The start stays pending, so that a partial can arrive before the failure and there are words
    // to keep.
    engineStart.reset();
    startListening();
    speakFromAnotherThread(u"kept"_s);
    ASSERT_TRUE(waitForPartials(1));
    if (row.failsToStart) {
        engine_->answerStart(std::unexpected(TranscriptionError{u"no model for en-US."_s}));
    } else {
        // Set before the start is answered, so the failure is already there when the session goes
        // on with a started engine.
        engine_->failure = u"recognition fell behind."_s;
        engine_->answerStart({});
    }
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(deliveries[0].text, u"kept"_s);
    EXPECT_EQ(deliveries[0].notice, row.notice);
    EXPECT_TRUE(deliveries[0].onMainThread);
    EXPECT_EQ(input.runningRecordings(), 0);

    // The run is over: a finish afterwards delivers nothing more.
    speech->finish();
    QTest::qWait(50);
    EXPECT_EQ(deliveries.size(), 1);
}

// The error of a failed start reaches the caller unchanged. A failure in the background has the
// request to review the recovered words added to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechSessionEngineFailure,
    testing::Values(EngineFailureCase{"StartFails", true, u"no model for en-US."_s},
                    EngineFailureCase{"FailsInTheBackground", false,
                                      u"recognition fell behind. review the recovered words "
                                      u"before inserting."_s}),
    [](const auto &info) { return info.param.name; });

TEST_F(SpeechSessionTest, CancelDeliversNothingAfterwardsAndReportsUsageOnce)
{
    // Shorter than the 150 ms waited below, so a deadline that survived the cancel would show up
    // as a delivery.
    deadline = 50ms;
    startListening();
    speakFromAnotherThread(u"first"_s);
    ASSERT_TRUE(waitForPartials(1));
    speech->finish();

    // A partial already on its way and the engine's answer both come after the cancel.
    speakFromAnotherThread(u"after cancel"_s);
    speech->cancel();
    engine_->answerFinish(TranscriptFinish{u"final"_s, true});
    Q_EMIT workspace.willSleep();
    // Gives the queued partial, the engine's late answer, the sleep notice and the 50 ms deadline
    // time to arrive; none of them may reach the caller.
    QTest::qWait(150);

    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_EQ(partials, QStringList{u"first"_s});
    EXPECT_EQ(input.runningRecordings(), 0);
    EXPECT_TRUE(waitForUsageReport());
    speech->cancel();
    QTest::qWait(50);
    EXPECT_EQ(usageReports(), 1);
    // Still one after two calls of cancel on the session: the second finds nothing left to end.
    EXPECT_EQ(engine_->cancelCount, 1);
}

// The refusal has to come before anything is set up: no engine is asked for and the microphone is
// not opened.
TEST_F(SpeechSessionTest, ConsentWithdrawnBeforeStartRefusesOnlineSpeech)
{
    store->setAISharingConsent(false);
    makeSession(true);
    const auto started = start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), SpeechStartError{AIConsentError{}});
    EXPECT_EQ(started.error().description(),
              u"allow OpenAI sharing in talmora → Settings → privacy first."_s);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(input.startCount(), 0);

    // The on-device engine needs no consent.
    makeSession(false);
    EXPECT_TRUE(start());
}

// A setting in which start must fail, with the text the user would read.
struct StartRefusalCase
{
    const char *name;
    bool cloud;
    SpokenLanguage language;
    // Takes the base fixture because the derived one, which has this struct as its parameter, is
    // declared only below. It may be empty when the language alone causes the refusal.
    std::function<void(SpeechSessionTest &)> arrange;
    QString text;
};

// The arranging functions are static and public so that the table of cases can take their
// addresses. They cast to this class because C++ lets a derived class reach protected members only
// through its own type; the cast holds since the test passes its own fixture.
class SpeechSessionStartRefusal : public SpeechSessionTest,
                                  public testing::WithParamInterface<StartRefusalCase>
{
public:
    static void denyMicrophone(SpeechSessionTest &test)
    {
        static_cast<SpeechSessionStartRefusal &>(test).microphoneAllowed = false;
    }
    static void noEngine(SpeechSessionTest &test)
    {
        static_cast<SpeechSessionStartRefusal &>(test).factoryGivesEngine = false;
    }
    static void noInput(SpeechSessionTest &test)
    {
        static_cast<SpeechSessionStartRefusal &>(test).input.setDevices({});
    }
    static void assetsFail(SpeechSessionTest &test)
    {
        auto &self = static_cast<SpeechSessionStartRefusal &>(test);
        // Both settings are needed: the result of an installation matters only when the assets are
        // not ready.
        self.assetsReady = false;
        self.installResult = std::unexpected(TranscriptionError{u"assets failed."_s});
    }
};

TEST_P(SpeechSessionStartRefusal, FailsWithTheTextAndLeavesTheMicrophoneOff)
{
    const StartRefusalCase &row = GetParam();
    // Runs before makeSession, so the session meets the arranged conditions from its first step.
    if (row.arrange)
        row.arrange(*this);
    makeSession(row.cloud, row.language);
    const auto started = start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().description(), row.text);
    EXPECT_EQ(input.runningRecordings(), 0);
    // A finish after a refused start has no run to end and must deliver nothing.
    speech->finish();
    EXPECT_TRUE(deliveries.isEmpty());
}

// Hindi is refused here because cloud speech is off; the next test starts it with cloud speech on.
// NoEngine uses the cloud, and its factory returns a null engine.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechSessionStartRefusal,
    testing::Values(
        StartRefusalCase{"MicrophoneDenied", false, SpokenLanguage::english(),
                         &SpeechSessionStartRefusal::denyMicrophone,
                         u"allow microphone access in your desktop's sound settings."_s},
        StartRefusalCase{"OnDeviceHindi",
                         false,
                         SpokenLanguage::hindi(),
                         {},
                         u"this computer mode supports English. choose cloud speech explicitly for "
                         u"this language."_s},
        StartRefusalCase{"NoEngine", true, SpokenLanguage::english(),
                         &SpeechSessionStartRefusal::noEngine,
                         u"speech is unavailable on this computer."_s},
        StartRefusalCase{"AssetsFail", false, SpokenLanguage::english(),
                         &SpeechSessionStartRefusal::assetsFail, u"assets failed."_s},
        StartRefusalCase{"NoInput", false, SpokenLanguage::english(),
                         &SpeechSessionStartRefusal::noInput, u"No audio input available."_s}),
    [](const auto &info) { return info.param.name; });

// Online speech hears every language; on-device English uses the newer engine when it has
// the language, installing its assets first when they are not known to be there.
TEST_F(SpeechSessionTest, ChoosesTheEngineAndInstallsAssetsOnlyWhenNeeded)
{
    makeSession(true, SpokenLanguage::hindi());
    ASSERT_TRUE(start());
    EXPECT_EQ(chosen, SpeechEngine::cloud);
    EXPECT_EQ(installs, 0);
    // Ends the first run before the second session starts on the same fake input.
    speech->cancel();

    assetsReady = false;
    makeSession(false);
    ASSERT_TRUE(start());
    EXPECT_EQ(chosen, SpeechEngine::onDevice);
    // One installation in total: the cloud run needed none, and the on-device run found its assets
    // missing.
    EXPECT_EQ(installs, 1);
}

// The session's own factory runs the on-device engine on the capture's raw buffers.
TEST_F(SpeechSessionTest, TheOwnFactoryRunsTheOnDeviceEngine)
{
    // Has to be set before makeSession, which decides there whether the fake factory is passed on.
    ownFactory = true;
    recognizer.words = {u"hello"_s, u"there"_s};
    makeSession();
    ASSERT_TRUE(start());
    // The decoder skips the partial words of blocks it has already fallen behind: on a loaded
    // machine "hello" alone may never come, so wait for the whole of what it hears.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // Each poll feeds one more block, so the engine keeps getting audio for as long as the
            // test waits.
            input.deliver(buffer());
            return !partials.isEmpty() && partials.last() == u"hello there"_s;
        },
        30000)); // a loaded machine decodes slowly: wait, but fail rather than hang
    speech->finish();
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(deliveries[0].text, u"hello there"_s);
    EXPECT_EQ(deliveries[0].notice, std::nullopt);
    ASSERT_TRUE(waitForUsageReport());
    EXPECT_EQ(service.requests().last().json()["sttEngine"_L1].toString(), u"on-device"_s);
}

// The session's own factory runs the online engine: its credential carries the language and
// the dictionary hint, the capture's audio streams to the provider, and the words and the
// provider's figures reach the caller and the usage report.
TEST_F(SpeechSessionTest, TheOwnFactoryRunsTheOnlineEngine)
{
    using namespace test::realtime;
    ownFactory = true;
    service.script("POST", tokenPath, TokenReply{u"ek_1"_s, {}, u"adm-1"_s, true}.reply());
    // The provider's side of the talk: appended audio is answered with the partial "hello", and
    // the commit with the final "hello there" and a figure of 1.5 seconds, which must turn up in
    // the usage report.
    scriptSocket(service,
                 {test::SocketStep::on(appendType, {delta(u"a"_s, u"hello"_s)}),
                  test::SocketStep::on(
                      commitType, {committed(u"a"_s), completed(u"a"_s, u"hello there"_s, 1.5)})});
    makeSession(true);
    const auto started = start();
    ASSERT_TRUE(started) << started.error().description().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            input.deliver(buffer());
            return !partials.isEmpty();
        },
        30000));
    EXPECT_EQ(partials.first(), u"hello"_s);

    speech->finish();
    // This wait is longer than the 10 s deadline, so a run that timed out would also deliver. The
    // missing notice checked below rules that out.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !deliveries.isEmpty(); }, 20000));
    EXPECT_EQ(deliveries[0].text, u"hello there"_s);
    EXPECT_EQ(deliveries[0].notice, std::nullopt);

    const auto token =
        std::ranges::find(service.requests(), tokenPath, &test::RecordedRequest::path);
    ASSERT_NE(token, service.requests().end());
    EXPECT_EQ(token->json()["languages"_L1].toArray(), QJsonArray{u"en"_s});
    // The hint that makeSession gave to the session, carried through to the credential request.
    EXPECT_EQ(token->json()["prompt"_L1].toString(), u"hint"_s);
    ASSERT_TRUE(waitForUsageReport());
    const QJsonObject report =
        std::ranges::find(service.requests(), usagePath, &test::RecordedRequest::path)->json();
    EXPECT_EQ(report["sttEngine"_L1].toString(), u"cloud"_s);
    // The id comes from the scripted token reply, so the report is tied to the credential that the
    // run was given.
    EXPECT_EQ(report["admissionId"_L1].toString(), u"adm-1"_s);
    EXPECT_EQ(report["providerAudioSeconds"_L1].toDouble(), 1.5);
}

// Without the newer engine, English on the device goes to the older recogniser, which records
// on its own and delivers its words; nothing is reported to the service.
TEST_F(SpeechSessionTest, WithoutTheNewerEngineEnglishGoesToTheOlderRecogniser)
{
    // Both conditions are needed: with only the assets missing, the session would install them and
    // use the newer engine.
    assetsReady = false;
    onDeviceAvailable = false;
    recognizer.words = {u"older"_s, u"words"_s};
    makeSession();
    ASSERT_TRUE(start());
    // The older recogniser does not come from the engine factory, so no choice is noted.
    EXPECT_FALSE(chosen);
    // The older recogniser decodes on its own thread, which a loaded machine runs late, and
    // then skips the partial words of the blocks it has fallen behind.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            input.deliver(buffer(1024));
            return !partials.isEmpty() && partials.last() == u"older words"_s;
        },
        30000));
    EXPECT_GT(levels, 0);

    speech->finish();
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(deliveries[0].text, u"older words"_s);
    EXPECT_EQ(deliveries[0].notice, std::nullopt);
    EXPECT_TRUE(deliveries[0].onMainThread);
    EXPECT_EQ(input.runningRecordings(), 0);
    speech->cancel();
    QTest::qWait(50);
    EXPECT_EQ(deliveries.size(), 1);
    EXPECT_EQ(usageReports(), 0);
}

// The older recogniser records on its own: the loss of that recording's device ends the run.
TEST_F(SpeechSessionTest, TheOlderRecognisersLostDeviceInterruptsIt)
{
    assetsReady = false;
    onDeviceAvailable = false;
    makeSession();
    ASSERT_TRUE(start());
    // With no engine made, this one recording is the recogniser's own, and it is the one that
    // loses its device below.
    ASSERT_EQ(input.runningRecordings(), 1);

    ASSERT_TRUE(input.loseDevice());

    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(deliveries[0].notice, QString(SpeechSession::interruptedNotice));
    EXPECT_EQ(input.runningRecordings(), 0);
}

// The microphone is refused, so start fails before any recording. Even an explicit cancel must
// then leave the service without a report.
TEST_F(SpeechSessionTest, ARunThatNeverRecordedSendsNoUsageReport)
{
    microphoneAllowed = false;
    makeSession();
    ASSERT_FALSE(start());
    speech->cancel();
    QTest::qWait(50);
    EXPECT_EQ(usageReports(), 0);
}

} // namespace
} // namespace talmora
