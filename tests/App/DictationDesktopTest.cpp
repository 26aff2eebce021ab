#include "App/ProgramEnvironment.h"
#include "Model/MacModel.h"
#include "Paths.h"
#include "Shared/SharedStore.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/TargetWindow.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// The program's folders as its own XDG paths name them, for reading its store afterwards.
class ProgramPaths final : public Paths
{
public:
    explicit ProgramPaths(QString root) : m_root(std::move(root)) {}

    QString applicationSupport() const override { return m_root + u"/data"_s; }
    std::optional<QString> appGroupContainer(const QString &identifier) const override
    {
        const QString container = applicationSupport() + u'/' + identifier;
        if (!QDir().mkpath(container))
            return std::nullopt;
        return container;
    }
    QString preferences() const override { return m_root + u"/config"_s; }
    QString temporaryDirectory() const override { return m_root + u"/tmp"_s; }

private:
    QString m_root;
};

// The whole dictation as the user lives it: the built program runs with folders of its own
// and a grammar of the test's sentences, another application's field has the focus, the
// dictation key is held with XTest while espeak-ng speaks into the virtual microphone.
class DictationDesktopTest : public ::testing::Test
{
protected:
    static constexpr std::chrono::seconds timeout{30};

    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus, DesktopService::AudioServer);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(writeGrammar());
    }

    void TearDown() override
    {
        sendKey(XK_Control_R, false);
        stopProgram();
    }

    bool writeGrammar() const
    {
        QFile file(grammarPath());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("#JSGF V1.0;\n"
                   "grammar sentences;\n"
                   "public <sentence> = please send the report today\n"
                   "                  | the meeting moved to thursday afternoon;\n");
        return true;
    }
    QString grammarPath() const { return root.filePath(u"sentences.gram"_s); }

    // Starts the program and waits until its shortcuts listen.
    void startProgram()
    {
        QProcessEnvironment environment = programEnvironment(root.path());
        environment.insert(u"TALMORA_SPEECH_GRAMMAR"_s, grammarPath());
        environment.insert(u"QT_LOGGING_RULES"_s,
                           u"com.kelvanor.talmora.mac.app.info=true\n"
                           "com.kelvanor.talmora.mac.operations.info=true"_s);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        program.start(QStringLiteral(TALMORA_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(20'000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                log += program.readAllStandardError();
                return log.contains("launched: the shortcuts are listening");
            },
            int(std::chrono::milliseconds(timeout).count())))
            << log.toStdString();
    }

    void stopProgram()
    {
        if (program.state() == QProcess::NotRunning)
            return;
        program.terminate();
        if (!program.waitForFinished(10'000)) {
            program.kill();
            program.waitForFinished(10'000);
        }
    }

    // Whether the program records from the microphone now, as the audio server lists it.
    bool programRecords() const
    {
        QProcess pactl;
        pactl.start(u"pactl"_s, {u"list"_s, u"source-outputs"_s});
        if (!pactl.waitForFinished(5000))
            return false;
        const QString listing = QString::fromUtf8(pactl.readAllStandardOutput());
        return listing.contains(u"application.process.id = \"%1\""_s.arg(program.processId()));
    }

    QString speech(const QString &sentence)
    {
        const QString path = root.filePath(u"speech-%1.wav"_s.arg(clips++));
        const auto spoken = speakToWav(sentence, 16'000, path);
        EXPECT_TRUE(spoken) << spoken.error().toStdString();
        return path;
    }

    // Holds the dictation key while the sentence plays into the microphone, then lets go.
    void dictateHolding(const QString &sentence)
    {
        const QString clip = speech(sentence);
        ASSERT_TRUE(sendKey(XK_Control_R, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return programRecords(); },
                                    int(std::chrono::milliseconds(timeout).count())))
            << "the program did not start recording";
        const auto played = playWav(clip, AudioSink::Microphone);
        ASSERT_TRUE(played) << played.error().toStdString();
        ASSERT_TRUE(sendKey(XK_Control_R, false));
    }

    // Two quick presses: hands-free dictation starts, or a running one stops.
    static bool doublePress()
    {
        return sendKey(XK_Control_R, true) && sendKey(XK_Control_R, false) &&
               sendKey(XK_Control_R, true) && sendKey(XK_Control_R, false);
    }

    // Starts the other application's window with its field focused, then the program.
    std::unique_ptr<TargetWindow>
    focusedField(TargetWindow::Field field = TargetWindow::Field::Plain)
    {
        auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Notes"_s, {},
                                          std::chrono::seconds(20), field);
        EXPECT_TRUE(target) << target.error().toStdString();
        if (!target)
            return nullptr;
        startProgram();
        EXPECT_TRUE((*target)->activate());
        return std::move(*target);
    }

    // Waits for the operation's stage line, which it logs with the time since the key's release.
    bool waitForStage(const QByteArray &stage)
    {
        return QTest::qWaitFor(
            [&] {
                log += program.readAllStandardError();
                return log.contains("stage=" + stage + " ");
            },
            int(std::chrono::milliseconds(timeout).count()));
    }

    bool waitUntilRecordingEnds()
    {
        return QTest::qWaitFor([&] { return !programRecords(); },
                               int(std::chrono::milliseconds(timeout).count()));
    }

    // The history the program stored, read once it has ended.
    QList<DictationResult> storedHistory()
    {
        stopProgram();
        ProgramPaths paths(root.path());
        Paths::install(&paths);
        const std::shared_ptr<SharedStore> store =
            SharedStore::create(QString(MacModel::localSuite));
        QList<DictationResult> history = store ? store->history() : QList<DictationResult>();
        Paths::install(nullptr);
        return history;
    }

    QTemporaryDir root;
    QProcess program;
    QByteArray log;
    int clips = 0;
};

