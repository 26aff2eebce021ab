/*
 * Tests how finished dictation text reaches its captured destination, and how that insertion is
 * then repeated, refused, undone or cancelled. A test sets up the fake destination, runs a request
 * through the fixture's controller, and compares the recorded results, states, cues and stages
 * with what the fake received. Later calls such as insertAgain and undo name their result by the
 * id the dictation returned. These calls change the state at once and finish later, so tests wait
 * for rest, or drain the event queue where nothing more should happen.
 */
#include "OperationControllerFixture.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

using State = OperationState;

// Both helpers share one request shape: reviewed() takes inserting() and turns off automatic
// insertion alone, so a later insertAgain still has a destination to use.
class InsertionTest : public OperationControllerTest
{
protected:
    // A dictation that inserts its words by itself into the destination.
    OperationRequest inserting()
    {
        OperationRequest given = request();
        given.target = destination;
        given.external = true;
        given.automaticallyInsert = true;
        return given;
    }

    // A dictation that stops at review, its destination captured.
    QUuid reviewed(const QString &words)
    {
        OperationRequest given = inserting();
        given.automaticallyInsert = false;
        return dictate(given, words);
    }
};

// What an insertion says, by how the field took the text.
struct InsertCase
{
    const char *name;
    FakeDestination::Outcome outcome;
    // Without a name the message falls back to "previous app", as the pasted row shows.
    std::optional<QString> appName;
    QString message;
    bool inserted;
    bool uncertain;
    // The confirmed row has a receipt; the pasted row counts as inserted but has none.
    bool receipt;
    State state;
    FeedbackCue cue;
};

// The test sets only outcome and name, so the FieldChanged row relies on the fake's default
// failure being the stale one.
const InsertCase kInserts[] = {
    {"ConfirmedIntoNamedApp", FakeDestination::Outcome::confirmed, u"Notes"_s,
     u"inserted into Notes without sending."_s, true, false, true, State::completed,
     FeedbackCue::success},
    {"PastedIntoUnnamedApp", FakeDestination::Outcome::pasted, std::nullopt,
     u"pasted into previous app without sending."_s, true, false, false, State::completed,
     FeedbackCue::success},
    {"FieldChanged", FakeDestination::Outcome::failed, u"Notes"_s,
     message(InsertionFailure{InsertionFailure::Kind::stale}), false, false, false,
     State::recoverable, FeedbackCue::failure},
};

class Insert : public InsertionTest, public testing::WithParamInterface<InsertCase>
{
};

TEST_P(Insert, RecordsTheOutcomeInTheResult)
{
    destination->outcome = GetParam().outcome;
    destination->name = GetParam().appName;

    const QUuid id = dictate(inserting(), u"hello there"_s);

    EXPECT_EQ(destination->inserted, QStringList{u"hello there"_s});
    // One dictation reports twice: the ready text first, then the outcome of the insertion. The
    // check is fatal because the lines below index both entries.
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].message, OperationController::readyText);
    const OperationResult &result = results[1];
    EXPECT_EQ(result.id, id);
    EXPECT_EQ(result.message, GetParam().message);
    EXPECT_EQ(result.inserted, GetParam().inserted);
    EXPECT_EQ(result.uncertain, GetParam().uncertain);
    EXPECT_EQ(bool(result.receipt), GetParam().receipt);
    EXPECT_EQ(result.text, u"hello there"_s);
    EXPECT_EQ(controller.state(), GetParam().state);
    EXPECT_TRUE(states.contains(State::inserting));
    EXPECT_EQ(cues.last(), GetParam().cue);
    // The two stages exclude each other. With inserted true, stop_to_insert must be logged and
    // stop_to_review must not; a failed insertion swaps them, which EXPECT_NE expresses.
    EXPECT_EQ(stages.contains(u"stop_to_insert"_s), GetParam().inserted);
    EXPECT_NE(stages.contains(u"stop_to_review"_s), GetParam().inserted);
}

INSTANTIATE_TEST_SUITE_P(InsertResult, Insert, testing::ValuesIn(kInserts),
                         [](const auto &info) { return std::string(info.param.name); });

