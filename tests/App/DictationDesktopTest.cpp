#include "App/DictationProgram.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/SentenceGrammar.h"
#include "support/TargetWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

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
        const auto written =
            writeSentenceGrammar(grammarPath(), {u"please send the report today"_s,
                                                 u"the meeting moved to thursday afternoon"_s});
        ASSERT_TRUE(written) << written.error().toStdString();
    }

    void TearDown() override
    {
        sendKey(XK_Control_R, false);
        program.stop();
    }

    QString grammarPath() const { return root.filePath(u"sentences.gram"_s); }

    // Starts the program and waits until its shortcuts listen. Without the grammar the
    // recogniser uses its full model, as the released program does.
    void startProgram(bool withGrammar = true)
    {
        const auto started =
            program.start(withGrammar ? std::optional(grammarPath()) : std::nullopt, timeout);
        ASSERT_TRUE(started) << started.error().toStdString();
    }

    bool waitUntilRecording()
    {
        return QTest::qWaitFor([&] { return program.records(); },
                               int(std::chrono::milliseconds(timeout).count()));
    }

    bool waitUntilRecordingEnds()
    {
        return QTest::qWaitFor([&] { return !program.records(); },
                               int(std::chrono::milliseconds(timeout).count()));
    }

    bool waitForStage(const QByteArray &stage) { return program.waitForStage(stage, timeout); }

    QString speech(const QString &sentence)
    {
        const QString path = root.filePath(u"speech-%1.wav"_s.arg(clips++));
        const auto spoken = speakToWav(sentence, 16'000, path);
        EXPECT_TRUE(spoken) << spoken.error().toStdString();
        return path;
    }

    // Holds the dictation key while the sentence plays into the microphone; `beforeRelease`
    // runs after the speech, with the key still held; then the key goes up.
    void dictateHolding(const QString &sentence, const std::function<void()> &beforeRelease = {})
    {
        const QString clip = speech(sentence);
        ASSERT_TRUE(sendKey(XK_Control_R, true));
        ASSERT_TRUE(waitUntilRecording()) << "the program did not start recording";
        const auto played = playWav(clip, AudioSink::Microphone);
        ASSERT_TRUE(played) << played.error().toStdString();
        if (beforeRelease) {
            ASSERT_NO_FATAL_FAILURE(beforeRelease());
        }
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
    focusedField(TargetWindow::Field field = TargetWindow::Field::Plain, bool withGrammar = true)
    {
        auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Notes"_s, {},
                                          std::chrono::seconds(20), field);
        EXPECT_TRUE(target) << target.error().toStdString();
        if (!target)
            return nullptr;
        startProgram(withGrammar);
        EXPECT_TRUE((*target)->activate());
        return std::move(*target);
    }

    QTemporaryDir root;
    DictationProgram program{root.path()};
    int clips = 0;
};

TEST_F(DictationDesktopTest, HeldKeyPutsTheSpokenSentenceIntoTheFieldAndTheHistory)
{
    const auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Notes"_s);
    ASSERT_TRUE(target) << target.error().toStdString();
    QGuiApplication::clipboard()->setText(u"the user's own clipboard"_s);
    startProgram();
    ASSERT_TRUE((*target)->activate());

    // While the key is held the pill is on screen and the field keeps the keyboard focus;
    // TALMORA_RENDER_DIR keeps the screen as it was.
    ASSERT_NO_FATAL_FAILURE(dictateHolding(u"please send the report today"_s, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewableWindows(program.processId()).empty(); },
                                    int(std::chrono::milliseconds(timeout).count())))
            << "no window of the program is on screen";
        EXPECT_TRUE((*target)->hasFocus());
        if (const QString folder = qEnvironmentVariable("TALMORA_RENDER_DIR"); !folder.isEmpty())
            screenImage().save(folder + u"/dictation-listening.png"_s);
    }));

    const QString expected = u"Please send the report today"_s;
    EXPECT_TRUE((*target)->waitForText(expected, timeout)) << (*target)->text().toStdString();
    EXPECT_TRUE((*target)->hasFocus());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"the user's own clipboard"_s);
    const QList<DictationResult> history = program.storedHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), expected.toStdString());
}