TEST_F(DictationDesktopTest, HeldKeyPutsTheSpokenSentenceIntoTheFieldAndTheHistory)
{
    const auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Notes"_s);
    ASSERT_TRUE(target) << target.error().toStdString();
    QGuiApplication::clipboard()->setText(u"the user's own clipboard"_s);
    startProgram();
    ASSERT_TRUE((*target)->activate());

    dictateHolding(u"please send the report today"_s);

    const QString expected = u"Please send the report today"_s;
    EXPECT_TRUE((*target)->waitForText(expected, timeout)) << (*target)->text().toStdString();
    EXPECT_TRUE((*target)->hasFocus());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"the user's own clipboard"_s);
    const QList<DictationResult> history = storedHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), expected.toStdString());
}

TEST_F(DictationDesktopTest, DoublePressDictatesHandsFreeUntilTheNextDoublePress)
{
    const std::unique_ptr<TargetWindow> target = focusedField();
    ASSERT_TRUE(target);
    const QString clip = speech(u"the meeting moved to thursday afternoon"_s);

    ASSERT_TRUE(doublePress());
    ASSERT_TRUE(QTest::qWaitFor([&] { return programRecords(); },
                                int(std::chrono::milliseconds(timeout).count())));
    const auto played = playWav(clip, AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    ASSERT_TRUE(doublePress());

    const QString expected = u"The meeting moved to thursday afternoon"_s;
    EXPECT_TRUE(target->waitForText(expected, timeout)) << target->text().toStdString();
    const QList<DictationResult> history = storedHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), expected.toStdString());
}

TEST_F(DictationDesktopTest, EscapeCancelsAndInsertsNothing)
{
    const std::unique_ptr<TargetWindow> target = focusedField();
    ASSERT_TRUE(target);
    const QString clip = speech(u"please send the report today"_s);

    ASSERT_TRUE(sendKey(XK_Control_R, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return programRecords(); },
                                int(std::chrono::milliseconds(timeout).count())));
    const auto played = playWav(clip, AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    ASSERT_TRUE(sendKey(XK_Escape, true) && sendKey(XK_Escape, false));
    ASSERT_TRUE(waitUntilRecordingEnds());
    ASSERT_TRUE(sendKey(XK_Control_R, false));

    stopProgram();
    EXPECT_EQ(target->text().toStdString(), "");
}

TEST_F(DictationDesktopTest, APasswordFieldIsRefusedAndNothingIsTyped)
{
    const std::unique_ptr<TargetWindow> target = focusedField(TargetWindow::Field::Password);
    ASSERT_TRUE(target);

    dictateHolding(u"please send the report today"_s);
    // Without a field the words are kept in the draft.
    ASSERT_TRUE(waitForStage("recovery_save")) << log.toStdString();

    const QList<DictationResult> history = storedHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), "Please send the report today");
    EXPECT_EQ(target->text().toStdString(), "");
}

TEST_F(DictationDesktopTest, FocusMovedToAnotherApplicationBeforeReleaseInsertsNothing)
{
    auto other = TargetWindow::start(TargetWindow::Toolkit::Qt, u"Other"_s);
    ASSERT_TRUE(other) << other.error().toStdString();
    const std::unique_ptr<TargetWindow> target = focusedField();
    ASSERT_TRUE(target);
    const QString clip = speech(u"please send the report today"_s);

    ASSERT_TRUE(sendKey(XK_Control_R, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return programRecords(); },
                                int(std::chrono::milliseconds(timeout).count())));
    const auto played = playWav(clip, AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    ASSERT_TRUE((*other)->activate());
    ASSERT_TRUE(sendKey(XK_Control_R, false));
    ASSERT_TRUE(waitForStage("stop_to_review")) << log.toStdString();

    const QList<DictationResult> history = storedHistory(); // the words are kept
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), "Please send the report today");
    EXPECT_EQ(target->text().toStdString(), "");
    EXPECT_EQ((*other)->text().toStdString(), "");
}

} // namespace
} // namespace talmora::test