// After an uncertain failure the text may already be in the field, so a second insertion could
// double it.
TEST_F(InsertionTest, AnUncertainPasteIsMarkedAndNeverInsertedAgain)
{
    destination->outcome = FakeDestination::Outcome::failed;
    destination->failure = OperationError{OperationError::Kind::uncertain, QString()};

    const QUuid id = dictate(inserting(), u"hello there"_s);

    EXPECT_TRUE(results.last().uncertain);
    EXPECT_EQ(results.last().message,
              message(OperationError{OperationError::Kind::uncertain, QString()}));
    controller.insertAgain(id);
    // No wait is needed: an accepted insertAgain is already in the inserting state when it
    // returns, so a state that is still recoverable shows the refusal.
    EXPECT_EQ(controller.state(), State(State::recoverable));
    EXPECT_EQ(destination->inserted.size(), 1);
}

struct NoTargetCase
{
    const char *name;
    std::optional<QString> targetProblem;
    QString message;
};

// Without a problem the controller's own text is used; a problem given in the request is repeated
// word for word.
const NoTargetCase kNoTargets[] = {
    {"WithoutProblem", std::nullopt, QString(OperationController::noTargetText)},
    {"WithProblem", u"that field is a password box."_s, u"that field is a password box."_s},
};

class NoTarget : public InsertionTest, public testing::WithParamInterface<NoTargetCase>
{
};

TEST_P(NoTarget, InsertAgainOnADraftResultEndsRecoverable)
{
    // Starts from request() instead of inserting(), so no destination is set here and the
    // dictation ends as a saved draft.
    OperationRequest given = request();
    given.targetProblem = GetParam().targetProblem;
    const QUuid id = dictate(given, u"hello there"_s);
    ASSERT_EQ(results.last().message, OperationController::savedInDraftText);
    // Cleared so that the exact list comparison at the end sees just the cue of insertAgain.
    cues.clear();

    controller.insertAgain(id);
    // The call is accepted even though there is no target; the failure arrives later, from within
    // the inserting state.
    EXPECT_EQ(controller.state(), State(State::inserting));
    ASSERT_TRUE(waitForRest());

    EXPECT_EQ(controller.state(), State(State::recoverable));
    EXPECT_EQ(results.last().message, GetParam().message);
    EXPECT_EQ(results.last().text, u"hello there"_s);
    EXPECT_EQ(cues, QList<FeedbackCue>{FeedbackCue::failure});
}

INSTANTIATE_TEST_SUITE_P(InsertResult, NoTarget, testing::ValuesIn(kNoTargets),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InsertionTest, InsertAgainPutsAReviewedResultIn)
{
    destination->name = u"Notes"_s;
    const QUuid id = reviewed(u"hello there"_s);
    // Shows that the review left the field alone, so the text found there later must come from
    // insertAgain.
    EXPECT_TRUE(destination->inserted.isEmpty());

    controller.insertAgain(id);
    ASSERT_TRUE(waitForRest());

    EXPECT_EQ(destination->field, u"hello there"_s);
    EXPECT_EQ(results.last().message, u"inserted into Notes without sending."_s);
    EXPECT_EQ(controller.state(), State(State::completed));
}

// insertAgain that must do nothing, by the result it is asked for.
enum class InsertionRefusal
{
    alreadyInserted,
    emptyText,
    otherID,
    requestNoLongerValid
};

struct RefusedInsertCase
{
    const char *name;
    InsertionRefusal refusal;
};

const RefusedInsertCase kRefusedInserts[] = {
    {"AlreadyInserted", InsertionRefusal::alreadyInserted},
    {"EmptyText", InsertionRefusal::emptyText},
    {"OtherID", InsertionRefusal::otherID},
    {"RequestNoLongerValid", InsertionRefusal::requestNoLongerValid},
};

class RefusedInsert : public InsertionTest, public testing::WithParamInterface<RefusedInsertCase>
{
};

