/*
 * Runs one dictation from the first click to the finished text, with real audio and real
 * recognition behind a shown DraftView. Set-up installs fakes for paths, notifications and the
 * keychain and writes the grammar; the test turns the same sentence into a WAV file, plays it
 * between two clicks and compares the editor with the expected words. Capture and recognition take
 * their own time, so the steps are joined by waits with a time limit.
 */
#include "Draft/DraftView.h"

#include "Defaults.h"
#include "Desktop/Shortcuts.h"
#include "Keychain.h"
#include "Model/AppModel.h"
#include "Model/AppModelKeys.h"
#include "Model/OperationController.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "Shell/ControllerOperationControls.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakeKeychain.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/SentenceGrammar.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

// Both the grammar and the spoken file are made from this constant, so the words played are words
// that the recogniser can accept.
const QString kSentence = u"please send the report today"_s;
// In milliseconds, so 30 seconds. It is an upper limit: qWaitFor() returns as soon as its
// condition holds.
constexpr int kTimeout = 30000;

// The draft section on the session's desktop with the application's own model, operation
// controller and speech session: the user clicks "start dictation", speaks into the virtual
// microphone, clicks "stop dictation", and the words arrive in the editor. The on-device
// recogniser listens with the development build's grammar of the test's sentence.
class DraftDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AudioServer);
        ASSERT_TRUE(m_folder.isValid());
        // The fakes go in before the test builds the model and its live environment, so neither is
        // made while the real services are in place.
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
        Keychain::install(&m_keychain);
        const QString grammar = m_folder.filePath(u"sentences.gram"_s);
        const auto written = test::writeSentenceGrammar(grammar, {kSentence});
        ASSERT_TRUE(written) << written.error().toStdString();
        // Read once, when the recogniser is first made.
        qputenv("TALMORA_SPEECH_GRAMMAR", grammar.toLocal8Bit());
    }

    void TearDown() override
    {
        // The view works on the model by reference and goes first. The fakes are taken out only
        // after both are gone, so neither can call a service that is no longer installed.
        m_view.reset();
        m_model.reset();
        Keychain::install(nullptr);
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    QAbstractButton *dictationButton() const
    {
        return m_view->findChild<QAbstractButton *>(u"mac.dictation"_s);
    }

    QTemporaryDir m_folder;
    // Takes its path from m_folder, which therefore has to be declared above it: members are built
    // in the order of their declaration.
    FakePaths m_paths{m_folder.path()};
    FakeNotifyCenter m_center;
    FakeKeychain m_keychain;
    FakeHotKeys m_hotKeys;
    FakeKeyMonitor m_keyMonitor;
    // The model's environment keeps a pointer to the controller, so it is declared before the
    // model and outlives it.
    OperationController m_controller;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<Shortcuts> m_shortcuts;
    std::unique_ptr<ControllerOperationControls> m_operations;
    std::unique_ptr<DraftView> m_view;
};

TEST_F(DraftDesktopTest, TheDictationButtonPutsTheSpokenWordsInTheEditor)
{
    const QString wav = m_folder.filePath(u"speech.wav"_s);
    // The speech is made before the capture starts, so the recording does not have to span the
    // time this takes.
    const auto spoken = test::speakToWav(kSentence, 16000, wav);
    ASSERT_TRUE(spoken) << spoken.error().toStdString();

    AppModel::Environment environment = AppModel::Environment::live();
    // A loopback address keeps requests to the service on this computer.
    environment.serviceURL = QUrl(u"http://127.0.0.1:9/"_s);
    environment.operations = &m_controller;
    m_model = std::make_unique<AppModel>(environment);
    const QList<AppModel::InputDevice> devices = environment.inputDevices();
    // The device is looked up by its uid, but the model is given its id, which is a separate
    // field. A desktop without this microphone fails here and not later with an empty recording.
    const auto virtualMicrophone =
        std::ranges::find(devices, u"mic"_s, &AppModel::InputDevice::uid);
    ASSERT_NE(virtualMicrophone, devices.end());
    m_model->setMicrophoneID(virtualMicrophone->id);
    // The hot keys and the key monitor are fakes, so the test takes no shortcut from the desktop
    // it runs on.
    m_shortcuts =
        std::make_unique<Shortcuts>(Defaults::open(QString(localSuite)), m_hotKeys, m_keyMonitor);
    m_operations = std::make_unique<ControllerOperationControls>(m_controller);

    m_view = std::make_unique<DraftView>(
        *m_model, DraftEnvironment::live(m_shortcuts.get(), m_operations.get()));
    m_view->resize(900, 680);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));

    QTest::mouseClick(dictationButton(), Qt::LeftButton);
    // Playing before the capture records would lose the start of the sentence. On a timeout the
    // model's message is printed, as it may name the cause.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_model->captureState() == AppModel::CaptureState::recording; }, kTimeout))
        << m_model->message().value_or(QString()).toStdString();
    EXPECT_EQ(dictationButton()->text(), u"stop dictation"_s);
    const auto played = test::playWav(wav, test::AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    // Clicked once playWav() has returned, so the recording began before the first word and ends
    // after the playback call.
    QTest::mouseClick(dictationButton(), Qt::LeftButton);

    auto *editor = m_view->findChild<QPlainTextEdit *>(u"mac.draft"_s);
    ASSERT_NE(editor, nullptr);
    // The expected text begins with a capital although the spoken constant does not, so this
    // compares the finished text and not the grammar's raw words.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return editor->toPlainText() == u"Please send the report today"_s; }, kTimeout))
        << editor->toPlainText().toStdString() << " / "
        << m_model->message().value_or(QString()).toStdString();
    EXPECT_EQ(m_model->draft(), editor->toPlainText());
    // The words go in once they are kept; the model takes the result on its next turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dictationButton()->text() == u"start dictation"_s; },
                                kTimeout))
        << dictationButton()->text().toStdString();
}

} // namespace
} // namespace talmora
