#include "Draft/DraftView.h"
#include "Defaults.h"
#include "Draft/DraftEditor.h"
#include "Model/MacModelSupport.h"

#include "DraftTestEnvironment.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class DraftViewTest : public test::DraftTestEnvironment
{
protected:
    DraftView &view()
    {
        if (!m_view) {
            m_view = std::make_unique<DraftView>(*model, draftEnvironment());
            m_view->resize(760, 640);
            m_view->show();
        }
        return *m_view;
    }
    QPlainTextEdit *editor() { return find<QPlainTextEdit>(view(), "mac.draft"); }
    QString count() { return find<QLabel>(view(), "mac.draft.count")->text(); }

    std::unique_ptr<DraftView> m_view;
};

// Typing replaced the editor's text with the model's same text, which put the caret at the
// start and emptied the undo history after every keystroke.
TEST_F(DraftViewTest, TheUsersOwnTypingKeepsItsCaretAndUndo)
{
    QPlainTextEdit *edit = editor();
    edit->setFocus();
    QTest::keyClicks(edit, u"hello there"_s);
    EXPECT_EQ(model->draft(), u"hello there"_s);
    QTextCursor caret = edit->textCursor();
    caret.setPosition(5);
    edit->setTextCursor(caret);

    // The model publishes the same text again, as the draft rules do.
    model->setDraft(u"hello there"_s);
    EXPECT_EQ(edit->textCursor().position(), 5);
    EXPECT_TRUE(edit->document()->isUndoAvailable());

    // Another text does go in.
    model->setDraft(u"new words"_s);
    EXPECT_EQ(edit->toPlainText(), u"new words"_s);
}

TEST_F(DraftViewTest, TheHintCardShowsUntilGotItAndThenThePlaceholder)
{
    ASSERT_TRUE(shown(find<QWidget>(view(), "mac.draft.hint")));
    EXPECT_EQ(view().editor()->minimumSizeHint().height(), 216);
    bool placeholder = false;
    for (const QLabel *label : view().findChildren<QLabel *>())
        placeholder |=
            shown(label) && label->text() == u"say it, type it, or paste it. then shape it."_s;
    EXPECT_FALSE(placeholder);

    find(view(), "mac.draft.gotIt")->click();
    settle();
    EXPECT_TRUE(model->hintDismissed());
    EXPECT_EQ(localDefaults()->boolean(QString(MacModel::hintDismissedKey)), true);
    EXPECT_EQ(find<QWidget>(view(), "mac.draft.hint"), nullptr);
    EXPECT_EQ(view().editor()->minimumSizeHint().height(), 110);
    for (const QLabel *label : view().findChildren<QLabel *>())
        placeholder |=
            shown(label) && label->text() == u"say it, type it, or paste it. then shape it."_s;
    EXPECT_TRUE(placeholder);
}

struct CountCase
{
    const char *name;
    QString draft;
    QString count;
    bool clearable;
};

class DraftCountTest : public DraftViewTest, public testing::WithParamInterface<CountCase>
{
};

TEST_P(DraftCountTest, TheFooterCountsCharactersAndStopsAtTheLimit)
{
    model->setDraft(GetParam().draft);
    EXPECT_EQ(count(), GetParam().count);
    EXPECT_EQ(find(view(), "mac.draft.clear")->isEnabled(), GetParam().clearable);
}

const CountCase kCounts[] = {
    {"empty", QString(), u"0 characters"_s, false},
    {"anEmojiIsOneCharacter", u"👍"_s, u"1 characters"_s, true},
    {"aFamilyEmojiIsOneCharacter", u"👩‍👩‍👧"_s, u"1 characters"_s, true},
    {"grouped", QString(1234, u'a'), QLocale().toString(1234) + u" characters"_s, true},
    {"atTheLimit", QString(maxDraftLength, u'a'),
     QLocale().toString(maxDraftLength) + u" characters"_s, true},
    {"overTheLimit", QString(maxDraftLength + 1, u'a'), u"too long to save · copy before closing"_s,
     false},
};