TEST_P(RefusedInsert, ChangesNothing)
{
    QUuid id;
    switch (GetParam().refusal) {
    case InsertionRefusal::alreadyInserted:
        id = dictate(inserting(), u"hello there"_s);
        break;
    case InsertionRefusal::emptyText:
        // Two spaces leave a result with no text to insert.
        id = reviewed(u"  "_s);
        break;
    case InsertionRefusal::otherID:
        // The returned id is dropped on purpose: a result that could be inserted exists, so the
        // unknown id alone causes the refusal.
        reviewed(u"hello there"_s);
        id = QUuid::createUuid();
        break;
    case InsertionRefusal::requestNoLongerValid:
        id = reviewed(u"hello there"_s);
        // Turned off after the run, so the dictation itself still completes and insertAgain is the
        // first call to meet the change.
        valid = false;
        break;
    }
    // Snapshots are taken after the setup because the cases start from different points:
    // AlreadyInserted has one insertion by now, the reviewed ones have none.
    const State before = controller.state();
    const qsizetype reported = results.size();
    const qsizetype insertions = destination->inserted.size();

    controller.insertAgain(id);
    // Gives queued work a chance to run, so that a delayed insertion would show in the counts.
    QCoreApplication::processEvents();

    EXPECT_EQ(controller.state(), before);
    EXPECT_EQ(results.size(), reported);
    EXPECT_EQ(destination->inserted.size(), insertions);
}

INSTANTIATE_TEST_SUITE_P(InsertAgain, RefusedInsert, testing::ValuesIn(kRefusedInserts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InsertionTest, UndoPutsTheOriginalBackOnce)
{
    destination->field = u"the original"_s;
    const QUuid id = dictate(inserting(), u"hello there"_s);
    // The insertion replaces the whole field instead of adding to it, so undo has an original to
    // put back.
    ASSERT_EQ(destination->field, u"hello there"_s);
    ASSERT_TRUE(results.last().receipt);
    cues.clear();

    controller.undo(id);
    // An undo passes through the same state as an insertion.
    EXPECT_EQ(controller.state(), State(State::inserting));
    ASSERT_TRUE(waitForState(State::completed));

    EXPECT_EQ(destination->field, u"the original"_s);
    EXPECT_EQ(results.last().message, OperationController::restoredText);
    EXPECT_FALSE(results.last().inserted);
    EXPECT_FALSE(results.last().receipt);
    EXPECT_EQ(results.last().text, u"hello there"_s);
    EXPECT_TRUE(cues.isEmpty());

    // The first undo took the receipt away, so the second must leave the fake's undo count at 1
    // and report nothing.
    const qsizetype reported = results.size();
    controller.undo(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(destination->undos, 1);
    EXPECT_EQ(results.size(), reported);
    EXPECT_EQ(controller.state(), State(State::completed));
}

TEST_F(InsertionTest, AFailedUndoKeepsTheReceiptAndSaysWhy)
{
    const QUuid id = dictate(inserting(), u"hello there"_s);
    // Set after the dictation, so the insertion succeeds and just the undo fails.
    destination->undoFailure = InsertionFailure{InsertionFailure::Kind::stale};
    cues.clear();

    controller.undo(id);
    ASSERT_TRUE(waitForRest());

    EXPECT_EQ(controller.state(), State(State::recoverable));
    EXPECT_EQ(results.last().message, message(InsertionFailure{InsertionFailure::Kind::stale}));
    // A successful undo clears both the inserted flag and the receipt; a failed one must leave
    // both as they were.
    EXPECT_TRUE(results.last().inserted);
    EXPECT_TRUE(results.last().receipt);
    EXPECT_TRUE(cues.isEmpty());
}

TEST_F(InsertionTest, ACancelDuringTheInsertionKeepsTheCancelResult)
{
    // Keeps the insertion pending, so that the cancel below falls in the middle of it. The steps
    // of a dictation are written out here for the same reason.
    destination->hold = true;
    speech->finalWords = u"hello there"_s;
    const QUuid id = listen(inserting());
    speech->speak(u"hello there"_s);
    controller.stopListening();
    ASSERT_TRUE(waitForState(State::inserting));

    controller.cancel(false);
    // Lets the held insertion answer after the cancel; that late answer must not replace the
    // cancelled result.
    destination->release();
    QCoreApplication::processEvents();

    EXPECT_EQ(controller.state(), State(State::cancelled));
    EXPECT_EQ(results.last().id, id);
    EXPECT_EQ(results.last().message, OperationController::cancelledText);
    EXPECT_EQ(controller.result()->message, OperationController::cancelledText);
    EXPECT_FALSE(controller.result()->inserted);
}

} // namespace

} // namespace talmora::test
