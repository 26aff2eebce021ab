/*
 * SpeechCapture runs here between a fake microphone and a fake recognizer, so the tests decide
 * when sound arrives and when recognition stalls. A delivered block leads to a partial text, and
 * finish() leads to one final text, with a notice if the recognizer did not answer in time. The
 * tests cover that path, a lost device, cancelling, restarting and the sentences shown when a
 * start fails. Recognition goes on in the background, so results are awaited on the event loop.
 */
#include "Audio/SpeechCapture.h"
#include "fake/FakeAudioInput.h"
#include "fake/FakeSpeechRecognizer.h"
#include "support/RunTask.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

// 1,024 mono frames at 48 kHz, about 21 ms. What they sound like does not matter, since the fake
// recognizer answers with its own list of words.
SharedAudioBuffer microphoneBlock()
{
    return std::make_shared<const AudioBuffer>(AudioFormat{48000, 1}, 1024);
}

class SpeechCaptureTest : public ::testing::Test
{
protected:
    SpeechCaptureTest()
    {
        input.setDevices({{"mic", u"Microphone"_s}});
        capture.onPartial = [this](const QString &text) { partials.append(text); };
        capture.onLevel = [this](float level) { levels.append(level); };
        capture.onFinish = [this](const QString &text, const std::optional<QString> &notice) {
            finishes.append({text, notice});
        };
    }

    // Runs before the members are destroyed, so a test that stops early between hold() and
    // release() does not leave the recognizer held while the capture is torn down.
    ~SpeechCaptureTest() override { recognizer.release(); }

    void startCapture()
    {
        const auto started = test::runTask(capture.start(), 10s);
        ASSERT_TRUE(started.has_value());
        ASSERT_TRUE(started->has_value()) << started->error().message.toStdString();
    }

    // Text and notice together, comparable as a whole, so that comparing the list also catches a
    // second call of onFinish.
    struct Finish
    {
        QString text;
        std::optional<QString> notice;
        friend bool operator==(const Finish &, const Finish &) = default;
    };

    FakeAudioInput input;
    FakeSpeechRecognizer recognizer;
    // Declared after the input and the recognizer it uses, and therefore destroyed before them.
    SpeechCapture capture{input, recognizer};
    QStringList partials;
    QList<float> levels;
    QList<Finish> finishes;
};

// The recording's loss comes on the audio server's thread; it used to call an empty handler
// there and end the process.
TEST_F(SpeechCaptureTest, ALostDeviceIsReportedOnItsOwnThread)
{
    startCapture();
    QSignalSpy lost(&capture, &SpeechCapture::deviceLost);

    bool reported = false;
    // The thread has ended before the wait below begins. A signal emitted directly on it would be
    // over by then and the wait would fail, so the signal has to come through this thread's event
    // loop.
    std::thread([&] { reported = input.loseDevice(); }).join();

    ASSERT_TRUE(reported);
    ASSERT_TRUE(lost.wait(5000));
    EXPECT_EQ(lost.size(), 1);
}

TEST_F(SpeechCaptureTest, FinishDeliversTheFinalWordsOnce)
{
    recognizer.words = {u"hello"_s, u"there"_s};
    startCapture();
    ASSERT_TRUE(input.deliver(microphoneBlock()));
    // Each block yields one more word; waiting in between keeps the two partials apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return partials.size() == 1; }, 5000));
    ASSERT_TRUE(input.deliver(microphoneBlock()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return partials.size() == 2; }, 5000));

    capture.finish();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !finishes.isEmpty(); }, 5000));
    // Time for a second, unwanted finish to show up.
    QTest::qWait(50);
    EXPECT_EQ(finishes, (QList<Finish>{{u"hello there"_s, std::nullopt}}));
    EXPECT_EQ(partials.first(), u"hello"_s);
    EXPECT_FALSE(levels.isEmpty());
    EXPECT_EQ(input.runningRecordings(), 0);
}

