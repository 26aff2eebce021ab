/*
 * Exercises putting text into the focused field of another application and taking it back out
 * again, against fakes for accessibility, key events, the clipboard and the workspace that the
 * fixture holds. A test arranges the fakes, captures a target, often changes the world between
 * capture and insertion, runs the insertion coroutine to its end, and then looks at the field, the
 * posted keys and the clipboard. The expectations follow one path: check that the target is still
 * right, set the text directly, fall back to a paste over a borrowed clipboard, read the field
 * back, and hand out a receipt only when the result is confirmed. The receipt tests then undo or
 * rewrite what was inserted. Order matters throughout, because what changes after the capture
 * decides between success, recapture and a stale failure.
 */
#include "Desktop/InsertionReceipt.h"
#include "Desktop/InsertionTarget.h"

#include "DesktopFakes.h"
#include "support/RunTask.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using namespace talmora::test;

namespace {

using Kind = InsertionFailure::Kind;
using Method = InsertionTarget::Method;
using Range = InsertionTarget::Range;

// Unless a test arranges otherwise, the expected values rest on a field reading "hello world" with
// the caret at offset 5, so inserting "!" gives "hello! world". Ranges are a location and a length
// in UTF-16 units.
class Insertion : public ShellFixture
{
protected:
    std::shared_ptr<InsertionTarget> capture()
    {
        auto captured = InsertionTarget::capture(targetApp(), false);
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one. A failed capture is recorded here and comes back as a null
        // pointer.
        EXPECT_TRUE(captured.has_value());
        return captured ? *captured : nullptr;
    }

    // Runs the insertion coroutine to its end and flattens the outcome. A task that gives no
    // result within ten seconds is reported as InsertionCancelled, so callers have a single result
    // type to check. The default stop token can never request a stop.
    InsertResult insert(const std::shared_ptr<InsertionTarget> &target, const QString &text,
                        std::stop_token cancel = {})
    {
        auto result = runTask(target->insert(text, cancel), 10s);
        return result ? *result : std::unexpected(InsertError(InsertionCancelled{}));
    }

    // Gives the failure kind only for an InsertionFailure. Success, cancellation and the other
    // error types all come out as nullopt, which never equals a kind, so comparing against
    // Kind::stale fails for each of them.
    static std::optional<Kind> failureOf(const InsertResult &result)
    {
        if (result)
            return std::nullopt;
        if (const auto *failure = std::get_if<InsertionFailure>(&result.error()))
            return failure->kind;
        return std::nullopt;
    }