INSTANTIATE_TEST_SUITE_P(Drafts, DraftCountTest, testing::ValuesIn(kCounts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DraftViewTest, WhileListeningTheLiveTranscriptCoversTheEditor)
{
    model->setHintDismissed(true);
    model->setDraft(u"earlier"_s);
    step(Step::listening);
    const auto *live = find<QLabel>(view(), "mac.draft.liveText");
    ASSERT_TRUE(shown(find<QScrollArea>(view(), "mac.draft.live")));
    EXPECT_EQ(live->text(), u"listening…"_s);
    EXPECT_FALSE(editor()->isEnabled());
    const QColor secondary = live->palette().color(QPalette::WindowText);

    model->handlePartial(u"first words"_s);
    EXPECT_EQ(live->text(), u"first words"_s);
    EXPECT_NE(live->palette().color(QPalette::WindowText), secondary);

    step(Step::atRest);
    EXPECT_FALSE(shown(find<QScrollArea>(view(), "mac.draft.live")));
    EXPECT_TRUE(editor()->isEnabled());
}

TEST_F(DraftViewTest, TheRecoveryBannerHidesWhileRecordingAndRecovers)
{
    model->setHintDismissed(true);
    model->handlePartial(u"cut off words"_s);
    QWidget *banner = find<QWidget>(view(), "mac.draft.recovery");
    EXPECT_TRUE(shown(banner));
    step(Step::listening);
    EXPECT_FALSE(shown(banner));
    step(Step::atRest);
    ASSERT_TRUE(shown(banner));

    find(view(), "mac.draft.recover")->click();
    settle();
    EXPECT_EQ(model->draft(), u"cut off words"_s);
    EXPECT_FALSE(shown(banner));
}

TEST_F(DraftViewTest, TheOriginalRowRestoresTheTextBeforeARewrite)
{
    model->setHintDismissed(true);
    transcribed(u"Dear team, the launch moves."_s, u"the launch moves"_s);
    QWidget *original = find<QWidget>(view(), "mac.draft.original");
    ASSERT_TRUE(shown(original));
    EXPECT_EQ(find<QLabel>(view(), "mac.draft.originalText")->text(), u"the launch moves"_s);

    find(view(), "mac.restore")->click();
    settle();
    EXPECT_EQ(model->draft(), u"the launch moves"_s);
    EXPECT_FALSE(shown(original));

    // A hand edit also ends it.
    transcribed(u"Second."_s, u"second"_s);
    ASSERT_TRUE(shown(original));
    QTest::keyClicks(editor(), u"!"_s);
    settle();
    EXPECT_FALSE(shown(original));
}

TEST_F(DraftViewTest, ThePrivacyLineShowsOnlyWhenSomethingLeavesThisComputer)
{
    model->setHintDismissed(true);
    const auto *privacy = find<QLabel>(view(), "mac.draft.privacy");
    EXPECT_FALSE(shown(privacy));
    model->setCloudSpeech(true);
    settle();
    ASSERT_TRUE(shown(privacy));
    EXPECT_EQ(privacy->text(), u"online listening sends your audio to OpenAI. so does the text: "
                               "it is cleaned up here."_s);
    model->setCloudSpeech(false);
    model->setProcessingMode(DictationProcessingMode::ai);
    settle();
    EXPECT_EQ(privacy->text(), u"your audio stays on this computer. AI rewrite sends text and "
                               "limited nearby field context to OpenAI and adds network wait."_s);
    // While the hint card is due it carries the line itself.
    model->setHintDismissed(false);
    settle();
    EXPECT_FALSE(shown(privacy));
}

TEST_F(DraftViewTest, TheAccessibilityNoticeGoesOnceTrustedWhenTheAppIsActiveAgain)
{
    QWidget *notice = find<QWidget>(view(), "mac.draft.accessibilityNotice");
    ASSERT_TRUE(shown(notice));
    find(view(), "mac.draft.enableAccessibility")->click();
    EXPECT_EQ(accessibility.exposureRequests().size(), 1);

    accessibility.setTrusted(true);
    EXPECT_TRUE(shown(notice));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(shown(notice));
}

TEST_F(DraftViewTest, TheAppRouteLineShowsAnAppsOwnChoicesWhileIdle)
{
    model->setHintDismissed(true);
    QWidget *line = find<QWidget>(view(), "mac.route.destinationPreview");
    EXPECT_FALSE(shown(line));
    saveChoicesForNotes();
    ASSERT_TRUE(shown(line));
    EXPECT_EQ(find<QLabel>(view(), "mac.route.destinationPreview")->text(),
              u"for Notes: "_s + model->formatSummary() +
                  u" · local cleanup · no AI rewrite wait"_s);
    step(Step::listening);
    EXPECT_FALSE(shown(line));
    step(Step::atRest);
    find(view(), "mac.draft.useDefaults")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(line));

    // An app without an id has no choices to drop.
    frontmost = MacApplication{std::nullopt, u"Scratch"_s, 43};
    model->setMessage(std::nullopt);
    model->clearWritingChoicesForApp();
    EXPECT_FALSE(model->message());
}

TEST_F(DraftViewTest, WritingOptionsOpenThePanelAndCloseWithDone)
{
    model->setHintDismissed(true);
    QAbstractButton *options = find(view(), "mac.writingOptions");
    EXPECT_EQ(options->text(), u"natural"_s);
    EXPECT_TRUE(options->accessibleName().startsWith(u"writing options, "_s));
    options->click();
    EXPECT_TRUE(view().showMore());
    EXPECT_TRUE(shown(find<QWidget>(view(), "mac.writingOptionsPanel")));
    EXPECT_EQ(options->text(), u"done"_s);
    EXPECT_EQ(options->accessibleName(), u"hide writing options"_s);
    step(Step::listening);
    EXPECT_FALSE(options->isEnabled());
}

// Draws the section light and dark, idle, listening and with a result, the last also at its
// minimum size: no text is too faint to read.
TEST_F(DraftViewTest, TheSectionIsDrawn)
{
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        QPalette palette = original;
        palette.setColor(QPalette::Window,
                         dark ? QColor(0x16, 0x16, 0x15) : QColor(0xF7, 0xF6, 0xF2));
        palette.setColor(QPalette::WindowText,
                         dark ? QColor(0xF4, 0xF3, 0xEE) : QColor(0x05, 0x05, 0x05));
        QApplication::setPalette(palette);
        const QString suffix = dark ? u"-dark"_s : u"-light"_s;
        m_view.reset();
        model->setHintDismissed(false);
        model->setDraft(QString());
        renderToPng(view(), u"idle"_s + suffix);

        step(Step::listening);
        model->handlePartial(u"let's move the launch to thursday"_s);
        QTest::qWait(50);
        renderToPng(view(), u"listening"_s + suffix);
        step(Step::atRest);

        model->setCloudSpeech(true);
        transcribed(u"Let's move the launch to Thursday, and send the notes by noon."_s,
                    u"lets move the launch to thursday and send the notes by noon"_s);
        renderToPng(view(), u"result"_s + suffix);
        const QSize size = view().size();
        view().resize(view().minimumSizeHint().expandedTo(view().minimumSize()));
        renderToPng(view(), u"result-minimum"_s + suffix);
        view().resize(size);
        model->setCloudSpeech(false);
    }
    QApplication::setPalette(original);
}

} // namespace
