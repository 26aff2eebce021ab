/*
 * Runs a real meeting recording against the session's audio server and checks that speech from the
 * microphone and from the speakers comes back as text. The fixture writes both sentences into a
 * grammar file and builds the recogniser from it; the test then turns the sentences into WAV
 * clips, plays them one after the other and compares the transcript. The recorder's callbacks
 * store the latest segments under a mutex, and latest() copies them for the polling test.
 */
#include "Meeting/MeetingRecorder.h"

#include "linux/PocketSphinxRecognizer.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/RunTask.h"
#include "support/SentenceGrammar.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

const QString kIntoMicrophone = u"please send the report by friday"_s;
const QString kToSpeakers = u"the meeting starts at nine tomorrow"_s;

// One meeting on the session's audio server: the user speaks into the virtual microphone,
// then a remote participant is heard through the speakers. A grammar of the two sentences
// lets the recogniser give espeak-ng's speech back word for word.
class MeetingDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
        ASSERT_TRUE(m_folder.isValid());
        const QString grammar = m_folder.filePath(u"meeting.gram"_s);
        const auto written = test::writeSentenceGrammar(grammar, {kIntoMicrophone, kToSpeakers});
        ASSERT_TRUE(written) << written.error().toStdString();
        // The grammar file has to exist before the recogniser is made from its path.
        m_recognizer = test::grammarRecognizer(grammar);
    }

    QString speech(const QString &sentence)
    {
        const QString path = m_folder.filePath(u"speech-%1.wav"_s.arg(m_clips++));
        const auto spoken = test::speakToWav(sentence, 48000, path);
        // An expectation, because ASSERT macros need a function returning void: a failed synthesis
        // is recorded and the path is still returned.
        EXPECT_TRUE(spoken) << spoken.error().toStdString();
        return path;
    }

    QList<MeetingSegment> latest()
    {
        const std::lock_guard guard(m_mutex);
        return m_segments;
    }

    // Declared before the recogniser, so the recogniser is destroyed first and the grammar's
    // folder is removed after it.
    QTemporaryDir m_folder;
    int m_clips = 0;
    std::unique_ptr<PocketSphinxRecognizer> m_recognizer;
    std::mutex m_mutex;
    QList<MeetingSegment> m_segments;
    int m_ended = 0;
};

TEST_F(MeetingDesktopTest, TheMicrophoneAndTheSpeakersBothReachTheRecogniser)
{
    const QString spoken = speech(kIntoMicrophone);
    const QString played = speech(kToSpeakers);
    MeetingRecorder::Environment environment = MeetingRecorder::Environment::live();
    // The recorder gets a plain pointer; the fixture keeps owning the recogniser.
    environment.recognizer = m_recognizer.get();
    auto recorder = MeetingRecorder::make(
        environment,
        [this](const QList<MeetingSegment> &segments, const QString &) {
            const std::lock_guard guard(m_mutex);
            m_segments = segments;
        },
        [this] {
            const std::lock_guard guard(m_mutex);
            ++m_ended;
        });
    const auto started =
        test::runTask(recorder->start(SpokenLanguage::english(), std::nullopt), 60s);
    ASSERT_TRUE(started && started->has_value())
        << (started ? started->error().message.toStdString() : "no start");

    const auto intoMicrophone = test::playWav(spoken, test::AudioSink::Microphone);
    ASSERT_TRUE(intoMicrophone) << intoMicrophone.error().toStdString();
    // Waiting for the first segment keeps the two utterances apart: the speakers start once the
    // microphone's sentence is already a segment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest().size() >= 1; }, 30000));
    EXPECT_FALSE(recorder->hearsSystemAudio()) << "the speakers were silent so far";

    const auto toSpeakers = test::playWav(played, test::AudioSink::Speakers);
    ASSERT_TRUE(toSpeakers) << toSpeakers.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest().size() >= 2; }, 30000));
    EXPECT_TRUE(recorder->hearsSystemAudio());

    const auto finished = test::runTask(recorder->finish(), 30s);
    ASSERT_TRUE(finished);
    ASSERT_EQ(finished->size(), 2);
    EXPECT_EQ((*finished)[0].text, kIntoMicrophone);
    EXPECT_EQ((*finished)[1].text, kToSpeakers);
    EXPECT_LT((*finished)[0].start, (*finished)[1].start);
    // Declared last, the guard is released before the recorder is destroyed, so a callback can
    // still take the mutex then.
    const std::lock_guard guard(m_mutex);
    EXPECT_EQ(m_ended, 0);
}

} // namespace
} // namespace talmora
