/*
 * Runs the built program as a separate process and uses it from outside: keys go through the X
 * server, buttons are pressed over the accessibility bus, and speech is played into a virtual
 * microphone. SetUp prepares the grammar and the spoken sentence before start() launches the
 * program with them. After that, waitFor() polls the accessibility tree for an object and press()
 * acts on it. Nothing signals when the program is done, so each step waits for its visible effect
 * before the next.
 */
#include "App/ProgramEnvironment.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/SentenceGrammar.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

#include <atspi/atspi.h>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// Serves as the grammar, the spoken audio and the text looked for in labels, so the three cannot
// drift apart.
const QString kSentence = u"please send the report today"_s;

// The AT-SPI getters used here hand over a reference that the caller must drop. unique_ptr does
// not call its deleter on null, so a failed getter needs no special case.
struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectHandle = std::unique_ptr<T, ObjectUnref>;
using AccessibleHandle = GObjectHandle<AtspiAccessible>;

bool showing(AtspiAccessible *accessible)
{
    const GObjectHandle<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
}

QString nameOf(AtspiAccessible *accessible)
{
    // The name is a copy to be freed here. A failed call gives null, which becomes an empty
    // QString and which g_free accepts.
    gchar *name = atspi_accessible_get_name(accessible, nullptr);
    const QString text = QString::fromUtf8(name);
    g_free(name);
    return text;
}

// Applications are the children of the accessibility desktop. Matching the process id keeps
// another running copy of the program from being taken for this one. Empty until the program has
// registered on the bus.
AccessibleHandle applicationOf(qint64 processId)
{
    const AccessibleHandle desktop(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
        AccessibleHandle application(
            atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (application &&
            atspi_accessible_get_process_id(application.get(), nullptr) == guint(processId))
            return application;
    }
    return {};
}

using NameTest = std::function<bool(const QString &)>;

// The first showing object of that role whose name passes, depth first.
AccessibleHandle findShowing(AtspiAccessible *accessible, AtspiRole role, const NameTest &name)
{
    // The caller keeps its own reference to this object, so the returned handle needs one more to
    // release. The starting object is matched without asking whether it is showing; that is asked
    // of its descendants.
    if (atspi_accessible_get_role(accessible, nullptr) == role && name(nameOf(accessible)))
        return AccessibleHandle(ATSPI_ACCESSIBLE(g_object_ref(accessible)));
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        const AccessibleHandle child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        // A child can vanish between the count and this call, hence the null test. One that is not
        // showing is skipped with everything below it.
        if (!child || !showing(child.get()))
            continue;
        if (AccessibleHandle found = findShowing(child.get(), role, name))
            return found;
    }
    return {};
}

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
        const int connected = atspi_init();
        // 0 means initialised now, 1 that it already was, as when another test ran earlier in this
        // process.
        ASSERT_TRUE(connected == 0 || connected == 1) << "atspi_init gave " << connected;
        const auto written = writeSentenceGrammar(m_root.filePath(u"meeting.gram"_s), {kSentence});
        ASSERT_TRUE(written) << written.error().toStdString();
        const auto spoken = speakToWav(kSentence, 48000, m_root.filePath(u"sentence.wav"_s));
        ASSERT_TRUE(spoken) << spoken.error().toStdString();
    }

    void TearDown() override
    {
        // GoogleTest also calls TearDown after a failed SetUp, when no program was started.
        if (m_program.state() == QProcess::NotRunning)
            return;
        // Asks the program to quit and gives it 15 seconds before killing it, so that it does not
        // go on using the folder that is removed with the fixture.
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
        // Qt otherwise exposes its widgets on the bus only when an assistive tool is in use.
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        m_program.setProcessEnvironment(environment);
        // The program's own output appears among the test's, which helps when a step times out.
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(TALMORA_PROGRAM), {});
        ASSERT_TRUE(m_program.waitForStarted(20000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Waits for the window to be active, not just present, because the test's first
                // input is a key press.
                const std::optional<X11Window> active = activeWindow();
                return active && active->title == u"talmora"_s;
            },
            60000))
            << "the main window did not show";
    }

    AccessibleHandle waitFor(AtspiRole role, const QString &name, int milliseconds = 20000)
    {
        return waitFor(role, NameTest([name](const QString &shown) { return shown == name; }),
                       milliseconds);
    }
    AccessibleHandle waitFor(AtspiRole role, const NameTest &name, int milliseconds)
    {
        // Empty when it never appeared.
        AccessibleHandle found;
        // The result is ignored because found already tells: a pass without a match leaves it
        // empty.
        std::ignore = QTest::qWaitFor(
            [&] {
                // Looked up on every pass, since the program may not have registered yet.
                const AccessibleHandle application = applicationOf(m_program.processId());
                if (!application)
                    return false;
                // libatspi keeps names, states and children in a cache; without clearing it, a
                // pass could repeat an outdated answer.
                atspi_accessible_clear_cache(application.get());
                found = findShowing(application.get(), role, name);
                return found != nullptr;
            },
            milliseconds);
        return found;
    }

    bool press(AtspiRole role, const QString &name, int milliseconds = 20000)
    {
        return press(waitFor(role, name, milliseconds));
    }
    static bool press(const AccessibleHandle &target)
    {
        if (!target)
            return false;
        // Null when the object offers no actions. Otherwise its first action is run, and true
        // means only that the call was accepted, so callers must wait for the effect.
        const GObjectHandle<AtspiAction> action(atspi_accessible_get_action_iface(target.get()));
        return action && atspi_action_do_action(action.get(), 0, nullptr);
    }

    // Declared before m_program and so destroyed after it: the folder outlives the process object.
    QTemporaryDir m_root;
    QProcess m_program;
};

