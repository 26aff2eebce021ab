#include "App/ChatApplication.h"
#include "App/DictationProgram.h"
#include "Service/AuthSession.h"
#include "support/AccessibleProgram.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/LocalHttpService.h"
#include "support/ProgramSignIn.h"
#include "support/SentenceGrammar.h"
#include "support/StatusNotifierHost.h"
#include "support/TargetWindow.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

constexpr std::chrono::seconds kTimeout{30};
constexpr int kWait = 30'000;

const QString kEmail = u"ada@example.com"_s;
const QString kAccountBlock = u"account ada@example.com, opens account settings"_s;
const QString kConsent = u"let talmora send my text to OpenAI"_s;
const QString kImageConsent = u"let talmora send this image to OpenAI"_s;
const QString kScreenshotPage = u"reply from a screenshot"_s;
// A word the recogniser cannot hear, said as words it can.
const QString kWord = u"Kelvanor"_s;
const QString kSoundsLike = u"kelvin or"_s;
const QString kDictated = u"please send the kelvin or report today"_s;
const QString kMeetingSentence = u"the meeting moved to thursday afternoon"_s;
// What the service answers, in the order the steps ask.
const QString kDictationReply = u"Dear team, please send the Kelvanor report today."_s;
const QString kRewrite = u"Please send the Kelvanor report today."_s;
const QString kScreenshotReply = u"Eight is perfect, see you there!"_s;
const QString kNotesTitle = u"Thursday planning"_s;
const QString kNotesReply =
    kNotesTitle + u"\n\nsummary\n- the meeting moved to thursday afternoon."_s;
const QString kClipboard = u"the user's own clipboard"_s;

// The status menu's entries and whether each is enabled for a new user at rest: nothing has
// been dictated yet, so only "insert again" waits.
const std::pair<QString, bool> kMenuAtFirstStart[] = {
    {u"start dictation"_s, true},
    {u"start voice command"_s, true},
    {u"start meeting notes"_s, true},
    {u"reply to a screenshot…"_s, true},
    {u"rewrite selected text"_s, true},
    {u"insert again"_s, false},
    {u"bring in selected text"_s, true},
    {u"open talmora"_s, true},
    {u"settings…"_s, true},
    {u"quit talmora"_s, true},
};

AccessibleProgram::NameTest anyName()
{
    return [](const QString &) { return true; };
}

AccessibleProgram::NameTest startingWith(const QString &start)
{
    return [start](const QString &name) { return name.startsWith(start); };
}

