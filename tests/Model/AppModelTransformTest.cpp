#include "Model/AppModel.h"

#include "StarterFixture.h"

#include "Model/OperationRequest.h"
#include "Model/OperationResult.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// A field that holds the text just inserted into the captured one, selected.
class InsertedText final : public InsertionDestination
{
public:
    InsertedText(std::shared_ptr<InsertionDestination> captured, QString text)
        : m_captured(std::move(captured)), m_text(std::move(text))
    {
    }

    QString appName() const override { return u"Editor"_s; }
    std::optional<QString> selectedText() const override { return m_text; }
    std::optional<QString> surroundingContext() const override { return std::nullopt; }
    bool isSameField(const InsertionDestination &other) const override
    {
        // Compares addresses, so only the very object passed in as captured matches; another
        // destination with the same application name and text is still a different field.
        return &other == m_captured.get();
    }
    QCoro::Task<InsertResult> insert(QString, std::stop_token, BeforeText) override
    {
        // Reports success without a receipt and writes nothing, which is why the parameters have
        // no names.
        co_return Inserted{};
    }

private:
    std::shared_ptr<InsertionDestination> m_captured;
    QString m_text;
};

// A receipt whose target cannot vanish, since the receipt shares its ownership. Undo reports
// success and leaves the target as it is.
class LiveReceipt final : public InsertionReceipt
{
public:
    explicit LiveReceipt(std::shared_ptr<InsertionDestination> target) : m_target(std::move(target))
    {
    }

    std::shared_ptr<InsertionDestination> liveTarget() const override { return m_target; }
    QCoro::Task<std::expected<void, InsertError>> undo() override { co_return {}; }

private:
    std::shared_ptr<InsertionDestination> m_target;
};

class Transform : public test::StarterFixture
{
protected:
    // A signed-in model with the draft open in the palette.
    AppModel &draftSession(const QString &draft)
    {
        AppModel &model = readyModel();
        model.setDraft(draft);
        // Has to follow setDraft: the session takes its source from the draft at this point, and a
        // later edit of the draft counts as a change.
        model.prepareDraftTransform();
        return model;
    }

    // The controller finished the operation with this text.
    OperationResult finish(const QString &text, const QString &original)
    {
        OperationResult result;
        // The result borrows the ID the controller holds now, so it belongs to the operation
        // started last. With another ID it would not be the session's own.
        result.id = operations.operationID();
        result.kind = OperationKind::transform;
        result.raw = original;
        result.text = text;
        result.original = original;
        result.message = u"ready to review."_s;
        result.createdAt = QDateTime::currentDateTimeUtc();
        operations.finished = result;
        // The phase changes last, so whatever reacts to the controller coming to rest already
        // finds the result in place.
        operations.setPhase(Operations::Phase::atRest);
        return result;
    }
};

// One run that must not start. The test passes typed as the third argument of runTransform and
// leaves the format and the title empty.
struct RefusedRunCase
{
    const char *name;
    QString draft;
    TransformAction action;
    std::optional<TargetLanguage> language;
    QString typed;
    // None: nothing is said.
    std::optional<QString> status;
};