TEST_F(SpeechCaptureTest, NoFinalWithinTwoSecondsEndsWithTheLastWordsAndANotice)
{
    recognizer.words = {u"partly"_s, u"heard"_s};
    startCapture();
    ASSERT_TRUE(input.deliver(microphoneBlock()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return partials.size() == 1; }, 5000));
    // From here on the recognizer does not answer, so "heard" never becomes a partial and "partly"
    // is the last text known.
    recognizer.hold();
    ASSERT_TRUE(input.deliver(microphoneBlock()));

    capture.finish();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !finishes.isEmpty(); }, 5000));
    // The held answer now comes after the time-out has already finished the run, and it must not
    // cause a second finish.
    recognizer.release();
    QTest::qWait(100);
    EXPECT_EQ(finishes,
              (QList<Finish>{{u"partly"_s, u"recognition did not finalize in time. review the "
                                           u"recovered words before inserting."_s}}));
}

TEST_F(SpeechCaptureTest, CancelAfterFinishSuppressesTheTimeOut)
{
    recognizer.words = {u"never"_s};
    startCapture();
    recognizer.hold();
    ASSERT_TRUE(input.deliver(microphoneBlock()));

    capture.finish();
    capture.cancel();
    // Longer than the two seconds after which an unfinished run would report itself.
    QTest::qWait(2500);
    recognizer.release();
    QTest::qWait(100);

    EXPECT_TRUE(finishes.isEmpty());
}

TEST_F(SpeechCaptureTest, ARestartIgnoresTheOldRun)
{
    recognizer.words = {u"old"_s};
    startCapture();
    recognizer.hold();
    ASSERT_TRUE(input.deliver(microphoneBlock()));
    capture.finish();
    // The second run starts while the first still waits for its final words.
    startCapture();
    recognizer.release();
    QTest::qWait(300);

    EXPECT_TRUE(finishes.isEmpty());
    // One recording: the old one has stopped, and the new one was not stopped along with it.
    EXPECT_EQ(input.runningRecordings(), 1);
    capture.cancel();
}

struct StartCase
{
    const char *name;
    bool installed;
    bool available;
    // Empty when the recording itself would start.
    std::optional<AudioInput::StartError> recordingError;
    QString expected;
};

class SpeechCaptureStartTest : public SpeechCaptureTest,
                               public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(SpeechCaptureStartTest, FailsWithTheUsersSentence)
{
    const StartCase &row = GetParam();
    if (!row.installed)
        recognizer.installed = {};
    recognizer.available = row.available;
    if (row.recordingError)
        input.failNextStart(*row.recordingError);

    const auto started = test::runTask(capture.start(), 10s);

    ASSERT_TRUE(started && !started->has_value());
    EXPECT_EQ(started->error().message, row.expected);
    // A failed start must not leave the microphone recording.
    EXPECT_EQ(input.runningRecordings(), 0);
}

// Each row breaks one thing. The first two fail on the recognizer, the others on the recording. A
// missing device gets a fixed sentence, while the kind "failed" passes on the recorder's own
// message without its number 3.
const StartCase kStartCases[] = {
    {"NoEnglishModel", false, true, std::nullopt,
     u"English speech recognition is unavailable on this computer. install Apple's English speech "
     u"resources or use typed text. audio was not sent to cloud speech."_s},
    {"RecognizerUnavailableNow", true, false, std::nullopt,
     u"English speech recognition is unavailable right now. try again, or type your draft."_s},
    {"ChosenMicrophoneGone", true, true,
     AudioInput::StartError{AudioInput::StartError::Kind::deviceUnavailable, 0, {}},
     u"the selected microphone is unavailable. choose another input."_s},
    {"NoMicrophone", true, true,
     AudioInput::StartError{AudioInput::StartError::Kind::noInput, 0, {}},
     u"no microphone is available. connect one and try again."_s},
    {"RecorderRefused", true, true,
     AudioInput::StartError{AudioInput::StartError::Kind::failed, 3, u"Connection refused"_s},
     u"Connection refused"_s},
};

INSTANTIATE_TEST_SUITE_P(Rows, SpeechCaptureStartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace talmora
