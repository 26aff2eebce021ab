#include "Draft/DraftView.h"
#include "Brand/Brand.h"
#include "ChoiceViews/FormatPreferencesView.h"
#include "Defaults.h"
#include "Draft/DraftEditor.h"
#include "Model/AppModelKeys.h"
#include "Model/AppModelSupport.h"

#include "DraftTestEnvironment.h"
#include "support/ShownText.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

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
    EXPECT_EQ(localDefaults()->boolean(QString(hintDismissedKey)), true);
    EXPECT_FALSE(shown(find<QWidget>(view(), "mac.draft.hint")));
    EXPECT_EQ(view().editor()->minimumSizeHint().height(), 110);
    for (const QLabel *label : view().findChildren<QLabel *>())
        placeholder |=
            shown(label) && label->text() == u"say it, type it, or paste it. then shape it."_s;
    EXPECT_TRUE(placeholder);
}

// "got it" was to start 12 px left of the words so that its title lines up with them, but a
// layout takes no negative margin: it stood at the words' edge.
TEST_F(DraftViewTest, GotItStartsLeftOfTheHintsWords)
{
    auto *card = find<QWidget>(view(), "mac.draft.hint");
    ASSERT_TRUE(shown(card));
    QWidget *box = card->parentWidget();
    QWidget *gotIt = find<QWidget>(view(), "mac.draft.gotIt");
    const QLabel *title = nullptr;
    for (const QLabel *label : card->findChildren<QLabel *>())
        if (label->text() == u"how this works"_s)
            title = label;
    ASSERT_NE(title, nullptr);
    const int wordsAt = title->mapTo(box, QPoint(0, 0)).x();
    EXPECT_EQ(wordsAt, 15) << "the words stay where the editor's text starts";
    EXPECT_EQ(gotIt->mapTo(box, QPoint(0, 0)).x(), wordsAt - 12);
}

// The card lay over the whole empty editor and kept every click on its empty area and title:
// a new user could not click into the draft before "got it".
TEST_F(DraftViewTest, AClickOnTheHintCardPutsTheCaretInTheEditor)
{
    auto *card = find<QWidget>(view(), "mac.draft.hint");
    ASSERT_TRUE(shown(card));
    QWidget *gotIt = find<QWidget>(view(), "mac.draft.gotIt");
    const QLabel *title = nullptr;
    for (const QLabel *label : card->findChildren<QLabel *>())
        if (label->text() == u"how this works"_s)
            title = label;
    ASSERT_NE(title, nullptr);
    const QPoint onTitle = title->mapTo(card, title->rect().center());
    const QPoint empty(card->width() - 20, card->height() - 20);
    ASSERT_EQ(card->childAt(empty), nullptr) << "the point must be the card's empty area";
    for (const QPoint point : {onTitle, empty}) {
        gotIt->setFocus();
        QWidget *under = card->childAt(point) ? card->childAt(point) : card;
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(card, point));
        EXPECT_EQ(view().focusWidget(), editor()) << point.x() << "," << point.y();
    }
    EXPECT_FALSE(model->hintDismissed());
}