// The program as a new user meets it: the built program started as scripts/run starts it, with
// settings and data of its own, the development grammar of the test's sentences (so that the
// words are checked exactly), a local service standing in for the product's, and a panel on
// the session bus that shows its status item. Its windows are driven over the accessibility
// bus, its shortcuts through XTest, its microphone by the session's virtual one.
class WholeProgramTest : public ::testing::Test
{
protected:
    // One step of the journey: it starts where the step before left the program.
    struct Step
    {
        const char *name;
        std::function<void()> run;
        // The whole screen is kept under this name at the step's end; none when empty.
        QString picture;
    };

    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus, DesktopService::AudioServer);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(service.isListening());
        ASSERT_TRUE(AccessibleProgram::connect());
        // The session's keyring is shared by the run's tests: start signed out.
        AuthSessionStore::storeSession(std::nullopt);
        ASSERT_TRUE(panel.listen());
        const auto written = writeSentenceGrammar(grammarPath(), {kDictated, kMeetingSentence});
        ASSERT_TRUE(written) << written.error().toStdString();
        for (const auto &[sentence, rate, clip] :
             {std::tuple(kDictated, 16'000, u"dictation.wav"_s),
              std::tuple(kMeetingSentence, 48'000, u"meeting.wav"_s)}) {
            const auto spoken = speakToWav(sentence, rate, root.filePath(clip));
            ASSERT_TRUE(spoken) << spoken.error().toStdString();
        }
        scriptSignIn(service, kEmail);
        program.setEnvironmentValue(u"TALMORA_SERVICE_URL"_s, service.url().toString());
        program.setEnvironmentValue(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    }

    void TearDown() override
    {
        sendKey(XK_Control_R, false);
        program.stop();
    }

    // Runs the steps in order and stops at the first that fails; every failure names its step.
    void runInOrder(std::initializer_list<Step> steps)
    {
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            step.run();
            if (!step.picture.isEmpty())
                saveScreen(step.picture);
            ASSERT_FALSE(HasFailure()) << "the journey stopped at: " << step.name;
        }
    }

    void scriptRewrite(const QString &reply)
    {
        service.script("POST", u"/v1/transform"_s, ScriptedReply::json(200, {{u"text"_s, reply}}));
    }

    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service.requests())
            if (request.path == path)
                found.append(request);
        return found;
    }

    QString grammarPath() const { return root.filePath(u"sentences.gram"_s); }

    AccessibleProgram widgets() const { return AccessibleProgram(program.processId()); }

    // Waits for the program's window of that title and for it to have the keyboard focus,
    // asking the window manager for it when it has not taken it itself.
    bool activeWindowTitled(const QString &title)
    {
        const auto active = [&] {
            const std::optional<X11Window> window = activeWindow();
            return window && window->title == title;
        };
        const bool shown = QTest::qWaitFor(
            [&] {
                for (const X11Window &window : viewableWindows(program.processId()))
                    if (window.title == title)
                        return active() || requestActivation(window.id);
                return false;
            },
            kWait);
        return shown && QTest::qWaitFor(active, kWait);
    }

    // The menu's entry is listed and enabled or not, as the panel reads it on opening.
    void expectMenuEntries(std::span<const std::pair<QString, bool>> entries)
    {
        const std::optional<StatusMenuEntry> menu = panel.openMenu();
        ASSERT_TRUE(menu) << "the status item's menu did not answer";
        for (const auto &[label, enabled] : entries) {
            const std::optional<StatusMenuEntry> entry = menu->find(label);
            ASSERT_TRUE(entry) << "the menu has no " << label.toStdString();
            EXPECT_EQ(entry->enabled, enabled) << label.toStdString();
        }
    }

    // The main window brought to the front by the status menu's "open talmora", and one of its
    // sections chosen by its shortcut, as the user does. A section's row toggled over the
    // accessibility bus only changes its mark.
    void showSection(unsigned long digit, const QString &section)
    {
        ASSERT_TRUE(panel.click(u"open talmora"_s));
        ASSERT_TRUE(activeWindowTitled(u"talmora"_s)) << "the main window did not come forward";
        ASSERT_TRUE(sendKeys({XK_Control_L, digit}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const AccessibleHandle row = widgets().find(ATSPI_ROLE_CHECK_BOX, section, kWait);
                return row && AccessibleProgram::hasState(row.get(), ATSPI_STATE_CHECKED);
            },
            kWait))
            << "the main window does not show its " << section.toStdString() << " section";
    }

    void saveScreen(const QString &name) const
    {
        const QString folder = QCoreApplication::applicationDirPath() + u"/whole-program"_s;
        QDir().mkpath(folder);
        // The last changes are drawn before the screen is read.
        QTest::qWait(500);
        screenImage().save(folder + u'/' + name + u".png"_s);
    }

    // Empty settings and data: the status item reaches the panel, the main window opens on
    // the draft section, and the status menu's commands follow their own rules.
    void firstStart()
    {
        const auto started = program.start(grammarPath(), kTimeout);
        ASSERT_TRUE(started) << started.error().toStdString();
        ASSERT_TRUE(panel.waitForItem(kWait)) << "the status item did not reach the panel";
        EXPECT_EQ(panel.itemProperty(u"Status"_s).toString(), u"Active"_s);

        const AccessibleHandle draftSection = widgets().waitFor(ATSPI_ROLE_CHECK_BOX, u"draft"_s);
        ASSERT_TRUE(draftSection);
        EXPECT_TRUE(AccessibleProgram::hasState(draftSection.get(), ATSPI_STATE_CHECKED))
            << "the main window did not open on the draft section";
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_TEXT, u"draft"_s));
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_PUSH_BUTTON, u"start dictation"_s));
        EXPECT_TRUE(
            widgets().waitFor(ATSPI_ROLE_PUSH_BUTTON, u"sign in, opens account settings"_s));
        expectMenuEntries(kMenuAtFirstStart);
    }

    // From the status menu's "settings…": signing in, allowing sharing, a tone and a format that
    // rewrite, and a dictionary word with its spoken form.
    void settingsFromStatusMenu()
    {
        ASSERT_TRUE(panel.click(u"settings…"_s));
        ASSERT_TRUE(activeWindowTitled(u"settings"_s)) << "the settings window did not open";
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(turnOn(kConsent));
        ASSERT_NO_FATAL_FAILURE(chooseFormatAndTone());
        ASSERT_NO_FATAL_FAILURE(addDictionaryWord());
    }

    void signIn()
    {
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PAGE_TAB, u"account & privacy"_s));
        ASSERT_TRUE(widgets().enter(ATSPI_ROLE_TEXT, u"email"_s, kEmail));
        ASSERT_TRUE(widgets().enter(ATSPI_ROLE_PASSWORD_TEXT, u"password"_s, u"secret"_s));
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PUSH_BUTTON, u"sign in"_s));
        ASSERT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, u"your account"_s));
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kEmail));
        const QList<RecordedRequest> signIns = requestsTo(u"/api/auth/sign-in/email"_s);
        ASSERT_EQ(signIns.size(), 1);
        EXPECT_EQ(signIns.first().json().value(u"password"_s).toString(), u"secret"_s);
    }

    // A switch that is off for a new user. It answers the user's click or key, not an assistive
    // toggle: it takes the focus and the space bar.
    void turnOn(const QString &label)
    {
        const AccessibleHandle toggle = widgets().waitFor(ATSPI_ROLE_CHECK_BOX, label);
        ASSERT_TRUE(toggle);
        ASSERT_FALSE(AccessibleProgram::hasState(toggle.get(), ATSPI_STATE_CHECKED))
            << "a new user finds " << label.toStdString() << " on";
        ASSERT_TRUE(widgets().focus(ATSPI_ROLE_CHECK_BOX, label));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return AccessibleProgram::hasState(toggle.get(), ATSPI_STATE_FOCUSED); }, kWait));
        ASSERT_TRUE(sendKeys({XK_space}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const AccessibleHandle now = widgets().waitFor(ATSPI_ROLE_CHECK_BOX, label);
                return now && AccessibleProgram::hasState(now.get(), ATSPI_STATE_CHECKED);
            },
            kWait))
            << label.toStdString() << " did not turn on";
    }

    // Each format keeps its own tone, and e-mail's own is formal: the format comes first, then
    // a tone of the user's.
    void chooseFormatAndTone()
    {
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PAGE_TAB, u"formats & tones"_s));
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_RADIO_BUTTON, u"use format email"_s));
        ASSERT_TRUE(widgets().waitFor(ATSPI_ROLE_RADIO_BUTTON, u"email, format in use"_s));
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_RADIO_BUTTON, u"use tone casual"_s));
        ASSERT_TRUE(widgets().waitFor(ATSPI_ROLE_RADIO_BUTTON, u"casual, tone in use"_s));
    }

    void addDictionaryWord()
    {
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PAGE_TAB, u"words & snippets"_s));
        ASSERT_TRUE(widgets().enter(ATSPI_ROLE_TEXT, u"correct spelling"_s, kWord));
        ASSERT_TRUE(widgets().enter(ATSPI_ROLE_TEXT, u"sounds like, optional"_s, kSoundsLike));
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PUSH_BUTTON, u"add"_s));
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kWord)) << "the word is not listed";
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kSoundsLike));
    }

    // The held key over another application's GTK field, the word's spoken form in the
    // sentence: the service gets the word and the tone's and format's instructions, its reply
    // lands in the field and in the history.
    void dictateIntoField()
    {
        scriptRewrite(kDictationReply);
        auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Notes"_s);
        ASSERT_TRUE(target) << target.error().toStdString();
        field = std::move(*target);

        ASSERT_TRUE(sendKey(XK_Control_R, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.records(); }, kWait))
            << "the program did not start recording";
        const auto played = playWav(root.filePath(u"dictation.wav"_s), AudioSink::Microphone);
        ASSERT_TRUE(played) << played.error().toStdString();
        ASSERT_TRUE(sendKey(XK_Control_R, false));

        EXPECT_TRUE(field->waitForText(kDictationReply, kTimeout))
            << "the field holds: " << field->text().toStdString() << "\n"
            << program.log().toStdString();
        EXPECT_TRUE(field->hasFocus());
        const QList<RecordedRequest> rewrites = requestsTo(u"/v1/transform"_s);
        ASSERT_EQ(rewrites.size(), 1);
        const QJsonObject request = rewrites.first().json();
        const QString words = request.value(u"text"_s).toString();
        EXPECT_TRUE(words.contains(kWord)) << words.toStdString();
        EXPECT_FALSE(words.contains(kSoundsLike)) << words.toStdString();
        const QString instructions = request.value(u"instructions"_s).toString();
        EXPECT_TRUE(instructions.contains(u"Style: casual."_s)) << instructions.toStdString();
        EXPECT_TRUE(instructions.contains(u"Shape: email."_s)) << instructions.toStdString();

        ASSERT_NO_FATAL_FAILURE(showSection(XK_2, u"history"_s));
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kDictationReply))
            << "the history does not list the reply";
    }

    // The field's text selected, the transform shortcut, the first action by its digit, Return:
    // the rewrite replaces the selection while the field keeps the keyboard focus, and the
    // clipboard is as it was.
    void transformSelection()
    {
        ASSERT_TRUE(field) << "no field from the dictation";
        scriptRewrite(kRewrite);
        const qsizetype before = requestsTo(u"/v1/transform"_s).size();
        QGuiApplication::clipboard()->setText(kClipboard);
        ASSERT_NO_FATAL_FAILURE(openQuickPanelOnSelection());
        EXPECT_TRUE(field->hasFocus()) << "the panel took the keyboard focus";

        ASSERT_TRUE(sendKeys({XK_1}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return requestsTo(u"/v1/transform"_s).size() > before; }, kWait))
            << program.log().toStdString();
        const QString selection =
            requestsTo(u"/v1/transform"_s).last().json().value(u"text"_s).toString();
        EXPECT_TRUE(selection.contains(kDictationReply)) << selection.toStdString();
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kRewrite))
            << "the preview does not show the rewrite";
        EXPECT_TRUE(field->hasFocus());

        ASSERT_TRUE(sendKeys({XK_Return}));
        EXPECT_TRUE(field->waitForText(kRewrite, kTimeout))
            << "the field holds: " << field->text().toStdString();
        EXPECT_TRUE(field->hasFocus());
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return QGuiApplication::clipboard()->text() == kClipboard; }, 10'000))
            << QGuiApplication::clipboard()->text().toStdString();
    }

    // Whether the field's whole text is selected, as its toolkit tells the accessibility bus.
    bool fieldTextSelected() const
    {
        const AccessibleHandle text =
            AccessibleProgram(field->processId()).find(ATSPI_ROLE_TEXT, anyName(), 1000);
        const GObjectHandle<AtspiText> contents(text ? atspi_accessible_get_text_iface(text.get())
                                                     : nullptr);
        if (!contents || atspi_text_get_n_selections(contents.get(), nullptr) < 1)
            return false;
        const std::unique_ptr<AtspiRange, GFree> range(
            atspi_text_get_selection(contents.get(), 0, nullptr));
        return range && range->start_offset == 0 &&
               range->end_offset == atspi_text_get_character_count(contents.get(), nullptr);
    }

    // The program may still take its own window for the one in front for a moment after the
    // field came back to the front: the shortcut is pressed again until the panel shows.
    void openQuickPanelOnSelection()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(field->activate());
            ASSERT_TRUE(sendKeys({XK_Control_L, XK_a}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return fieldTextSelected(); }, kWait))
                << "the field's text was not selected";
            ASSERT_TRUE(sendKeys({XK_Control_L, XK_Alt_L, XK_t}));
            if (widgets().find(ATSPI_ROLE_PUSH_BUTTON, u"more options, press 0"_s, 10'000))
                return;
        }
        saveScreen(u"quick-panel-missing"_s);
        FAIL() << "the quick panel did not show\n" << program.log().toStdString();
    }

    // From the status menu's "reply to a screenshot…": on the page over the main window the user
    // allows sending the image, chooses another application's chat window from the listed ones,
    // captures it in front and generates. The service receives the captured chat as a JPEG, and
    // its reply lands in the history and in the draft.
    void replyToScreenshot()
    {
        scriptRewrite(kScreenshotReply);
        const qsizetype before = requestsTo(u"/v1/transform"_s).size();
        ChatApplication chat;
        ASSERT_TRUE(chat.start(kWait)) << "the chat window did not show";
        ASSERT_TRUE(panel.click(u"reply to a screenshot…"_s));
        ASSERT_TRUE(activeWindowTitled(kScreenshotPage)) << "the screenshot page did not open";
        ASSERT_NO_FATAL_FAILURE(turnOn(kImageConsent));
        ASSERT_NO_FATAL_FAILURE(chooseChatWindow());
        ASSERT_TRUE(chat.bringToFront(kWait)) << "the chat window did not come forward";
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PUSH_BUTTON, u"capture selected window"_s));
        ASSERT_TRUE(widgets().waitFor(ATSPI_ROLE_FILLER, u"selected screenshot preview"_s));
        ASSERT_TRUE(activeWindowTitled(kScreenshotPage));
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PUSH_BUTTON, u"generate reply"_s));

        ASSERT_TRUE(
            QTest::qWaitFor([&] { return requestsTo(u"/v1/transform"_s).size() > before; }, kWait))
            << program.log().toStdString();
        const QList<RecordedRequest> replies = requestsTo(u"/v1/transform"_s).mid(before);
        ASSERT_EQ(replies.size(), 1);
        const QString image = replies.first().json().value(u"image"_s).toString();
        const QImage received = ChatApplication::fromJpegDataUrl(image);
        ASSERT_FALSE(received.isNull()) << image.left(40).toStdString();
        EXPECT_TRUE(ChatApplication::isWindowPicture(received))
            << "the service did not receive the chat window's picture";

        ASSERT_NO_FATAL_FAILURE(showSection(XK_2, u"history"_s));
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kScreenshotReply))
            << "the history does not list the reply";
        ASSERT_NO_FATAL_FAILURE(showSection(XK_1, u"draft"_s));
        const AccessibleHandle draft = widgets().waitFor(ATSPI_ROLE_TEXT, u"draft"_s);
        ASSERT_TRUE(draft);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return AccessibleProgram::textOf(draft.get()) == kScreenshotReply; }, kWait))
            << "the draft holds: " << AccessibleProgram::textOf(draft.get()).toStdString();
    }

    // A combo box reads as its current row and takes no assistive focus: its list opens to a
    // click of the pointer, and the chat's row is clicked among the listed windows.
    void chooseChatWindow()
    {
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PUSH_BUTTON, u"choose a window…"_s));
        const std::optional<QPoint> picker =
            widgets().middleOf(ATSPI_ROLE_COMBO_BOX, u"choose a window"_s);
        ASSERT_TRUE(picker && sendClick(*picker));
        const std::optional<QPoint> row =
            widgets().middleOf(ATSPI_ROLE_LIST_ITEM, ChatApplication::listedName());
        ASSERT_TRUE(row && sendClick(*row));
        ASSERT_TRUE(widgets().waitFor(ATSPI_ROLE_COMBO_BOX, ChatApplication::listedName()))
            << "the chat window was not chosen";
    }

    // From the meetings section: the sentence plays into the microphone, the stop writes the
    // notes through the service, and the saved note opens with the sentence in its transcript.
    void recordMeeting()
    {
        scriptRewrite(kNotesReply);
        const qsizetype before = requestsTo(u"/v1/transform"_s).size();
        ASSERT_NO_FATAL_FAILURE(showSection(XK_3, u"meetings"_s));
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PUSH_BUTTON, u"start meeting notes"_s));
        ASSERT_TRUE(widgets().waitFor(ATSPI_ROLE_PUSH_BUTTON, u"stop and write notes"_s, kWait))
            << "the meeting did not start";
        ASSERT_TRUE(QTest::qWaitFor([&] { return program.records(); }, kWait))
            << "the meeting does not record";
        const auto played = playWav(root.filePath(u"meeting.wav"_s), AudioSink::Microphone);
        ASSERT_TRUE(played) << played.error().toStdString();
        ASSERT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kMeetingSentence, kWait))
            << "the meeting stage never showed the sentence";
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PUSH_BUTTON, u"stop and write notes"_s));

        const AccessibleHandle saved =
            widgets().find(ATSPI_ROLE_PUSH_BUTTON, startingWith(kNotesTitle), 60'000);
        ASSERT_TRUE(saved) << "the saved meeting is not listed\n" << program.log().toStdString();
        const QList<RecordedRequest> notes = requestsTo(u"/v1/transform"_s).mid(before);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes.first().json().value(u"text"_s).toString().contains(kMeetingSentence));

        ASSERT_TRUE(AccessibleProgram::press(saved.get()));
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PUSH_BUTTON, u"show transcript"_s))
            << "the saved note did not open in the reader";
        const AccessibleHandle reader =
            widgets().find(ATSPI_ROLE_DIALOG, startingWith(kNotesTitle), kWait);
        ASSERT_TRUE(reader) << "no reader of the note";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                atspi_accessible_clear_cache(reader.get());
                return AccessibleProgram::findShowing(
                           reader.get(), ATSPI_ROLE_LABEL,
                           [](const QString &name) { return name == kMeetingSentence; }) != nullptr;
            },
            kWait))
            << "the reader's transcript does not hold the sentence";
    }

    // "quit talmora" ends the program normally; started again, it finds the account, the
    // history with the dictation and the screenshot reply, the meeting note and the dictionary
    // word.
    void quitAndStartAgain()
    {
        ASSERT_TRUE(panel.click(u"quit talmora"_s));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return program.process().state() == QProcess::NotRunning; }, kWait))
            << "the program did not end";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << program.log().toStdString();

        const auto started = program.start(grammarPath(), kTimeout);
        ASSERT_TRUE(started) << started.error().toStdString();
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_PUSH_BUTTON, kAccountBlock))
            << "the account is not back";
        ASSERT_NO_FATAL_FAILURE(showSection(XK_2, u"history"_s));
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kDictationReply))
            << "the history is not back";
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kScreenshotReply))
            << "the screenshot reply is not back in the history";
        ASSERT_NO_FATAL_FAILURE(showSection(XK_3, u"meetings"_s));
        EXPECT_TRUE(widgets().find(ATSPI_ROLE_PUSH_BUTTON, startingWith(kNotesTitle), kWait))
            << "the meeting note is not back";
        ASSERT_TRUE(panel.click(u"settings…"_s));
        ASSERT_TRUE(widgets().press(ATSPI_ROLE_PAGE_TAB, u"words & snippets"_s));
        EXPECT_TRUE(widgets().waitFor(ATSPI_ROLE_LABEL, kWord)) << "the word is not back";
    }

    QTemporaryDir root;
    LocalHttpService service;
    StatusNotifierHost panel;
    DictationProgram program{root.path()};
    std::unique_ptr<TargetWindow> field;
};

TEST_F(WholeProgramTest, ANewUserGoesFromTheFirstStartToTheSecond)
{
    runInOrder({
        {"first start with empty settings and data", [this] { firstStart(); }, {}},
        {"settings from the status menu", [this] { settingsFromStatusMenu(); }, u"settings"_s},
        {"dictation into another application's field", [this] { dictateIntoField(); },
         u"dictation"_s},
        {"quick transform of the field's text", [this] { transformSelection(); },
         u"quick-transform"_s},
        {"a screenshot reply from the status menu", [this] { replyToScreenshot(); },
         u"screenshot"_s},
        {"a meeting from the meetings section", [this] { recordMeeting(); }, u"meeting"_s},
        {"quit from the status menu, then a second start", [this] { quitAndStartAgain(); }, {}},
    });
}

} // namespace
} // namespace talmora::test
