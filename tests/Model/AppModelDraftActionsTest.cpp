/*
 * Follows the model's draft from where its text comes in, the clipboard or a selection, to where
 * it goes out, by copying or by insertion into the captured field. Insertion has two paths: an
 * unchanged dictation result is inserted again under its own operation id, while other text is
 * sent as a new request through operations.processed. Both need a captured field, a draft and
 * operations at rest. An account change forgets the field, so text from one account cannot land in
 * a place chosen under another.
 */
#include "Model/AppModel.h"

#include "Model/AppModelTexts.h"
#include "StarterFixture.h"

#include "Meter/LevelMeter.h"
#include "Model/OperationResult.h"
#include "Pasteboard.h"
#include "Shared/SharedStore.h"
#include "fake/FakePasteboard.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Phase = Operations::Phase;

// The model's draft actions on the test's clipboard and captured field.
class DraftActions : public test::StarterFixture
{
protected:
    void SetUp() override
    {
        StarterFixture::SetUp();
        Pasteboard::install(&clipboard);
    }
    // Takes the pointer to the member out before the fixture is destroyed.
    void TearDown() override { Pasteboard::install(nullptr); }

    FakePasteboard clipboard;
};

TEST_F(DraftActions, TheControllersLevelsMoveTheMeter)
{
    // Making the model is what connects the level handler, so this has to come before the handler
    // is checked or called.
    starterModel();
    ASSERT_TRUE(operations.handlers.level);

    // The meter rises at once but falls by a factor of 0.82 for each silent level: 1.0, then 0.82,
    // then 0.82 × 0.82 = 0.6724.
    operations.handlers.level(1.0f);
    EXPECT_FLOAT_EQ(model->meter().level(), 1.0f);
    operations.handlers.level(0.0f);
    EXPECT_FLOAT_EQ(model->meter().level(), 0.82f);
    operations.handlers.level(0.0f);
    EXPECT_NEAR(model->meter().level(), 0.6724f, 1e-6);
}

// What the clipboard holds when the draft imports it.
struct ClipboardCase
{
    const char *name;
    QList<Pasteboard::Item> items;
    // The draft after a successful import; no value means that the import is refused and the old
    // draft stays.
    std::optional<QString> draft;
    QString message;
};

// In the second row the first item has no text, so the search must go on to the next one, whose
// bytes c3 a9 are UTF-8 for é. An empty text counts as no text and must not wipe the draft.
const ClipboardCase kClipboards[] = {
    {"plainText", FakePasteboard::text(u"meet at noon"_s), u"meet at noon"_s,
     u"clipboard text imported. nothing has been sent."_s},
    {"textAfterAnImage",
     {{{u"image/png"_s, QByteArray("png")}}, {{u"text/plain"_s, QByteArray("caf\xc3\xa9")}}},
     u"café"_s,
     u"clipboard text imported. nothing has been sent."_s},
    {"emptyText", FakePasteboard::text(QString()), std::nullopt, u"the clipboard has no text."_s},
    {"imageOnly",
     {{{u"image/png"_s, QByteArray("png")}}},
     std::nullopt,
     u"the clipboard has no text."_s},
    {"nothing", {}, std::nullopt, u"the clipboard has no text."_s},
};

class ClipboardImport : public DraftActions, public testing::WithParamInterface<ClipboardCase>
{
};

TEST_P(ClipboardImport, ReplacesTheDraftKeepingTheOldOne)
{
    const ClipboardCase &row = GetParam();
    AppModel &model = starterModel();
    model.setDraft(u"old draft"_s);
    field = std::make_shared<test::FakeDestination>();
    // A field is captured first so that both results can be told apart: a successful import drops
    // it, a refused one keeps it.
    model.captureTarget();
    clipboard.copy(row.items);

    model.importClipboard();

    EXPECT_EQ(model.message(), row.message);
    if (row.draft) {
        EXPECT_EQ(model.draft(), *row.draft);
        EXPECT_EQ(model.history().first().text, u"old draft"_s);
        EXPECT_FALSE(model.target()) << "imported text has no field to go back to";
    } else {
        EXPECT_EQ(model.draft(), u"old draft"_s);
        // A refused import must not copy the old draft into the history either, since that draft
        // was not replaced.
        EXPECT_TRUE(model.history().isEmpty());
        EXPECT_TRUE(model.target());
    }
}

INSTANTIATE_TEST_SUITE_P(Model, ClipboardImport, testing::ValuesIn(kClipboards),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DraftActions, ImportsWaitForTheOperationAndRespectTheDraftLimit)
{
    AppModel &model = starterModel();
    clipboard.copy(FakePasteboard::text(u"meet at noon"_s));
    // While an operation runs the import does nothing, even though the clipboard holds usable
    // text.
    operations.setPhase(Phase::listening);
    model.importClipboard();
    EXPECT_EQ(model.draft(), QString());

    operations.setPhase(Phase::atRest);
    // One character over the limit. The draft itself may be that long, but an import must not
    // replace it, as the old text could then not be kept.
    const QString overLimit(maxDraftLength + 1, u'a');
    model.setDraft(overLimit);
    model.importClipboard();
    EXPECT_EQ(model.draft(), overLimit);
    EXPECT_EQ(model.message(), QString(draftTooLongToReplaceText));
}