    // Compared with the clipboard's text to show that it was left alone or given back, so it has
    // to match what the fixture's clipboard starts with.
    const QString userClipboard = u"user clipboard"_s;
};

TEST_F(Insertion, DirectAtTheCaretLeavesAReceipt)
{
    const auto target = capture();
    QStringList stages;
    // Set after the capture and before the insertion, so the list holds the insertion's stages in
    // order. A direct insertion ends at text_set and goes through none of the clipboard stages.
    target->onTiming = [&](const QString &stage, double) { stages.append(stage); };
    const auto result = insert(target, u", dear"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(field().value, u"hello, dear world"_s);
    auto *receipt = dynamic_cast<InsertionTarget::Receipt *>(result->receipt.get());
    ASSERT_NE(receipt, nullptr);
    // The six characters of ", dear" start at the caret, 5, which puts the caret at 5 + 6 = 11
    // afterwards. Nothing was selected, so the original text is empty.
    EXPECT_EQ(receipt->inserted, (Range{5, 6}));
    EXPECT_EQ(receipt->selection, (Range{11, 0}));
    EXPECT_EQ(receipt->original, QString());
    EXPECT_EQ(receipt->method, Method::direct);
    EXPECT_EQ(stages, (QStringList{u"foreground"_s, u"target_check"_s, u"text_set"_s}));
    EXPECT_TRUE(keys.posted().isEmpty());
    EXPECT_EQ(board.plainText(), userClipboard);
}

// What the target check answered is not asked again on the way in: whether the field takes
// text once, its text once for the check and once read back, even where the selection's offsets
// need the text (a toolkit counting code points).
TEST_F(Insertion, ADirectInsertionAsksEachQuestionOnce)
{
    field().countsCodePoints = true;
    const auto target = capture();
    // Both counters are read after the capture, so the questions the capture itself asks stay out
    // of the differences below.
    const int editability = field().editabilityQuestions;
    const int reads = field().valueReads;
    const auto result = insert(target, u", dear"_s);
    ASSERT_TRUE(result);
    EXPECT_NE(dynamic_cast<InsertionTarget::Receipt *>(result->receipt.get()), nullptr);
    EXPECT_EQ(field().editabilityQuestions - editability, 1);
    EXPECT_EQ(field().valueReads - reads, 2);
}

TEST_F(Insertion, DirectOverASelectionKeepsWhatItReplaced)
{
    // Offset 6 with length 5 covers "world". The replacement counts 8 units, six for "there " and
    // two for the emoji, which is why the receipt's range is {6, 8}.
    field().selection = Range{6, 5};
    const auto result = insert(capture(), u"there 😀"_s);
    ASSERT_TRUE(result && result->receipt);
    EXPECT_EQ(field().value, u"hello there 😀"_s);
    const auto *receipt = static_cast<InsertionTarget::Receipt *>(result->receipt.get());
    EXPECT_EQ(receipt->original, u"world"_s);
    EXPECT_EQ(receipt->inserted, (Range{6, 8}));
}

TEST_F(Insertion, EmptyTextOverNothingTouchesNothing)
{
    const auto result = insert(capture(), QString());
    // Inserting nothing still succeeds with a receipt, though neither a text set nor a key press
    // takes place.
    ASSERT_TRUE(result && result->receipt);
    EXPECT_EQ(accessibility.textSets(), 0);
    EXPECT_TRUE(keys.posted().isEmpty());
}

// A field that ignores the selected-text set gets the text pasted; the user's clipboard is
// back afterwards and carried the transient marker while the paste borrowed it.
TEST_F(Insertion, IgnoredDirectSetFallsBackToPaste)
{
    // With -1 the direct set never shows up in the field, however often it is read, and that is
    // what sends the insertion on to the paste.
    field().setLandsAfterReads = -1;
    QList<Pasteboard::Item> duringPaste;
    // Runs at the moment the key is posted, while the clipboard is on loan. The items must be
    // copied here, since by the time insert() returns the user's text is back.
    keys.setOnPost([&](KeyEvents::Key) {
        duringPaste = board.items();
        accessibility.typeInto(u"/field"_s, board.plainText().value_or(QString()));
    });
    QStringList stages;
    const auto target = capture();
    target->onTiming = [&](const QString &stage, double) { stages.append(stage); };
    const auto result = insert(target, u" big"_s);
    ASSERT_TRUE(result && result->receipt);
    EXPECT_EQ(field().value, u"hello big world"_s);
    EXPECT_EQ(keys.posted(), QList{KeyEvents::Key::paste});
    // An ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(duringPaste.size(), 1);
    EXPECT_EQ(duringPaste.first(), (Pasteboard::Item{{u"text/plain"_s, " big"},
                                                     {u"org.nspasteboard.TransientType"_s, {}}}));
    EXPECT_EQ(board.plainText(), userClipboard);
    EXPECT_EQ(stages,
              (QStringList{u"foreground"_s, u"target_check"_s, u"text_set"_s, u"modifier_release"_s,
                           u"clipboard_save"_s, u"paste_dispatch"_s, u"paste_confirmation"_s}));
}

// The mend: a direct set that the field applies only after the wait has given up is found
// by the read-back and never followed by a paste of the same text.
TEST_F(Insertion, LateDirectSetIsNotPastedAgain)
{
    field().setLandsAfterReads = 10; // lands on the read after the tenth
    // The paste is wired up although none is expected: a wrong second insertion would then show in
    // the field as a doubled " big" as well as in the posted keys.
    pasteLandsInField();
    const auto result = insert(capture(), u" big"_s);
    ASSERT_TRUE(result && result->receipt);
    EXPECT_EQ(field().value, u"hello big world"_s);
    EXPECT_TRUE(keys.posted().isEmpty());
    EXPECT_EQ(board.plainText(), userClipboard);
}

// ... nor reported stale when it lands while the clipboard is being set aside.
TEST_F(Insertion, DirectSetLandingDuringThePasteSetUpIsTheInsertion)
{
    // One read later than in the test before, which moves the landing past the wait's own
    // read-back and into the preparation of the paste.
    field().setLandsAfterReads = 11;
    pasteLandsInField();
    const auto result = insert(capture(), u" big"_s);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a result that holds a value.
    ASSERT_TRUE(result) << message(result.error()).toStdString();
    EXPECT_TRUE(result->receipt);
    EXPECT_EQ(field().value, u"hello big world"_s);
    EXPECT_TRUE(keys.posted().isEmpty());
    EXPECT_EQ(board.plainText(), userClipboard);
}

TEST_F(Insertion, PasteWaitsForHeldModifiers)
{
    // A field that does not accept a text set leaves the paste as the way in, and the paste is
    // what has to wait for the modifiers.
    field().textSettable = false;
    pasteLandsInField();
    keys.holdModifiers(Modifier::shift, 5);
    const auto result = insert(capture(), u"!"_s);
    ASSERT_TRUE(result && result->receipt);
    // An exact count pins how often the modifiers are asked about. A change to the polling fails
    // here even if the text still lands correctly.
    EXPECT_EQ(keys.modifierQueries(), 40);
    EXPECT_EQ(field().value, u"hello! world"_s);
}

TEST_F(Insertion, HeldCtrlDelaysOnlyTheDeleteKey)
{
    field().textSettable = false;
    // Covers " world" with its leading space, so deleting the selection leaves "hello".
    field().selection = Range{5, 6};
    pasteLandsInField();
    keys.holdModifiers(Modifier::ctrl, -1);
    QElapsedTimer clock;
    clock.start();
    // Empty text over a selection is a deletion. It goes in as the delete key and not as a paste,
    // so the clipboard is not needed. Ctrl is never let go here: the insertion waits at least half
    // a second and then goes ahead anyway.
    const auto result = insert(capture(), QString());
    EXPECT_GE(clock.elapsed(), 500);
    ASSERT_TRUE(result && result->receipt);
    EXPECT_EQ(field().value, u"hello"_s);
    EXPECT_EQ(keys.posted(), QList{KeyEvents::Key::deleteBackward});
    EXPECT_EQ(board.plainText(), userClipboard);
}

TEST_F(Insertion, ReformattingFieldEndsWithoutReceiptAndClipboardBack)
{
    field().textSettable = false;
    // The field shows the text in capitals, so the read-back does not match what was expected. The
    // insertion counts as done, but without a match there is no receipt to undo it with.
    field().reformat = [](const QString &text) { return text.toUpper(); };
    pasteLandsInField();
    const auto result = insert(capture(), u" big"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->receipt, nullptr);
    EXPECT_EQ(board.plainText(), userClipboard);
}

// A paste that never shows up is uncertain; the pasted text stays on the clipboard until the
// field changes, then the user's comes back, unless the user copied something meanwhile.
TEST_F(Insertion, UnconfirmedPasteRestoresOnceTheFieldChanges)
{
    field().textSettable = false;
    // Nothing is wired to the paste key, so the field never changes and the insertion cannot tell
    // whether the text will still arrive.
    const auto result = insert(capture(), u" big"_s);
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<OperationError>(result.error()));
    EXPECT_EQ(board.plainText(), u" big"_s);
    EXPECT_TRUE(ClipboardLease::ownsCurrentChange());

    // Plays the paste arriving late. The wait that follows keeps the event loop running, so that
    // the pending lease can notice the change and give the clipboard back.
    accessibility.typeInto(u"/field"_s, u" big"_s);
    QTest::qWait(250);
    EXPECT_EQ(board.plainText(), userClipboard);
    EXPECT_FALSE(ClipboardLease::ownsCurrentChange());
}

TEST_F(Insertion, UnconfirmedPasteLeavesANewCopyAlone)
{
    field().textSettable = false;
    ASSERT_FALSE(insert(capture(), u" big"_s));
    // A new copy ends the lease's claim on the clipboard. When the field changes afterwards,
    // restoring the old content would destroy what the user has just copied.
    board.copy(FakePasteboard::text(u"copied later"_s));
    accessibility.typeInto(u"/field"_s, u" big"_s);
    QTest::qWait(250);
    EXPECT_EQ(board.plainText(), u"copied later"_s);
}

TEST_F(Insertion, ChangedFieldAtACaretIsRecaptured)
{
    const auto target = capture();
    // Typing at the caret makes the field "hello! world" with the caret at 6. The insertion
    // follows the caret there instead of using the captured offset 5.
    accessibility.typeInto(u"/field"_s, u"!"_s);
    const auto result = insert(target, u" big"_s);
    ASSERT_TRUE(result && result->receipt);
    EXPECT_EQ(field().value, u"hello! big world"_s);
}

TEST_F(Insertion, ChangedFieldOverASelectionIsStale)
{
    field().selection = Range{6, 5};
    const auto target = capture();
    // The selected "world" has become "World" since the capture. Replacing it would overwrite text
    // the user never chose, so a selection is not recaptured the way a bare caret is.
    field().value = u"hello World"_s;
    EXPECT_EQ(failureOf(insert(target, u"there"_s)), Kind::stale);
    EXPECT_EQ(field().value, u"hello World"_s);
}

TEST_F(Insertion, AnotherApplicationInFrontIsStale)
{
    const auto target = capture();
    workspace.setFrontmost(FakeWorkspace::application(kOther, u"Other"_s));
    EXPECT_EQ(failureOf(insert(target, u"x"_s)), Kind::stale);
    // The target is not pulled in front of an application the user has switched to. That happens
    // only when this application is the one in front.
    EXPECT_EQ(workspace.activations(), 0);
    EXPECT_EQ(field().value, u"hello world"_s);
}

// The window the capture found, still active, answers the foreground check in one question;
// another window, even of the same application, is asked about afresh.
TEST_F(Insertion, TheCapturedWindowInFrontIsOneQuestion)
{
    const auto target = capture();
    const int windows = workspace.windowQuestions();
    const int applications = workspace.applicationQuestions();
    ASSERT_TRUE(insert(target, u"!"_s));
    EXPECT_EQ(workspace.windowQuestions() - windows, 1);
    EXPECT_EQ(workspace.applicationQuestions() - applications, 0);
}

TEST_F(Insertion, AnotherWindowInFrontIsAskedAbout)
{
    const auto target = capture();
    RunningApplication otherWindow = targetApp();
    otherWindow.window += 1;
    workspace.setFrontmost(otherWindow);
    const int applications = workspace.applicationQuestions();
    ASSERT_TRUE(insert(target, u"!"_s));
    EXPECT_GE(workspace.applicationQuestions() - applications, 1);
    EXPECT_EQ(field().value, u"hello! world"_s);

    const auto again = capture();
    RunningApplication otherApplication = FakeWorkspace::application(kOther, u"Other"_s);
    // The same window value as in the first half, now belonging to another application. The
    // decision has to come from the application and not from the window alone.
    otherApplication.window = targetApp().window + 1;
    workspace.setFrontmost(otherApplication);
    EXPECT_EQ(failureOf(insert(again, u"?"_s)), Kind::stale);
    EXPECT_EQ(field().value, u"hello! world"_s);
}

// The captured element is reused only while it keeps the focus: with the focus on another
// field, the captured one is left alone.
TEST_F(Insertion, AFocusMovedToAnotherFieldLeavesTheCapturedOneAlone)
{
    const auto target = capture();
    addField(u"other"_s, {5, 0}, u"/other"_s);
    accessibility.setFocus(kTarget, u"/other"_s);
    const auto result = insert(target, u"!"_s);
    ASSERT_TRUE(result && result->receipt);
    EXPECT_EQ(field().value, u"hello world"_s);
    // The text follows the focus: it goes in at the caret of the newly focused field, and the
    // receipt is for that field.
    EXPECT_EQ(accessibility.node(u"/other"_s)->value, u"other!"_s);
}

// A receipt promises that the inserted text can be taken back out of that field: a focus that
// left the field as the text landed leaves the text in, without one.
TEST_F(Insertion, AFocusLeavingAsTheTextLandsLeavesNoReceipt)
{
    const auto target = capture();
    addField(u"other"_s, {5, 0}, u"/other"_s);
    // The reformat hook serves as a signal that the text is landing. It moves the focus at that
    // moment and returns the text unchanged, so the moved focus is the only reason for the missing
    // receipt.
    field().reformat = [this](const QString &text) {
        accessibility.setFocus(kTarget, u"/other"_s);
        return text;
    };
    const auto result = insert(target, u"!"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->receipt, nullptr);
    EXPECT_EQ(field().value, u"hello! world"_s);
}

TEST_F(Insertion, WithThisApplicationInFrontTheTargetIsBroughtForward)
{
    const auto target = capture();
    workspace.setFrontmost(FakeWorkspace::application(1, u"Talmora"_s));
    ASSERT_TRUE(insert(target, u"!"_s));
    EXPECT_EQ(workspace.activations(), 1);
    EXPECT_EQ(field().value, u"hello! world"_s);
}

TEST_F(Insertion, TargetThatNeverComesForwardIsStale)
{
    const auto target = capture();
    workspace.setFrontmost(FakeWorkspace::application(1, u"Talmora"_s));
    workspace.setRefusesActivation(true);
    EXPECT_EQ(failureOf(insert(target, u"!"_s)), Kind::stale);
    EXPECT_EQ(field().value, u"hello world"_s);
}

TEST_F(Insertion, CancelledWhileWaitingForTheFrontTypesNothing)
{
    const auto target = capture();
    workspace.setFrontmost(FakeWorkspace::application(1, u"Talmora"_s));
    workspace.setRefusesActivation(true);
    std::stop_source stop;
    // The timer fires inside the event loop that insert() runs, while the insertion is waiting for
    // an activation that is refused.
    QTimer::singleShot(30, [&] { stop.request_stop(); });
    const auto result = insert(target, u"!"_s, stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<InsertionCancelled>(result.error()));
}

// What the insertion waits for after its checks (the commit that makes the words durable) ends
// before anything reaches the field or the clipboard, on every way in.
struct WaitCase
{
    // Becomes part of the test's name, so it must be unique in the suite and made of letters and
    // digits.
    const char *name;
    // Runs before the capture, so the target is captured with the field or the focus already in
    // the state the case needs.
    std::function<void(Insertion &)> arrange;
};

class WaitBeforeText : public Insertion, public ::testing::WithParamInterface<WaitCase>
{
protected:
    // Sleeps a little, then notes whether anything had been typed, set or borrowed meanwhile.
    static QCoro::Task<> noteAfterAWhile(WaitBeforeText *test)
    {
        co_await QCoro::sleepFor(100ms);
        // Sampled after the sleep, so an insertion that did not wait has had 100 ms to leave a
        // trace in the field, the keys or the clipboard.
        test->touchedWhileWaiting = test->accessibility.textSets() != 0 ||
                                    !test->keys.posted().isEmpty() ||
                                    test->board.plainText() != test->userClipboard ||
                                    test->field().value != u"hello world"_s;
        test->waited = true;
    }