TEST_F(DictationDesktopTest, DoublePressDictatesHandsFreeUntilTheNextDoublePress)
{
    const std::unique_ptr<TargetWindow> target = focusedField();
    ASSERT_TRUE(target);
    const QString clip = speech(u"the meeting moved to thursday afternoon"_s);

    ASSERT_TRUE(doublePress());
    ASSERT_TRUE(waitUntilRecording());
    const auto played = playWav(clip, AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    ASSERT_TRUE(doublePress());

    const QString expected = u"The meeting moved to thursday afternoon"_s;
    EXPECT_TRUE(target->waitForText(expected, timeout)) << target->text().toStdString();
    const QList<DictationResult> history = program.storedHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), expected.toStdString());
}

// The words heard until Escape are kept for review: the history holds them as heard (no
// clean-up ran), at most the whole sentence, since the last of it may not have been decoded.
TEST_F(DictationDesktopTest, EscapeCancelsInsertsNothingAndKeepsTheWordsHeard)
{
    const std::unique_ptr<TargetWindow> target = focusedField();
    ASSERT_TRUE(target);

    ASSERT_NO_FATAL_FAILURE(dictateHolding(u"please send the report today"_s, [&] {
        ASSERT_TRUE(sendKey(XK_Escape, true) && sendKey(XK_Escape, false));
        ASSERT_TRUE(waitUntilRecordingEnds());
    }));

    const QList<DictationResult> history = program.storedHistory();
    EXPECT_EQ(target->text().toStdString(), "");
    ASSERT_EQ(history.size(), 1);
    const QString kept = history.front().text;
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_TRUE(u"please send the report today"_s.startsWith(kept)) << kept.toStdString();
}

TEST_F(DictationDesktopTest, APasswordFieldIsRefusedAndNothingIsTyped)
{
    const std::unique_ptr<TargetWindow> target = focusedField(TargetWindow::Field::Password);
    ASSERT_TRUE(target);

    ASSERT_NO_FATAL_FAILURE(dictateHolding(u"please send the report today"_s));
    // Without a field the words are kept in the draft.
    ASSERT_TRUE(waitForStage("recovery_save")) << program.log().toStdString();

    const QList<DictationResult> history = program.storedHistory();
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

    ASSERT_NO_FATAL_FAILURE(dictateHolding(u"please send the report today"_s,
                                           [&] { ASSERT_TRUE((*other)->activate()); }));
    ASSERT_TRUE(waitForStage("stop_to_review")) << program.log().toStdString();

    const QList<DictationResult> history = program.storedHistory(); // the words are kept
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), "Please send the report today");
    EXPECT_EQ(target->text().toStdString(), "");
    EXPECT_EQ((*other)->text().toStdString(), "");
}

// The captured field had a caret and nothing selected, so the text follows the focus to the
// caret of the application's other field.
TEST_F(DictationDesktopTest, FocusMovedToAnotherFieldOfTheSameApplicationInsertsThere)
{
    const std::unique_ptr<TargetWindow> target = focusedField(TargetWindow::Field::Two);
    ASSERT_TRUE(target);

    ASSERT_NO_FATAL_FAILURE(dictateHolding(u"please send the report today"_s,
                                           [&] { ASSERT_TRUE(target->focusSecondField()); }));

    const QString expected = u"Please send the report today"_s;
    EXPECT_TRUE(QTest::qWaitFor([&] { return target->secondText() == expected; },
                                int(std::chrono::milliseconds(timeout).count())))
        << target->secondText().toStdString();
    EXPECT_EQ(target->text().toStdString(), "");
    const QList<DictationResult> history = program.storedHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), expected.toStdString());
}

// The released program's recogniser: its words for espeak-ng's speech are not exact, so the
// test asks only that some arrived and that the field and the history hold the same.
TEST_F(DictationDesktopTest, TheFullModelPutsTheSameTextIntoTheFieldAndTheHistory)
{
    const std::unique_ptr<TargetWindow> target =
        focusedField(TargetWindow::Field::Plain, /*withGrammar=*/false);
    ASSERT_TRUE(target);

    ASSERT_NO_FATAL_FAILURE(dictateHolding(u"please send the report today"_s));

    ASSERT_TRUE(waitForStage("stop_to_insert")) << program.log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target->text().isEmpty(); },
                                int(std::chrono::milliseconds(timeout).count())));
    const QString inserted = target->text();
    const QList<DictationResult> history = program.storedHistory();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().text.toStdString(), inserted.toStdString());
}

} // namespace
} // namespace talmora::test