// A custom action with only blanks typed is the one silent row; a draft of only blanks gets an
// explanation instead. The asSpoken row shows that a language value can be present and still name
// nothing to translate into.
const RefusedRunCase kRefusedRuns[] = {
    {"translateWithoutLanguage",
     u"hello"_s,
     TransformAction::translate,
     std::nullopt,
     {},
     u"choose a language to translate into."_s},
    {"translateAsSpoken",
     u"hello"_s,
     TransformAction::translate,
     TargetLanguage::asSpoken,
     {},
     u"choose a language to translate into."_s},
    {"customWithNothingTyped", u"hello"_s, TransformAction::custom, std::nullopt, u"  "_s,
     std::nullopt},
    {"onlySpaces",
     u"   \n"_s,
     TransformAction::polish,
     std::nullopt,
     {},
     u"there's nothing to rewrite."_s},
    {"sourceOverTheLimit",
     QString(20'001, u'a'),
     TransformAction::polish,
     std::nullopt,
     {},
     u"that's too long to rewrite. shorten it and try again."_s},
};

class RefusedRun : public Transform, public testing::WithParamInterface<RefusedRunCase>
{
};

TEST_P(RefusedRun, SaysWhyInThePanelAndStartsNothing)
{
    const RefusedRunCase &row = GetParam();
    AppModel &model = draftSession(row.draft);
    // Holds for each row, even the blank and the 20,001-character draft: opening the panel does
    // not judge the source, the run does.
    ASSERT_TRUE(model.showingTransform());

    model.runTransform(row.action, row.language, row.typed, std::nullopt, std::nullopt);

    EXPECT_EQ(model.transformStatus(), row.status);
    EXPECT_TRUE(operations.processed.isEmpty());
    // The outcome is where openTransformForSelection reports its problems. A refusal inside an
    // open panel belongs in transformStatus alone.
    EXPECT_FALSE(model.outcome());
}

INSTANTIATE_TEST_SUITE_P(Model, RefusedRun, testing::ValuesIn(kRefusedRuns),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Transform, ARunAfterTheSourceChangedIsRefused)
{
    AppModel &model = draftSession(u"draft text"_s);
    // Listening after the panel was opened is enough for a refusal, although the draft text itself
    // has not changed.
    operations.setPhase(Operations::Phase::listening);
    model.runTransform(TransformAction::polish, std::nullopt, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(model.transformStatus(), u"the source changed. close this panel and start again."_s);

    // Back at rest first, so that the second refusal does not depend on the controller still
    // listening.
    operations.setPhase(Operations::Phase::atRest);
    model.prepareForTermination();
    model.runTransform(TransformAction::polish, std::nullopt, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(model.transformStatus(), u"the source changed. close this panel and start again."_s);
    EXPECT_TRUE(operations.processed.isEmpty());
}

TEST_F(Transform, ADraftRewriteAppliesItsFormatAndReplacesTheDraftKeepingTheOld)
{
    AppModel &model = draftSession(u"draft text"_s);
    // The tone is saved under the email format only. The run names that format, and this is how
    // "formal" reaches request.writing.modeID without the model's own style being set.
    FormatWritingPreferences email = model.store()->formatPreferences(u"email"_s);
    email.toneID = u"formal"_s;
    model.store()->setFormatPreferences(email, u"email"_s);

    model.runTransform(TransformAction::writingChoices, std::nullopt, {}, u"email"_s, std::nullopt);

    ASSERT_EQ(operations.processed.size(), 1);
    const OperationRequest &request = operations.processed.first();
    EXPECT_EQ(request.kind, OperationKind::transform);
    EXPECT_EQ(request.source, u"draft text"_s);
    // A draft has no field to go to: no target, not external, and no insertion on its own. The
    // result waits for applyTransformResult.
    EXPECT_FALSE(request.target);
    EXPECT_FALSE(request.external);
    EXPECT_FALSE(request.automaticallyInsert);
    EXPECT_EQ(request.writing.modeID, u"formal"_s);
    EXPECT_EQ(request.writing.shape, u"email"_s);
    EXPECT_FALSE(request.writing.engine);
    ASSERT_TRUE(request.instructions);
    EXPECT_TRUE(request.instructions->contains(
        u"Apply the chosen format and its saved tone, capitalization, punctuation and output "
        "language."_s));
    // Turning the source into another format would clash with a rule to keep its form, so the rule
    // is left out here; the translation test below expects it.
    EXPECT_FALSE(request.instructions->contains(TransformAction::preservationRule()));
    EXPECT_EQ(model.transformOperationID(), operations.operationID());
    // No title was passed, so it comes from the action. A title that is passed wins, as "to Hindi"
    // does in the next test.
    EXPECT_EQ(model.transformActionTitle(), u"turn into\u2026"_s);

    finish(u"Dear team, draft text."_s, u"draft text"_s);
    model.applyTransformResult();

    EXPECT_EQ(model.draft(), u"Dear team, draft text."_s);
    // The replaced text is kept in two places, as the draft to go back to and as the first history
    // entry.
    EXPECT_EQ(model.undoDraft(), u"draft text"_s);
    EXPECT_EQ(model.history().first().text, u"draft text"_s);
    EXPECT_EQ(model.message(),
              u"transform applied to your draft. the original is available below."_s);
    EXPECT_FALSE(model.showingTransform());
}

TEST_F(Transform, AnActionOtherThanAFormatKeepsTheSourcesForm)
{
    AppModel &model = draftSession(u"draft text"_s);

    model.runTransform(TransformAction::translate, TargetLanguage::hindi, {}, std::nullopt,
                       u"to Hindi"_s);

    ASSERT_EQ(operations.processed.size(), 1);
    const std::optional<QString> &instructions = operations.processed.first().instructions;
    ASSERT_TRUE(instructions);
    EXPECT_TRUE(instructions->contains(TransformAction::preservationRule()));
    EXPECT_TRUE(instructions->contains(u"Translate the source into Hindi"_s));
    EXPECT_EQ(model.transformActionTitle(), u"to Hindi"_s);
}

TEST_F(Transform, ADraftEditedWhileTheRewriteRanIsLeftAlone)
{
    AppModel &model = draftSession(u"draft text"_s);
    model.runTransform(TransformAction::shorten, std::nullopt, {}, std::nullopt, std::nullopt);
    finish(u"short"_s, u"draft text"_s);
    // Edited after the result arrived: its original is "draft text" but the draft now reads "draft
    // text, edited". Applying it would lose the edit, so the panel stays open with the result
    // still there to copy.
    model.setDraft(u"draft text, edited"_s);

    model.applyTransformResult();

    EXPECT_EQ(model.draft(), u"draft text, edited"_s);
    EXPECT_EQ(model.transformStatus(), u"the draft changed. copy the result or start again."_s);
    EXPECT_TRUE(model.showingTransform());
}

TEST_F(Transform, ASelectionOpensTheSessionOnItsText)
{
    AppModel &model = readyModel();
    model.setQuickTransformAvailable(true);
    field = std::make_shared<test::FakeDestination>();
    field->name = u"Editor"_s;
    field->selection = u"selected words"_s;

    model.openTransformForSelection(false);

    EXPECT_TRUE(model.showingTransform());
    EXPECT_TRUE(model.transformQuick());
    EXPECT_EQ(model.transformSource(), u"selected words"_s);
    EXPECT_EQ(model.transformDestinationName(), u"Editor"_s);
    EXPECT_EQ(model.transformInitialAction(), TransformAction::writingChoices);
    EXPECT_FALSE(model.transformingLastInsertion());

    model.runTransform(TransformAction::polish, std::nullopt, {}, std::nullopt, std::nullopt);
    ASSERT_EQ(operations.processed.size(), 1);
    // The request carries the captured field itself, so the result returns to where the selection
    // came from.
    EXPECT_EQ(operations.processed.first().target, field);
    EXPECT_TRUE(operations.processed.first().external);

    finish(u"Selected words."_s, u"selected words"_s);
    model.applyTransformResult();
    // For a selection, applying asks the controller to insert that operation's result instead of
    // changing the draft. The panel is still open afterwards, whereas a draft session closes at
    // once.
    EXPECT_EQ(operations.insertedAgain, (QList<QUuid>{operations.operationID()}));
    EXPECT_TRUE(model.showingTransform());
}

TEST_F(Transform, NothingSelectedRightAfterAnInsertionTransformsTheInsertedText)
{
    AppModel &model = readyModel();
    field = std::make_shared<test::FakeDestination>();
    OperationResult inserted;
    inserted.id = operations.operationID();
    inserted.text = u"just inserted"_s;
    inserted.inserted = true;
    // The field has no selection, so the source has to come by way of the last insertion. The
    // receipt's live target recognises field by address and reports "just inserted", the same text
    // as the result.
    inserted.receipt =
        std::make_shared<LiveReceipt>(std::make_shared<InsertedText>(field, u"just inserted"_s));
    operations.finished = inserted;

    model.openTransformForSelection(true);

    EXPECT_TRUE(model.showingTransform());
    EXPECT_FALSE(model.transformQuick());
    EXPECT_TRUE(model.transformingLastInsertion());
    EXPECT_EQ(model.transformSource(), u"just inserted"_s);
}

TEST_F(Transform, NothingSelectedElsewhereSaysSo)
{
    AppModel &model = readyModel();
    field = std::make_shared<test::FakeDestination>();
    model.openTransformForSelection(false);
    EXPECT_FALSE(model.showingTransform());
    EXPECT_EQ(model.outcome()->text,
              u"select text to transform, or leave your last insertion unchanged."_s);

    // Without a field the capture itself fails, and the message is captureProblem instead of the
    // advice to select text.
    field.reset();
    model.openTransformForSelection(false);
    EXPECT_EQ(model.outcome()->text, QString(captureProblem));
}

TEST_F(Transform, ClosingCancelsOnlyTheSessionsOwnOperation)
{
    AppModel &model = draftSession(u"draft text"_s);
    model.runTransform(TransformAction::polish, std::nullopt, {}, std::nullopt, std::nullopt);
    const int cancels = operations.cancels;

    // Makes the controller's current operation a different one from the session's. Closing must
    // then shut the panel and leave the cancel count alone.
    operations.renewID();
    model.closeTransform();
    EXPECT_EQ(operations.cancels, cancels);
    EXPECT_FALSE(model.showingTransform());

    model.prepareDraftTransform();
    // The first operation was never finished, so the controller is brought to rest by hand before
    // the second run.
    operations.setPhase(Operations::Phase::atRest);
    model.runTransform(TransformAction::polish, std::nullopt, {}, std::nullopt, std::nullopt);
    model.closeTransform();
    EXPECT_EQ(operations.cancels, cancels + 1);
}

TEST_F(Transform, InsertLastPutsTheLastResultIntoTheFocusedField)
{
    AppModel &model = starterModel();
    // The preconditions are added one at a time: no result gives silence, a result without a field
    // gives captureProblem, and both together give one request.
    model.startCommand();
    EXPECT_TRUE(operations.processed.isEmpty());
    EXPECT_FALSE(model.outcome());

    finish(u"last words"_s, u"last words"_s);
    model.startCommand();
    EXPECT_TRUE(operations.processed.isEmpty());
    EXPECT_EQ(model.outcome()->text, QString(captureProblem));

    field = std::make_shared<test::FakeDestination>();
    model.startCommand();
    ASSERT_EQ(operations.processed.size(), 1);
    const OperationRequest &request = operations.processed.first();
    EXPECT_EQ(request.kind, OperationKind::transform);
    EXPECT_EQ(request.source, u"last words"_s);
    // With no instructions there is no rewrite to ask for; the last text is the source as it
    // stands and goes into the field by itself.
    EXPECT_FALSE(request.instructions);
    EXPECT_EQ(request.target, field);
    EXPECT_TRUE(request.external);
    EXPECT_TRUE(request.automaticallyInsert);
}

TEST_F(Transform, InsertLastWithAnEmptyResultDoesNothing)
{
    AppModel &model = starterModel();
    field = std::make_shared<test::FakeDestination>();
    finish(QString(), u"words"_s);

    model.startCommand();

    EXPECT_TRUE(operations.processed.isEmpty());
    // A field is available, yet no capture took place: the empty result ends the command before
    // that step.
    EXPECT_TRUE(capturedFrom.isEmpty());
}

} // namespace