    bool waited = false;
    bool touchedWhileWaiting = false;
};

TEST_P(WaitBeforeText, NothingGoesInBeforeTheWaitEnds)
{
    GetParam().arrange(*this);
    const auto target = capture();
    auto result =
        runTask(target->insert(u"!"_s, {}, [this] { return noteAfterAWhile(this); }), 10s);
    ASSERT_TRUE(result && *result);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(touchedWhileWaiting);
    // Shows that the text did go in after the wait, by a text set or by a key. Without this, an
    // insertion that did nothing would pass the checks above.
    EXPECT_TRUE(accessibility.textSets() != 0 || !keys.posted().isEmpty());
    // A paste lends the clipboard out: the lease ends, giving it back, before this test's
    // clipboard goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return board.plainText() == userClipboard; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Insertion, WaitBeforeText,
                         ::testing::Values(WaitCase{"Direct", [](Insertion &) {}},
                                           WaitCase{"Paste",
                                                    [](Insertion &test) {
                                                        test.field().setLandsAfterReads = -1;
                                                        test.pasteLandsInField();
                                                    }},
                                           WaitCase{"Blind",
                                                    [](Insertion &test) {
                                                        // With no focused element there is no field to set
                                                        // or read, so the target is captured as blind.
                                                        test.accessibility.setFocus(
                                                            ShellFixture::kTarget, {});
                                                    }}),
                         [](const ::testing::TestParamInfo<WaitCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(Insertion, BlindPasteGivesTheClipboardBackASecondLater)
{
    accessibility.setFocus(kTarget, {});
    const auto target = capture();
    ASSERT_EQ(target->method, Method::blind);
    EXPECT_FALSE(target->surroundingContext());
    ASSERT_TRUE(insert(target, u"blind"_s));
    EXPECT_EQ(keys.posted(), QList{KeyEvents::Key::paste});
    EXPECT_EQ(board.plainText(), u"blind"_s);
    // A blind paste cannot be confirmed by reading a field, so time alone ends the loan. The
    // clipboard still holds the pasted text after 700 ms and the user's again after 1,300 ms.
    QTest::qWait(700);
    EXPECT_EQ(board.plainText(), u"blind"_s);
    QTest::qWait(600);
    EXPECT_EQ(board.plainText(), userClipboard);
}

TEST_F(Insertion, BlindWithSecureInputOfTheTargetGivesTheClipboardBackAtOnce)
{
    accessibility.setFocus(kTarget, {});
    const auto target = capture();
    // Secure input is turned on after the capture, so the insertion itself has to notice it. It
    // refuses before any key is posted.
    keys.setSecureInput({true, kTarget});
    EXPECT_EQ(failureOf(insert(target, u"blind"_s)), Kind::secure);
    EXPECT_TRUE(keys.posted().isEmpty());
    EXPECT_EQ(board.plainText(), userClipboard);
}

TEST_F(Insertion, BlindTargetWhoseFieldAppearedGetsAReceipt)
{
    accessibility.setFocus(kTarget, {});
    const auto target = capture();
    // The field gains the focus only after the blind capture. The insertion looks again and treats
    // it as an ordinary field, with a read-back and a receipt.
    accessibility.setFocus(kTarget, u"/field"_s);
    const auto result = insert(target, u"!"_s);
    ASSERT_TRUE(result && result->receipt);
    EXPECT_EQ(field().value, u"hello! world"_s);
}

TEST_F(Insertion, PasswordFieldAppearingBeforeInsertIsRefusedUnread)
{
    const auto target = capture();
    field().subrole = u"AXSecureTextField"_s;
    // Taken after the capture, which may read the value itself. The unchanged count shows that the
    // refusal comes from the subrole, before the password's text is read.
    const int reads = field().valueReads;
    EXPECT_EQ(failureOf(insert(target, u"x"_s)), Kind::secure);
    EXPECT_EQ(field().valueReads, reads);
}

// ---- Receipts and undo

class Receipts : public Insertion
{
protected:
    void TearDown() override
    {
        // The clock is static and shared by all receipts, so a frozen one would carry over into
        // later tests.
        InsertionTarget::Receipt::setClock([] { return QDateTime::currentDateTimeUtc(); });
        Insertion::TearDown();
    }

    // Replaces "world" with "there", leaving "hello there" with the caret at 11. Both words have
    // five letters, so the inserted range equals the replaced one.
    std::shared_ptr<InsertionReceipt> insertWorld()
    {
        field().selection = Range{6, 5};
        auto result = insert(capture(), u"there"_s);
        EXPECT_TRUE(result && result->receipt);
        return result ? result->receipt : nullptr;
    }
};

TEST_F(Receipts, UndoPutsTheReplacedTextBack)
{
    const auto receipt = insertWorld();
    ASSERT_EQ(field().value, u"hello there"_s);
    // A task that gives no result is turned into an error by value_or, so a timeout fails the
    // assertion just as a failed undo does.
    ASSERT_TRUE(runTask(receipt->undo()).value_or(std::unexpected(InsertError{})));
    EXPECT_EQ(field().value, u"hello world"_s);
}

TEST_F(Receipts, UndoAtACaretDeletesTheInsertedText)
{
    const auto receipt = insert(capture(), u", dear"_s)->receipt;
    ASSERT_TRUE(runTask(receipt->undo()).value_or(std::unexpected(InsertError{})));
    EXPECT_EQ(field().value, u"hello world"_s);
}

TEST_F(Receipts, UndoAfterTypingIsStaleAndTouchesNothing)
{
    const auto receipt = insertWorld();
    accessibility.typeInto(u"/field"_s, u"!"_s);
    const auto undone = runTask(receipt->undo());
    // The task has to finish and hold an error; a missing result would be a timeout and not a
    // refusal.
    ASSERT_TRUE(undone && !*undone);
    EXPECT_EQ(std::get<InsertionFailure>(undone->error()).kind, Kind::stale);
    EXPECT_EQ(field().value, u"hello there!"_s);
}

TEST_F(Receipts, CaretMoveEndsLivenessAndReturningRevivesIt)
{
    const auto receipt = insertWorld();
    ASSERT_TRUE(receipt->liveTarget());
    // Moves the caret one place back from the end of the inserted text. A receipt is live only
    // while the caret is where the insertion left it, and the check is made anew on each call.
    field().selection = Range{10, 0};
    EXPECT_FALSE(receipt->liveTarget());
    field().selection = Range{11, 0};
    EXPECT_TRUE(receipt->liveTarget());
}

TEST_F(Receipts, LiveFor300Seconds)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Frozen before the insertion, so the receipt's age is exact. The lambda copies the start time
    // because the clock stays installed until TearDown, after this function's locals are gone.
    InsertionTarget::Receipt::setClock([start] { return start; });
    const auto receipt = insertWorld();
    InsertionTarget::Receipt::setClock([start] { return start.addSecs(299); });
    EXPECT_TRUE(receipt->liveTarget());
    // The limit is exclusive: live at 299 seconds, no longer at 300.
    InsertionTarget::Receipt::setClock([start] { return start.addSecs(300); });
    EXPECT_FALSE(receipt->liveTarget());
}

TEST_F(Receipts, LiveTargetRewritesTheInsertedText)
{
    const auto receipt = insertWorld();
    const auto live = receipt->liveTarget();
    ASSERT_TRUE(live);
    // The live target has the inserted text as its selection, so a new insertion replaces "there"
    // instead of adding to it.
    EXPECT_EQ(live->selectedText(), u"there"_s);
    ASSERT_TRUE(runTask(live->insert(u"you"_s)).value_or(std::unexpected(InsertError{})));
    EXPECT_EQ(field().value, u"hello you"_s);
}

TEST_F(Receipts, FieldAddingALineFeedStillConfirms)
{
    // The field reads back as "hello there" plus a line feed. A trailing line break that the field
    // adds itself does not stand in the way of the receipt.
    field().reformat = [](const QString &text) { return text + u'\n'; };
    EXPECT_TRUE(insertWorld());
}

TEST_F(Receipts, FieldChangingCaseDoesNot)
{
    field().reformat = [](const QString &text) { return text.toUpper(); };
    // Repeats the steps of insertWorld(), which cannot be used here because it expects a receipt.
    field().selection = Range{6, 5};
    const auto result = insert(capture(), u"there"_s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->receipt, nullptr);
}

struct TrimCase
{
    const char *name;
    const char16_t *text;
    const char16_t *trimmed;
};

class Trimming : public ::testing::TestWithParam<TrimCase>
{
};

// Only breaks at the very end go: "a\r\n\r\n" loses all four units, while "a \n" keeps its space.
// In the last row the text ends in a combining mark, so the break before it is not trailing.
constexpr TrimCase kTrimCases[] = {
    {"lineFeed", u"a\n", u"a"},
    {"carriageReturnLineFeed", u"a\r\n\r\n", u"a"},
    {"unicodeSeparators", u"a\u2028\u2029\u0085\u000b\u000c", u"a"},
    {"onlyBreaks", u"\n\n", u""},
    {"innerBreakKept", u"a\nb", u"a\nb"},
    {"spaceKept", u"a \n", u"a "},
    {"combiningMarkAfterABreakIsNoBreak", u"a\n\u0301", u"a\n\u0301"},
};

TEST_P(Trimming, DropsTrailingLineBreaksOnly)
{
    // fromUtf16 without a length reads up to the terminating zero, so a row cannot contain a zero
    // unit.
    EXPECT_EQ(InsertionTarget::trimmingTrailingLineBreaks(QString::fromUtf16(GetParam().text)),
              QString::fromUtf16(GetParam().trimmed));
}

INSTANTIATE_TEST_SUITE_P(Receipts, Trimming, ::testing::ValuesIn(kTrimCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Surrounding context

TEST_F(Insertion, ContextKeepsWholeCharactersWithin1000Units)
{
    // 3,000 characters before the caret; the emoji (two UTF-16 units) would end at unit 1,001
    // counting back from the caret, so it is left out whole.
    const QString before = QString(2000, u'a') + u"😀"_s + QString(999, u'b');
    addField(before + u"after"_s, {before.size(), 0});
    const auto context = capture()->surroundingContext();
    ASSERT_TRUE(context);
    // All 999 letters must survive, so the cut falls right at the emoji and not somewhere earlier.
    EXPECT_TRUE(context->contains(QString(999, u'b')));
    EXPECT_FALSE(context->contains(u"😀"_s));
    EXPECT_TRUE(context->contains(u"after"_s));
}

// ---- The space in front

// Text put in at the caret gets the space it needs after the text before it, by the core's
// rule and nothing else; text over a selection goes in as it is. The receipt covers the text
// as inserted, so the undo takes the space away too. Hostile and unusual texts on either side.
struct LeadingSpaceCase
{
    const char *name;
    const char16_t *value;
    // Counted in UTF-16 units within the value, so the caret after "ok 😀" is at 5: three units for
    // "ok " and two for the emoji.
    Range selection;
    const char16_t *text;
    const char16_t *inserted; // what the field shows afterwards
    bool viaPaste;
};

// The last two rows show that a selection gets no space even directly after a letter: "theplan"
// with "plan" selected becomes "theidea".
constexpr LeadingSpaceCase kLeadingSpaceCases[] = {
    {"afterAWord", u"the plan", {8, 0}, u"Well it is", u"the plan Well it is", false},
    {"afterAWordBeforeMore", u"hello world", {5, 0}, u"big", u"hello big world", false},
    {"afterAWordThroughThePaste", u"the plan", {8, 0}, u"Well", u"the plan Well", true},
    {"afterASentence", u"Done.", {5, 0}, u"Next", u"Done. Next", false},
    {"afterAnEmoji", u"ok 😀", {5, 0}, u"yes", u"ok 😀 yes", false},
    {"afterRightToLeftText", u"שלום", {4, 0}, u"hi", u"שלום hi", false},
    {"quoteAfterAWord", u"say", {3, 0}, u"\"<b>&amp;\"", u"say \"<b>&amp;\"", false},
    {"atTheStart", u"", {0, 0}, u"Well", u"Well", false},
    {"afterASpace", u"the plan ", {9, 0}, u"Well", u"the plan Well", false},
    {"afterALineBreak", u"the plan\n", {9, 0}, u"Well", u"the plan\nWell", false},
    {"afterAnOpeningBracket", u"see (", {5, 0}, u"below", u"see (below", false},
    {"punctuationFirst", u"the plan", {8, 0}, u", then", u"the plan, then", false},
    {"textStartingWithASpace", u"the plan", {8, 0}, u" Well", u"the plan Well", false},
    {"textStartingWithALineBreak", u"the plan", {8, 0}, u"\nWell", u"the plan\nWell", false},
    {"overASelection", u"the plan", {4, 4}, u"idea", u"the idea", false},
    {"overASelectionAfterAWord", u"theplan", {3, 4}, u"idea", u"theidea", false},
};

class LeadingSpace : public Insertion, public ::testing::WithParamInterface<LeadingSpaceCase>
{
};

TEST_P(LeadingSpace, FollowsTheTextBeforeTheCaret)
{
    const LeadingSpaceCase &row = GetParam();
    const QString value = QString::fromUtf16(row.value);
    addField(value, row.selection);
    if (row.viaPaste) {
        field().setLandsAfterReads = -1;
        // Answers both keys, unlike a hook for pastes alone, because the undo at the end also goes
        // through the keyboard in this case. Any key but paste types an empty string, which
        // removes the selected text.
        keys.setOnPost([this](KeyEvents::Key key) {
            accessibility.typeInto(u"/field"_s, key == KeyEvents::Key::paste
                                                    ? board.plainText().value_or(QString())
                                                    : QString());
        });
    }
    const auto result = insert(capture(), QString::fromUtf16(row.text));
    ASSERT_TRUE(result && result->receipt);
    const QString inserted = QString::fromUtf16(row.inserted);
    EXPECT_EQ(field().value, inserted);
    const auto *receipt = static_cast<InsertionTarget::Receipt *>(result->receipt.get());
    EXPECT_EQ(receipt->expected, inserted);
    // The inserted length is the growth of the field plus what was replaced. In the first row that
    // is 19 - 8 + 0 = 11, the added space and the ten characters of "Well it is". Over a
    // selection, "the idea" gives 8 - 8 + 4 = 4.
    EXPECT_EQ(receipt->inserted, (Range{row.selection.location,
                                        inserted.size() - value.size() + row.selection.length}));

    ASSERT_TRUE(runTask(result->receipt->undo()).value_or(std::unexpected(InsertError{})));
    // The whole original value must be back, including a replaced selection and without the added
    // space.
    EXPECT_EQ(field().value, value);
}

INSTANTIATE_TEST_SUITE_P(Insertion, LeadingSpace, ::testing::ValuesIn(kLeadingSpaceCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