TEST_F(DraftActions, ImportingTheSelection)
{
    AppModel &model = starterModel();
    model.setDraft(u"old draft"_s);
    field = std::make_shared<test::FakeDestination>();
    field->selection = u"the chosen words"_s;

    // No captureTarget() call comes first: the import captures the field itself and reads the
    // selection from it.
    model.importSelection();
    EXPECT_EQ(model.draft(), u"the chosen words"_s);
    EXPECT_EQ(model.message(), u"selected text imported. nothing has been sent."_s);
    EXPECT_EQ(model.history().first().text, u"old draft"_s);
    EXPECT_TRUE(model.target()) << "the selection's field stays the target";

    // The field is still there but nothing is selected, so the message asks for a selection and
    // the imported draft stays.
    field->selection = QString();
    model.importSelection();
    EXPECT_EQ(model.message(), u"select text in the other app, or import clipboard text."_s);
    EXPECT_EQ(model.draft(), u"the chosen words"_s);

    // No field could be captured: the capture says why.
    field.reset();
    model.importSelection();
    EXPECT_EQ(model.message(), QString(captureProblem));
    EXPECT_EQ(model.draft(), u"the chosen words"_s);
}

TEST_F(DraftActions, CopyingTheDraftOrAResult)
{
    AppModel &model = starterModel();
    model.setDraft(u"the draft"_s);

    // Without an id and with no finished result, the draft is what gets copied.
    EXPECT_TRUE(model.copyResult());
    EXPECT_EQ(clipboard.plainText(), u"the draft"_s);
    EXPECT_EQ(model.message(), u"copied."_s);

    // Only raw is filled in and text stays empty, so the copy below has to fall back to the spoken
    // words.
    OperationResult result;
    result.id = QUuid::createUuid();
    result.kind = OperationKind::command;
    result.raw = u"what was said"_s;
    operations.finished = result;
    // The id has to match the finished result; a mismatch returns false and leaves the clipboard
    // as it was.
    EXPECT_FALSE(model.copyResult(QUuid::createUuid())) << "another operation's result";
    EXPECT_EQ(clipboard.plainText(), u"the draft"_s);
    EXPECT_TRUE(model.copyResult(result.id));
    EXPECT_EQ(clipboard.plainText(), u"what was said"_s)
        << "a command without text copies its words";

    // A failed write must return false and replace the "copied." message, or the user would paste
    // old content.
    clipboard.setWriteFails(true);
    EXPECT_FALSE(model.copyResult());
    EXPECT_EQ(model.message(), u"copy failed. select the draft text and copy it manually."_s);
}

// When the draft can go into the captured field.
struct InsertableCase
{
    const char *name;
    bool target;
    QString draft;
    Phase phase;
    bool showingTransform;
    bool insertable;
};

// Each row after "ready" changes one condition only, so a failing row names the condition that is
// no longer checked.
const InsertableCase kInsertable[] = {
    {"ready", true, u"hello"_s, Phase::atRest, false, true},
    {"noField", false, u"hello"_s, Phase::atRest, false, false},
    {"emptyDraft", true, QString(), Phase::atRest, false, false},
    {"listening", true, u"hello"_s, Phase::listening, false, false},
    {"inserting", true, u"hello"_s, Phase::inserting, false, false},
    {"transformPanelOpen", true, u"hello"_s, Phase::atRest, true, false},
};

class DraftInsertable : public DraftActions, public testing::WithParamInterface<InsertableCase>
{
};