// The section's parts were deleted and built again as the state changed ("got it" with every
// change of the route, the shortcut hint with every capture, "insert" whenever it could run):
// the focus fell out of the section and an assistive technology lost its place.
TEST_F(DraftViewTest, ItsControlsStayTheSameObjectsAndKeepTheFocusThroughChanges)
{
    QHash<QString, QPointer<QWidget>> named;
    for (QWidget *widget : view().findChildren<QWidget *>())
        if (widget->objectName().startsWith(u"mac."_s))
            named.insert(widget->objectName(), widget);
    QPointer<QWidget> gotIt = find<QWidget>(view(), "mac.draft.gotIt");
    ASSERT_TRUE(shown(gotIt));
    gotIt->setFocus();

    // The route changes the hint's words under the focused "got it".
    model->setProcessingMode(DictationProcessingMode::ai);
    model->setCloudSpeech(true);
    settle();
    ASSERT_TRUE(gotIt);
    EXPECT_EQ(view().focusWidget(), gotIt.data());

    // The editor keeps its focus and caret while the route changes.
    model->setDraft(u"first words"_s);
    settle();
    editor()->setFocus();
    QTextCursor caret = editor()->textCursor();
    caret.setPosition(5);
    editor()->setTextCursor(caret);
    model->setProcessingMode(DictationProcessingMode::local);
    model->setCloudSpeech(false);
    settle();
    EXPECT_EQ(view().focusWidget(), editor());
    EXPECT_EQ(editor()->textCursor().position(), 5);

    // A dictation, a result that can be inserted, and a busy insertion.
    step(Step::listening);
    model->handlePartial(u"more words"_s);
    step(Step::processing);
    step(Step::atRest);
    field = std::make_shared<test::FakeDestination>();
    model->captureTarget();
    transcribed(u"Final words."_s, u"final words"_s);
    step(Step::inserting);
    step(Step::atRest);

    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        EXPECT_TRUE(it.value()) << it.key().toStdString() << " was deleted";
        EXPECT_EQ(view().findChild<QWidget *>(it.key()), it.value().data())
            << it.key().toStdString() << " was built again";
    }
}