// From the meetings section a meeting starts and hears the sentence from the virtual
// microphone; on stop its transcript is saved as a note, listed in the section, that opens in
// the reader with the sentence in its transcript.
TEST_F(MeetingsProgramTest, AMeetingFromTheSectionOpensAsANoteWithItsTranscript)
{
    start();
    // Ctrl+3 leads to the meetings section. The keys are released in reverse order, and none may
    // stay down, or it would alter later input.
    sendKey(XK_Control_L, true);
    sendKey(XK_3, true);
    sendKey(XK_3, false);
    sendKey(XK_Control_L, false);
    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"start meeting notes"_s));
    // The stop button serves as the sign that recording has begun; sound played earlier would not
    // be heard.
    ASSERT_TRUE(waitFor(ATSPI_ROLE_PUSH_BUTTON, u"stop and write notes"_s, 30000))
        << "the meeting did not start recording";
    QTest::qWait(1500);
    const auto played = playWav(m_root.filePath(u"sentence.wav"_s), AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    // The label must equal the whole sentence, so the meeting is stopped only after all of it was
    // recognised.
    ASSERT_TRUE(waitFor(ATSPI_ROLE_LABEL, kSentence, 30000)) << "the stage never showed the line";

    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"stop and write notes"_s));
    // The rest of the title is the start date, which the test does not know, so only the prefix is
    // matched. The minute allows for saving the note.
    const AccessibleHandle saved = waitFor(
        ATSPI_ROLE_PUSH_BUTTON,
        NameTest([](const QString &name) { return name.startsWith(u"meeting \u00B7 "_s); }), 60000);
    ASSERT_TRUE(saved) << "the saved meeting is not listed";
    ASSERT_TRUE(press(saved));
    // This toggle belongs to the reader, so finding it shows that the note opened, and pressing it
    // unfolds the transcript.
    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"show transcript"_s))
        << "the saved note did not open in the reader";
    const AccessibleHandle reader = waitFor(
        ATSPI_ROLE_DIALOG,
        NameTest([](const QString &name) { return name.startsWith(u"meeting \u00B7 "_s); }), 20000);
    ASSERT_TRUE(reader);
    // Searches below the reader's dialog only, so the same sentence shown elsewhere in the program
    // cannot pass the check.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            atspi_accessible_clear_cache(reader.get());
            return findShowing(reader.get(), ATSPI_ROLE_LABEL,
                               [](const QString &name) { return name == kSentence; }) != nullptr;
        },
        20000))
        << "the reader's transcript does not hold the sentence";
    QTest::qWait(500);
    // The picture is for a person to look at and is not checked. It goes beside the test binary
    // because m_root is removed at the end.
    const QString folder = QCoreApplication::applicationDirPath() + u"/notes-pictures"_s;
    QDir().mkpath(folder);
    screenImage().save(folder + u"/program-meeting-note.png"_s);
}

} // namespace
} // namespace talmora::test
