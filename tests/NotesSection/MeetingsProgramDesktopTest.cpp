/*
 * Runs the built program as a separate process and drives it from outside, through key presses,
 * the accessibility bus and a virtual microphone. Setup writes a grammar and a spoken recording of
 * one sentence into a temporary folder; start() then points the program at that folder and waits
 * for its window. The test plays the recording into a running meeting and follows the sentence
 * from the live label to the saved note's transcript.
 */
#include "App/ProgramEnvironment.h"
#include "support/AccessibleProgram.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/SentenceGrammar.h"
#include "support/WindowPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// One string serves as grammar, speech and expected label text; labels are compared with it
// exactly, so case and punctuation matter.
const QString kSentence = u"please send the report today"_s;

// The built program with the development grammar of one sentence, its folders of its own and
// its widgets on the accessibility bus; nobody is signed in, so a meeting saves its transcript
// without written notes.
class MeetingsProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus, DesktopService::AudioServer);
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(AccessibleProgram::connect());
        const auto written = writeSentenceGrammar(m_root.filePath(u"meeting.gram"_s), {kSentence});
        ASSERT_TRUE(written) << written.error().toStdString();
        const auto spoken = speakToWav(kSentence, 48000, m_root.filePath(u"sentence.wav"_s));
        ASSERT_TRUE(spoken) << spoken.error().toStdString();
    }

    // Also runs when SetUp stopped early, in which case the process was not started and there is
    // nothing to end. A running program gets 15 seconds to quit by itself before it is killed.
    void TearDown() override
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        m_program.terminate();
        if (!m_program.waitForFinished(15000)) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }

    void start()
    {
        QProcessEnvironment environment = programEnvironment(m_root.path());
        environment.insert(u"TALMORA_SPEECH_GRAMMAR"_s, m_root.filePath(u"meeting.gram"_s));
        // Makes Qt publish its widgets even when the desktop reports no assistive technology; the
        // button and label searches depend on it.
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(TALMORA_PROGRAM), {});
        ASSERT_TRUE(m_program.waitForStarted(20000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<X11Window> active = activeWindow();
                return active && active->title == u"talmora"_s;
            },
            60000))
            << "the main window did not show";
    }

    // Built anew from the process id on each call, so it is of use only after start() has
    // succeeded.
    AccessibleProgram program() const { return AccessibleProgram(m_program.processId()); }

    // Declared before the process so that it is destroyed after it, and the folder outlives the
    // program using it.
    QTemporaryDir m_root;
    QProcess m_program;
};

// From the meetings section a meeting starts and hears the sentence from the virtual
// microphone; on stop its transcript is saved as a note, listed in the section, that opens in
// the reader with the sentence in its transcript.
TEST_F(MeetingsProgramTest, AMeetingFromTheSectionOpensAsANoteWithItsTranscript)
{
    start();
    ASSERT_TRUE(sendKeys({XK_Control_L, XK_3}));
    ASSERT_TRUE(program().press(ATSPI_ROLE_PUSH_BUTTON, u"start meeting notes"_s));
    ASSERT_TRUE(program().waitFor(ATSPI_ROLE_PUSH_BUTTON, u"stop and write notes"_s, 30000))
        << "the meeting did not start recording";
    QTest::qWait(1500);
    const auto played = playWav(m_root.filePath(u"sentence.wav"_s), AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    // Stopping before the line has been recognised could save a transcript without it.
    ASSERT_TRUE(program().waitFor(ATSPI_ROLE_LABEL, kSentence, 30000))
        << "the stage never showed the line";

    ASSERT_TRUE(program().press(ATSPI_ROLE_PUSH_BUTTON, u"stop and write notes"_s));
    // Only the start of the name is fixed; the same test finds both the list entry and the
    // reader's dialog.
    const AccessibleProgram::NameTest aMeeting = [](const QString &name) {
        return name.startsWith(u"meeting \u00B7 "_s);
    };
    const AccessibleHandle saved = program().find(ATSPI_ROLE_PUSH_BUTTON, aMeeting, 60000);
    ASSERT_TRUE(saved) << "the saved meeting is not listed";
    ASSERT_TRUE(AccessibleProgram::press(saved.get()));
    ASSERT_TRUE(program().press(ATSPI_ROLE_PUSH_BUTTON, u"show transcript"_s))
        << "the saved note did not open in the reader";
    const AccessibleHandle reader = program().find(ATSPI_ROLE_DIALOG, aMeeting, 20000);
    ASSERT_TRUE(reader);
    // A failure here does not end the test, so the picture below is still kept.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // AT-SPI caches what it has read; without clearing, each poll could see the same old
            // children.
            atspi_accessible_clear_cache(reader.get());
            return AccessibleProgram::findShowing(
                       reader.get(), ATSPI_ROLE_LABEL,
                       [](const QString &name) { return name == kSentence; }) != nullptr;
        },
        20000))
        << "the reader's transcript does not hold the sentence";
    QTest::qWait(500);
    test::keepPicture(screenImage(), u"notes"_s, u"program-meeting-note"_s);
}

} // namespace
} // namespace talmora::test