TEST_P(DraftInsertable, OnlyWithAFieldADraftAndNothingRunning)
{
    const InsertableCase &row = GetParam();
    AppModel &model = starterModel();
    if (row.target) {
        field = std::make_shared<test::FakeDestination>();
        model.captureTarget();
    }
    model.setDraft(row.draft);
    model.setShowingTransform(row.showingTransform);
    operations.setPhase(row.phase);

    EXPECT_EQ(model.canInsertDraft(), row.insertable);
    // Called even when canInsertDraft() is false, to show that insertDraft() refuses by itself and
    // does not rely on a disabled button.
    model.insertDraft();
    // No finished dictation exists here, so an accepted draft goes out as a new request.
    EXPECT_EQ(operations.processed.size(), row.insertable ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Model, DraftInsertable, testing::ValuesIn(kInsertable),
                         [](const auto &info) { return std::string(info.param.name); });

// An account change that must forget the field captured under the account before it.
struct AccountChangeCase
{
    const char *name;
    std::optional<AuthSession> next;
};

const AccountChangeCase kAccountChanges[] = {
    {"signOut", std::nullopt},
    {"otherAccount",
     AuthSession(u"u-2"_s, u"tok-2"_s, u"u-2@example.com"_s, AccountStatus::active, false)},
};

class AccountChange : public DraftActions, public testing::WithParamInterface<AccountChangeCase>
{
};

// The next account's draft must not go into a field captured under the previous one.
TEST_P(AccountChange, ForgetsTheCapturedField)
{
    AppModel &model = readyModel();
    field = std::make_shared<test::FakeDestination>();
    model.captureTarget();
    ASSERT_TRUE(model.target());

    // One row sets no session and the other a different user, so both signing out and switching
    // straight to another account are covered.
    model.setSession(GetParam().next);

    EXPECT_FALSE(model.target());
    EXPECT_FALSE(model.targetName());
    // With a draft in place, canInsertDraft() can be false only because the field is gone, not
    // because the draft is empty.
    model.setDraft(u"next account's words"_s);
    EXPECT_FALSE(model.canInsertDraft());
}

INSTANTIATE_TEST_SUITE_P(Model, AccountChange, testing::ValuesIn(kAccountChanges),
                         [](const auto &info) { return std::string(info.param.name); });

class DraftInsertion : public DraftActions
{
protected:
    // A dictation whose result became the draft, not inserted.
    AppModel &afterDictation(const QString &text)
    {
        AppModel &model = readyModel();
        field = std::make_shared<test::FakeDestination>();
        model.startDictation(false);
        EXPECT_EQ(operations.listened.size(), 1);
        // Insertion is refused while an operation runs, so the dictation has to be over before the
        // tests call insertDraft().
        operations.setPhase(Phase::atRest);
        OperationResult result;
        // The result takes the id of the operation just started. That id, together with the
        // unchanged text, ties the draft to its dictation.
        result.id = operations.operationID();
        result.kind = OperationKind::dictation;
        result.raw = text;
        result.text = text;
        result.createdAt = QDateTime::currentDateTimeUtc();
        operations.finished = result;
        // Handing the result to the model is what turns its text into the draft; setting
        // operations.finished alone does not go through the model.
        model.handleResult(result.toModelResult());
        EXPECT_EQ(model.draft(), text);
        return model;
    }
};

TEST_F(DraftInsertion, TheDictationsOwnResultIsInsertedAgain)
{
    afterDictation(u"see you at noon"_s);

    model->insertDraft();

    // The draft still equals the result, so the same operation is inserted again and no new
    // request is made.
    EXPECT_EQ(operations.insertedAgain, QList<QUuid>{operations.operationID()});
    EXPECT_TRUE(operations.processed.isEmpty());
}

TEST_F(DraftInsertion, AnEditedDraftGoesAsANewOperationWhateverTheSetting)
{
    AppModel &model = afterDictation(u"see you at noon"_s);
    // The setting is turned off to show that it does not apply: the user asked for this insertion,
    // so the request below still has automaticallyInsert set.
    model.setAutomaticInsertion(false);
    // Changing "noon" to "one" is enough to cut the tie to the finished dictation.
    model.setDraft(u"see you at one"_s);

    model.insertDraft();

    EXPECT_TRUE(operations.insertedAgain.isEmpty());
    ASSERT_EQ(operations.processed.size(), 1);
    const OperationRequest &request = operations.processed.first();
    EXPECT_EQ(request.kind, OperationKind::dictation);
    EXPECT_EQ(request.source, u"see you at one"_s);
    EXPECT_EQ(request.target, field);
    EXPECT_TRUE(request.external);
    EXPECT_TRUE(request.automaticallyInsert);
    EXPECT_EQ(request.instructions, std::nullopt);
    EXPECT_TRUE(request.entries.isEmpty());
    EXPECT_EQ(request.writing.modeID, model.styleID());
    // The draft was typed, not spoken, so there is no speech engine to record.
    EXPECT_EQ(request.writing.engine, std::nullopt);
    EXPECT_TRUE(request.transform) << "signed in: the rewrite goes through the service";
    // Checks that the validity function is set before the next line calls it.
    ASSERT_TRUE(request.isValid);
    EXPECT_TRUE(request.isValid());

    // Signed out since: the request no longer applies.
    model.finishSignOut(false);
    // The same request object changes its answer, so validity is worked out at each call and not
    // fixed when the request is made.
    EXPECT_FALSE(request.isValid());
}

TEST_F(DraftInsertion, AResultNoLongerValidIsNotInsertedAgain)
{
    AppModel &model = afterDictation(u"see you at noon"_s);
    model.finishSignOut(false);
    // The field is remembered across the sign-out for this test.
    model.captureTarget();
    // The text matches the finished result exactly, so the second insertion is ruled out by the
    // sign-out and not by an edit.
    model.setDraft(u"see you at noon"_s);

    model.insertDraft();

    EXPECT_TRUE(operations.insertedAgain.isEmpty());
    // The words still go into the field, but as a new request without a rewrite.
    ASSERT_EQ(operations.processed.size(), 1);
    EXPECT_FALSE(operations.processed.first().transform) << "signed out: no rewrite";
}

} // namespace
