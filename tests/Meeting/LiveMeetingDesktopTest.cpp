/*
 * Runs a whole meeting against the desktop's audio server: a sentence is spoken into a WAV file,
 * played into the virtual microphone, recognised on the device and saved as a note. The fixture
 * installs fake paths, notifications and keychain, and a recogniser limited to that sentence,
 * before the test builds its model. The model is a fixture member so that TearDown can destroy it
 * before those services are uninstalled.
 */
#include "Meeting/MeetingSession.h"

#include "Keychain.h"
#include "Model/AppModel.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "Service/AuthSession.h"
#include "Shared/SharedStore.h"
#include "SpeechRecognizer.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "linux/PocketSphinxRecognizer.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/SentenceGrammar.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace talmora {
namespace {

const QString kSentence = u"please send the report by friday"_s;

// The application's own meeting: the model makes it with the machine's audio server, its
// device list and the on-device recogniser (narrowed to the test's sentence), and the
// session's virtual microphone is the one chosen in the settings.
class LiveMeetingDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
        ASSERT_TRUE(m_folder.isValid());
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
        Keychain::install(&m_keychain);
        const QString grammar = m_folder.filePath(u"meeting.gram"_s);
        const auto written = test::writeSentenceGrammar(grammar, {kSentence});
        ASSERT_TRUE(written) << written.error().toStdString();
        m_recognizer = test::grammarRecognizer(grammar);
        // Installed as a raw pointer: the fixture keeps ownership, and TearDown uninstalls it
        // before the member is destroyed.
        SpeechRecognizer::install(m_recognizer.get());
    }

    void TearDown() override
    {
        m_model.reset();
        SpeechRecognizer::install(nullptr);
        Keychain::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    // Declared before m_paths, whose initialiser reads this folder's path; members are built in
    // declaration order.
    QTemporaryDir m_folder;
    FakePaths m_paths{m_folder.path()};
    FakeNotifyCenter m_center;
    FakeKeychain m_keychain;
    std::unique_ptr<PocketSphinxRecognizer> m_recognizer;
    std::unique_ptr<AppModel> m_model;
};

TEST_F(LiveMeetingDesktopTest, TheChosenMicrophoneIsHeardAndItsTranscriptSaved)
{
    const QString wav = m_folder.filePath(u"speech.wav"_s);
    const auto spoken = test::speakToWav(kSentence, 48000, wav);
    ASSERT_TRUE(spoken) << spoken.error().toStdString();
    AppModel::Environment environment = AppModel::Environment::live();
    // No service: notes cannot be written, the transcript is saved all the same.
    environment.serviceURL = QUrl(u"http://127.0.0.1:9/"_s);
    m_model = std::make_unique<AppModel>(environment);
    m_model->setSession(
        AuthSession(u"u-1"_s, u"tok-1"_s, u"u-1@example.com"_s, AccountStatus::active, false));
    const QList<AppModel::InputDevice> devices = environment.inputDevices();
    // The device is found by its uid, but the setting takes its id.
    const auto virtualMicrophone =
        std::ranges::find(devices, u"mic"_s, &AppModel::InputDevice::uid);
    ASSERT_NE(virtualMicrophone, devices.end());
    m_model->setMicrophoneID(virtualMicrophone->id);

    MeetingSession &meeting = m_model->meeting();
    meeting.start();
    // A problem ends the wait too, so a failed start is reported with its text by the next
    // assertion instead of using up the 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return meeting.phase() == MeetingSession::Phase::recording || meeting.problem(); },
        60000));
    ASSERT_EQ(meeting.phase(), MeetingSession::Phase::recording)
        << meeting.problem().value_or(QString()).toStdString();

    // Played only once the phase is recording, so the beginning of the sentence is not lost.
    const auto played = test::playWav(wav, test::AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    // The full model under the sanitizers on a busy machine takes most of a minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !meeting.lines().isEmpty(); }, 90000));
    EXPECT_EQ(meeting.lines().front().text, kSentence);

    meeting.stop();
    // Stopping finishes later, through the event loop; the store is read only after the session is
    // idle again.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return meeting.phase() == MeetingSession::Phase::idle; }, 30000));
    const QList<SyncedNote> notes = m_model->store()->accountData().records<SyncedNote>(u"note"_s);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].text.contains(kSentence));
    // A problem is expected although the transcript was saved, because no notes were written from
    // it. Only the ending of the message is compared.
    ASSERT_TRUE(meeting.problem());
    EXPECT_TRUE(meeting.problem()->endsWith(u"allow sharing with OpenAI to have notes written "
                                            u"from it."_s))
        << meeting.problem()->toStdString();
}

} // namespace
} // namespace talmora