// While a dictation listens or an operation runs, the editor takes no input, and the focus fell
// to the next control and stayed there: the user typing in the draft had to click back into it.
TEST_F(DraftViewTest, TheEditorGetsItsFocusAndCaretBackAfterADictationOrAnOperation)
{
    model->setHintDismissed(true);
    model->setDraft(u"some words here"_s);
    settle();
    for (const Step phase : {Step::listening, Step::processing, Step::inserting}) {
        SCOPED_TRACE(int(phase));
        editor()->setFocus();
        QTextCursor caret = editor()->textCursor();
        caret.setPosition(4);
        editor()->setTextCursor(caret);
        step(phase);
        ASSERT_FALSE(editor()->isEnabled());
        step(Step::atRest);
        EXPECT_EQ(view().focusWidget(), editor());
        EXPECT_EQ(editor()->textCursor().position(), 4);
    }

    // Put elsewhere by the user meanwhile, the focus stays there.
    editor()->setFocus();
    step(Step::processing);
    QWidget *copy = find(view(), "mac.copy");
    copy->setFocus();
    ASSERT_EQ(view().focusWidget(), copy);
    step(Step::atRest);
    EXPECT_EQ(view().focusWidget(), copy);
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

// The draft section shows listening and finishing only for an operation that captures speech;
// a rewrite or an insertion of the draft (processing from the start) shows as busy: the editor
// and the start are disabled, the toolbar has its cancel, and no live transcript covers the
// draft.
struct BusyCase
{
    const char *name;
    QList<Operations::Phase> phases;
    bool listens;
};

class DraftBusyTest : public DraftViewTest, public testing::WithParamInterface<BusyCase>
{
};

const BusyCase kBusyCases[] = {
    {"DictationFinishing",
     {Operations::Phase::preparing, Operations::Phase::listening, Operations::Phase::processing},
     true},
    {"DictationInserting",
     {Operations::Phase::listening, Operations::Phase::processing, Operations::Phase::inserting},
     true},
    {"RewriteProcessing", {Operations::Phase::processing}, false},
    {"DraftInserting", {Operations::Phase::inserting}, false},
    {"InsertedAgainAfterADictation",
     {Operations::Phase::listening, Operations::Phase::processing, Operations::Phase::atRest,
      Operations::Phase::inserting},
     false},
};

TEST_P(DraftBusyTest, TheSectionShowsCaptureOnlyForAnOperationThatListens)
{
    model->setHintDismissed(true);
    model->setDraft(u"words to insert"_s);
    for (const Operations::Phase phase : GetParam().phases)
        step(phase);
    const bool listens = GetParam().listens;
    auto *button = find(view(), "mac.dictation");
    EXPECT_EQ(button->text(), listens ? u"finishing…"_s : u"start dictation"_s);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(shown(find<QScrollArea>(view(), "mac.draft.live")), listens);
    EXPECT_FALSE(editor()->isEnabled());
    EXPECT_FALSE(find(view(), "mac.writingOptions")->isEnabled());
    bool cancel = false;
    for (const QAbstractButton *candidate : view().findChildren<QAbstractButton *>())
        cancel |= shown(candidate) && candidate->text() == u"cancel"_s;
    EXPECT_TRUE(cancel);
    // What the pill and the status icon follow is the model's own capture state.
    EXPECT_EQ(model->captureState(), AppModel::CaptureState::finishing);

    step(Operations::Phase::atRest);
    EXPECT_EQ(button->text(), u"start dictation"_s);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(editor()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Operations, DraftBusyTest, testing::ValuesIn(kBusyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The live transcript lost its padding (the scroll area reset the label's margins) and squared
// off the box's rounded corners with its fill.
TEST_F(DraftViewTest, TheLiveTranscriptKeepsItsPaddingAndTheRoundedBox)
{
    model->setHintDismissed(true);
    step(Step::listening);
    model->handlePartial(u"WWWW WWWW"_s);
    QWidget &box = *view().editor();
    QCoreApplication::processEvents();
    const QColor backdrop(0xC0, 0xFF, 0xC0);
    QImage image(box.size(), QImage::Format_ARGB32);
    image.fill(backdrop);
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // The box's corner shows what lies behind it.
    EXPECT_EQ(image.pixelColor(2, 2), backdrop);
    EXPECT_EQ(image.pixelColor(box.width() - 3, box.height() - 3), backdrop);
    // The first ink of the words lies 15 points inside the box's 1-point border, and so does
    // the top of the words.
    const QColor surface = image.pixelColor(box.width() / 2, box.height() - 40);
    int left = box.width();
    int top = box.height();
    for (int y = 0; y < box.height() / 2; ++y)
        for (int x = 0; x < box.width() / 2; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel != surface && pixel != backdrop && qGray(pixel.rgb()) < 128) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    EXPECT_GE(left, 16);
    EXPECT_LE(left, 20);
    EXPECT_GE(top, 16);
    step(Step::atRest);
}

// Counts the tooltips set on the widgets it watches: each part of the section sets its
// tooltips whenever it refreshes.
class TooltipSets : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::ToolTipChange;
        return false;
    }
};

// Every partial transcript also changes the words kept for recovery, and that refreshed every
// part of the section: a partial transcript now changes only the live words.
TEST_F(DraftViewTest, APartialTranscriptRefreshesOnlyTheLiveWords)
{
    model->setHintDismissed(true);
    step(Step::listening);
    TooltipSets sets;
    for (QWidget *widget : view().findChildren<QWidget *>())
        widget->installEventFilter(&sets);
    const auto *live = find<QLabel>(view(), "mac.draft.liveText");
    for (const QString &words : {u"first"_s, u"first words"_s, u"first words here"_s}) {
        model->handlePartial(words);
        settle();
        EXPECT_EQ(live->text(), words);
    }
    EXPECT_EQ(sets.count, 0);
    step(Step::atRest);
    EXPECT_TRUE(shown(find<QWidget>(view(), "mac.draft.recovery")));
}

// The desktop's style drew the live transcript's scroll bar in the desktop's light colours on the
// dark palette. Read from the drawn bar: each of its pixels is light in light and dark in dark,
// also after the appearance changes under the open section.
TEST_F(DraftViewTest, TheLiveTranscriptsScrollBarFollowsThePalette)
{
    const QPalette original = QApplication::palette();
    const auto appear = [&original](bool dark) {
        QPalette palette = original;
        palette.setColor(QPalette::Window,
                         dark ? QColor(0x16, 0x16, 0x15) : QColor(0xF7, 0xF6, 0xF2));
        palette.setColor(QPalette::WindowText,
                         dark ? QColor(0xF4, 0xF3, 0xEE) : QColor(0x05, 0x05, 0x05));
        QApplication::setPalette(palette);
    };
    const auto expectBarIn = [this](bool dark) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QCoreApplication::processEvents();
        QWidget &box = *view().editor();
        const QScrollBar *bar = find<QScrollArea>(view(), "mac.draft.live")->verticalScrollBar();
        ASSERT_TRUE(shown(bar));
        QImage image(box.size(), QImage::Format_ARGB32);
        image.fill(Brand::palette().surface);
        box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect drawn(bar->mapTo(&box, QPoint()), bar->size());
        int wrong = 0;
        for (int y = drawn.top() + 20; y < drawn.bottom() - 20; ++y)
            for (int x = drawn.left(); x <= drawn.right(); ++x)
                wrong += (image.pixelColor(x, y).lightness() < 128) != dark;
        EXPECT_EQ(wrong, 0) << "of " << drawn.width() * (drawn.height() - 40) << " pixels";
    };
    model->setHintDismissed(true);
    for (const bool dark : {true, false}) {
        appear(dark);
        m_view.reset();
        step(Step::listening);
        model->handlePartial(QString(u"many words that run on "_s).repeated(80));
        expectBarIn(dark);
        appear(!dark);
        expectBarIn(!dark);
        step(Step::atRest);
    }
    QApplication::setPalette(original);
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

    // A rewrite that returned the same text: restoring changes no text and still lets the
    // original go.
    transcribed(u"same words"_s, u"same words"_s);
    ASSERT_TRUE(shown(original));
    find(view(), "mac.restore")->click();
    settle();
    EXPECT_EQ(model->draft(), u"same words"_s);
    EXPECT_FALSE(model->undoDraft().has_value());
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

// "enable…" did nothing visible when the desktop could not turn accessibility on: it asks
// again each time, and once the desktop has not answered, the notice says what to do.
TEST_F(DraftViewTest, EnableAsksAgainAndSaysWhatToDoWhenNothingChanges)
{
    const auto *help = find<QLabel>(view(), "mac.draft.accessibilityHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(shown(help));
    QAbstractButton *enable = find(view(), "mac.draft.enableAccessibility");
    enable->click();
    EXPECT_FALSE(shown(help)) << "the desktop has its time to answer first";
    QTest::qWait(DraftView::accessibilityAnswerMs + 200);
    ASSERT_TRUE(shown(help));
    EXPECT_EQ(help->text(), QString(DraftView::accessibilityHelpText));
    enable->click();
    EXPECT_EQ(accessibility.exposureRequests().size(), 2);

    // Trusted once the desktop answers: notice and help go.
    accessibility.setTrusted(true);
    QTest::qWait(DraftView::accessibilityAnswerMs + 200);
    EXPECT_FALSE(shown(find<QWidget>(view(), "mac.draft.accessibilityNotice")));
    EXPECT_FALSE(shown(help));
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
    frontmost = RunningApplication{43, QString(), u"Scratch"_s};
    model->setMessage(std::nullopt);
    model->clearWritingChoicesForApp();
    EXPECT_FALSE(model->message());
}

TEST_F(DraftViewTest, WritingOptionsOpenThePanelAndCloseWithDone)
{
    model->setHintDismissed(true);
    QAbstractButton *options = find(view(), "mac.writingOptions");
    // The panel's choices are made only once it opens.
    EXPECT_FALSE(view().findChild<FormatPreferencesView *>());
    EXPECT_EQ(options->text(), u"natural"_s);
    EXPECT_TRUE(options->accessibleName().startsWith(u"writing options, "_s));
    options->click();
    EXPECT_TRUE(view().showMore());
    EXPECT_TRUE(shown(find<QWidget>(view(), "mac.writingOptionsPanel")));
    EXPECT_TRUE(shown(view().findChild<FormatPreferencesView *>()));
    EXPECT_EQ(options->text(), u"done"_s);
    EXPECT_EQ(options->accessibleName(), u"hide writing options"_s);
    step(Step::listening);
    EXPECT_FALSE(options->isEnabled());
}

// The columns a symbol button's painting covers, from the first to the last.
int symbolButtonInkWidth(const QString &title)
{
    BrandButton button(QString(), BrandButton::Kind::quiet);
    button.setSymbol(u"slider.horizontal.3"_s);
    button.setText(title);
    button.resize(button.sizeHint() + QSize(40, 0));
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last - first + 1;
}

class DraftViewStyleName : public DraftViewTest,
                           public testing::WithParamInterface<test::HostileText>
{
};

// The writing-options button is titled with the tone's name, and its tooltip names the format:
// both show as they are, an "&" takes no Alt key, and the button paints the name's characters
// (its painted width is the name's, "&" drawn once).
TEST_P(DraftViewStyleName, TheWritingOptionsButtonShowsItAsItIs)
{
    const QString name = GetParam().text;
    WritingMode tone = WritingMode::makeCustom();
    tone.name = name;
    tone.customInstructions = u"anything"_s;
    model->store()->saveModes(model->store()->modes() + QList{tone});
    OutputShape format = OutputShape::makeCustom();
    format.name = name;
    format.customInstructions = u"anything"_s;
    model->store()->saveShapes(model->store()->shapes() + QList{format});
    model->setShapeID(format.id);
    model->setStyleID(tone.id);

    QAbstractButton *options = find(view(), "mac.writingOptions");
    EXPECT_EQ(test::shownTitle(options->text()), name);
    EXPECT_TRUE(QKeySequence::mnemonic(options->text()).isEmpty());
    EXPECT_EQ(test::shownText(options->toolTip()), u"tone, capitals and punctuation for "_s + name +
                                                       u". each format remembers its own."_s);

    const QFontMetrics metrics(options->font());
    const int painted = symbolButtonInkWidth(options->text()) - symbolButtonInkWidth(u"x"_s);
    EXPECT_NEAR(painted, metrics.horizontalAdvance(name) - metrics.horizontalAdvance(u'x'), 3);
}

INSTANTIATE_TEST_SUITE_P(Hostile, DraftViewStyleName, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

// The pickers' arrows were drawn over the end of their titles, and the format chip's font was
// not the other pickers'. Read from the drawn buttons: the title's pixels stay left of the
// arrow.
TEST_F(DraftViewTest, ThePickersDrawTheirArrowBesideTheTitleInOneFont)
{
    model->setHintDismissed(true);
    auto *format = find<QToolButton>(view(), "mac.format");
    auto *language = find<QToolButton>(view(), "mac.targetLanguage");
    auto *bringIn = find<QToolButton>(view(), "mac.bringIn");
    ASSERT_TRUE(format && language && bringIn);
    EXPECT_EQ(format->font().pointSizeF(), language->font().pointSizeF());
    EXPECT_EQ(format->font().family(), language->font().family());
    for (QToolButton *picker : {format, language, bringIn}) {
        QCoreApplication::processEvents();
        const QImage titled = picker->grab().toImage();
        const QString title = picker->text();
        picker->setText(QString());
        picker->resize(titled.size());
        const QImage bare = picker->grab().toImage();
        picker->setText(title);
        ASSERT_EQ(titled.size(), bare.size());
        QStyleOptionToolButton option;
        option.initFrom(picker);
        const int arrow =
            picker->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, picker);
        int rightmostTitle = -1;
        for (int y = 0; y < titled.height(); ++y)
            for (int x = 0; x < titled.width(); ++x)
                if (titled.pixel(x, y) != bare.pixel(x, y))
                    rightmostTitle = std::max(rightmostTitle, x);
        EXPECT_GT(rightmostTitle, 0);
        EXPECT_LT(rightmostTitle, titled.width() - arrow)
            << "the title runs under the arrow: " << picker->objectName().toStdString();
    }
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
