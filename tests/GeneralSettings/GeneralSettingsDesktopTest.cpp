/*
 * Runs the settings page's microphone test against a real audio server and checks it from two
 * sides: the level bar on the page, and the recording streams that pactl lists. The fixture builds
 * the model, then the shortcuts, then the page that refers to both, and takes them down with the
 * page first. The test synthesises a spoken clip, starts the recording from the page's button,
 * plays the clip into the virtual microphone and follows the bar. Deleting the page must bring the
 * stream count back to where it began.
 */
#include "ModelTestEnvironment.h"

#include "Desktop/Shortcuts.h"
#include "GeneralSettings/GeneralSettingsView.h"
#include "GeneralSettings/MicrophoneTest.h"
#include "fake/FakeDefaults.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"
#include "fake/FakeLoginItem.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"

#include <QAbstractButton>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using test::AudioSink;
using test::DesktopService;

// The recording streams on the session's virtual microphone "mic".
int microphoneRecorders()
{
    const auto run = [](const QStringList &arguments) {
        QProcess process;
        process.start(u"pactl"_s, arguments);
        process.waitForFinished(10'000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    // Stays empty if no source is named "mic"; the result is then 0.
    QString index;
    for (const QString &line : run({u"list"_s, u"short"_s, u"sources"_s}).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 1 && fields[1] == u"mic"_s)
            index = fields[0];
    }
    int count = 0;
    // Without the isEmpty() check, empty pactl output would count as one: split() still yields one
    // blank line, whose missing second field equals an empty index.
    for (const QString &line : run({u"list"_s, u"short"_s, u"source-outputs"_s}).split(u'\n'))
        count += !index.isEmpty() && line.split(u'\t').value(1) == index;
    return count;
}

// The page on the session's own audio server and microphone; only the login item and the
// shortcuts' keys are kept off the desktop.
class GeneralSettingsDesktop : public ::testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::AudioServer);
        ASSERT_TRUE(environmentReady());
        ASSERT_TRUE(m_folder.isValid());
        makeModel();
        m_shortcuts =
            std::make_unique<Shortcuts>(std::make_shared<FakeDefaults>(), m_hotKeys, m_keyMonitor);
    }

    void TearDown() override
    {
        // The page goes first because it was given a reference to the shortcuts. Left to the
        // destructor, it would outlive them: members are destroyed in reverse order of
        // declaration, and page is declared before them.
        page.reset();
        m_shortcuts.reset();
    }

    GeneralSettingsView &makePage()
    {
        GeneralSettingsView::Environment desktop = GeneralSettingsView::Environment::live();
        desktop.loginItem = &m_loginItem;
        page = std::make_unique<GeneralSettingsView>(*model, *m_shortcuts, desktop);
        page->show();
        return *page;
    }

    QString speech(const QString &sentence)
    {
        const QString path = m_folder.filePath(u"speech.wav"_s);
        const auto spoken = test::speakToWav(sentence, 48000, path);
        EXPECT_TRUE(spoken) << spoken.error().toStdString();
        return path;
    }

    std::unique_ptr<GeneralSettingsView> page;

private:
    QTemporaryDir m_folder;
    FakeLoginItem m_loginItem;
    FakeHotKeys m_hotKeys;
    FakeKeyMonitor m_keyMonitor;
    std::unique_ptr<Shortcuts> m_shortcuts;
};

TEST_F(GeneralSettingsDesktop, TheLevelMovesWhileTheMicrophoneHearsSpeechAndStopsWithThePage)
{
    const QString clip = speech(u"Testing the microphone, one two three."_s);
    // Counted before the page exists, so streams already open don't matter: with 1 before, the
    // test expects 2 while running and 1 at the end.
    const int before = microphoneRecorders();
    GeneralSettingsView &shown = makePage();
    auto *button = shown.findChild<QAbstractButton *>(u"mac.settings.microphoneTest"_s);
    auto *bar = shown.findChild<QProgressBar *>(u"mac.settings.microphoneLevel"_s);

    button->click();
    ASSERT_TRUE(shown.microphone().running())
        << shown.microphone().problem().value_or(QString()).toStdString();
    EXPECT_EQ(button->text(), u"stop"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return microphoneRecorders() == before + 1; }, 5000));
    // The session feeds the microphone silence until something plays.
    QTest::qWait(300);
    EXPECT_EQ(bar->value(), 0);

    // Keeps the peak, since the bar may have dropped again by the time the clip ends. With bar as
    // the context object, the connection ends when the page is deleted.
    int loudest = 0;
    QObject::connect(&shown.microphone(), &MicrophoneTest::levelChanged, bar,
                     [&] { loudest = std::max(loudest, bar->value()); });
    const auto played = test::playWav(clip, AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    EXPECT_GT(loudest, 100) << "the bar follows the voice";

    // Deleted while shown and testing: the recording stream goes with it.
    page.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return microphoneRecorders() == before; }, 5000));
}

} // namespace
