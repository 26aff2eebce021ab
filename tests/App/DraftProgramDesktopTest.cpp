#include "App/DictationProgram.h"
#include "support/AccessibleProgram.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/SentenceGrammar.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

constexpr std::chrono::seconds kTimeout{30};

// The draft section of the built program's main window, as the user meets it at launch: the
// dictation row's button starts a dictation, the sentence plays into the virtual microphone,
// the button stops it, and the words stand in the draft's editor. The recogniser listens with
// the development build's grammar, so the words are checked exactly.
TEST(DraftProgramTest, TheDictationButtonPutsTheSpokenWordsInTheDraft)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                            DesktopService::AccessibilityBus, DesktopService::AudioServer);
    const QString sentence = u"please send the report today"_s;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString grammar = root.filePath(u"sentences.gram"_s);
    const auto written = writeSentenceGrammar(grammar, {sentence});
    ASSERT_TRUE(written) << written.error().toStdString();
    const QString clip = root.filePath(u"speech.wav"_s);
    const auto spoken = speakToWav(sentence, 16'000, clip);
    ASSERT_TRUE(spoken) << spoken.error().toStdString();
    ASSERT_TRUE(AccessibleProgram::connect());

    DictationProgram program(root.path());
    program.setEnvironmentValue(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    const auto started = program.start(grammar, kTimeout);
    ASSERT_TRUE(started) << started.error().toStdString();
    const AccessibleProgram widgets(program.processId());

    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"start dictation"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.records(); }, 30'000))
        << "the program did not start recording";
    const auto played = playWav(clip, AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"stop dictation"_s));

    const AccessibleHandle draft = widgets.waitFor(ATSPI_ROLE_TEXT, u"draft"_s);
    ASSERT_TRUE(draft);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return AccessibleProgram::textOf(draft.get()) == u"Please send the report today"_s; },
        30'000))
        << AccessibleProgram::textOf(draft.get()).toStdString() << "\n"
        << program.log().toStdString();
    EXPECT_TRUE(widgets.waitFor(ATSPI_ROLE_PUSH_BUTTON, u"start dictation"_s));
}

} // namespace
} // namespace talmora::test
