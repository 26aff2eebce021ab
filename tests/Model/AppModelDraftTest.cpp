#include "Model/AppModel.h"

#include "Model/AppModelTexts.h"
#include "ModelTestEnvironment.h"

#include "Shared/SharedStore.h"
#include "fake/FakePasteboard.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class Draft : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        makeModel();
    }

    static Operations::Result result(const QUuid &id, const QString &text)
    {
        Operations::Result result;
        result.id = id;
        result.kind = u"dictation"_s;
        result.raw = text;
        result.text = text;
        result.message = u"saved in your draft."_s;
        result.modeID = u"clean"_s;
        result.shape = u"message"_s;
        result.createdAt = QDateTime::currentDateTimeUtc();
        return result;
    }

    QStringList historyTexts() const
    {
        QStringList texts;
        for (const DictationResult &entry : model->store()->history())
            texts.append(entry.text);
        return texts;
    }

    // No account owns the store any more: every history write is refused.
    void lockStore() { model->store()->accountData().activate(std::nullopt); }

    AccountDataStore &recordStore() const { return model->store()->accountData(); }
    std::optional<QByteArray> recoveryRecord() const
    {
        return recordStore().localValue(u"recovery"_s, std::nullopt);
    }
};

TEST_F(Draft, ADraftAtTheLimitIsSavedAndOneUnitMoreIsRefused)
{
    const QString atLimit(maxDraftLength, u'a');
    model->setDraft(atLimit);
    EXPECT_EQ(model->store()->scratchpad(), atLimit);
    EXPECT_FALSE(model->message());

    model->setDraft(atLimit + u'b');
    EXPECT_EQ(model->store()->scratchpad(), atLimit);
    EXPECT_EQ(model->message(), QString(draftOverLimitText));
    EXPECT_EQ(model->draft().size(), maxDraftLength + 1);

    // Nor may it be replaced: it is kept nowhere else.
    EXPECT_FALSE(model->replaceDraftSavingHistory(u"other"_s));
    EXPECT_EQ(model->message(), QString(draftTooLongToReplaceText));
    EXPECT_EQ(model->draft().size(), maxDraftLength + 1);
}

TEST_F(Draft, TheSameResultReportedTwiceIsArchivedOnce)
{
    const QUuid id = QUuid::createUuid();
    model->handleResult(result(id, u"hello there"_s));
    model->handleResult(result(id, u"hello there"_s));

    EXPECT_EQ(historyTexts(), QStringList{u"hello there"_s});
    EXPECT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->draft(), u"hello there"_s);
    const DictationResult &entry = model->history().first();
    EXPECT_EQ(entry.originPlatform, u"mac"_s);
    EXPECT_EQ(entry.operationKind, u"dictation"_s);
    EXPECT_EQ(entry.shape, u"message"_s);
    EXPECT_EQ(entry.source, DictationResult::Source::app);

    // The same operation with a changed text is kept again.
    model->handleResult(result(id, u"hello there."_s));
    EXPECT_EQ(historyTexts().size(), 2);
}

TEST_F(Draft, AResultKeepsTheOldDraftInTheHistory)
{
    model->setDraft(u"my notes"_s);
    model->handleResult(result(QUuid::createUuid(), u"dictated"_s));

    EXPECT_EQ(model->draft(), u"dictated"_s);
    EXPECT_TRUE(historyTexts().contains(u"my notes"_s));
    EXPECT_EQ(model->message(), u"saved in your draft."_s);
    ASSERT_TRUE(model->outcome());
    EXPECT_EQ(model->outcome()->kind, AppModel::Outcome::Kind::transcribed);
}

// A screenshot reply's words are the request built for the service: only the reply is kept.
TEST_F(Draft, AScreenshotReplyKeepsOnlyItsReplyInTheHistory)
{
    Operations::Result reply = result(QUuid::createUuid(), u"see you at six"_s);
    reply.kind = u"screenshotReply"_s;
    reply.raw = u"What I want to say, roughly: yes"_s;
    model->handleResult(reply);

    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first().text, u"see you at six"_s);
    EXPECT_EQ(model->history().first().rawTranscript, QString());
    EXPECT_EQ(model->history().first().source, DictationResult::Source::screenshot);

    // A failed reply has no text: nothing of it enters the history.
    Operations::Result failed = result(QUuid::createUuid(), QString());
    failed.kind = u"screenshotReply"_s;
    failed.raw = u"What I want to say, roughly: no"_s;
    model->handleResult(failed);
    EXPECT_EQ(historyTexts(), QStringList{u"see you at six"_s});
}

// What shows on the status line between a result's review and its automatic insertion.
struct InsertedLineCase
{
    const char *name;
    bool sameOperation;
    std::optional<QString> lineBetween;
    QString expected;
};

const InsertedLineCase kInsertedLines[] = {
    {"ownReviewLine", true, std::nullopt, u"inserted into Editor."_s},
    {"anotherOperationsLine", false, std::nullopt, u"ready to review."_s},
    {"aProblemSince", true, u"the microphone is busy."_s, u"the microphone is busy."_s},
};

class InsertedLine : public Draft, public testing::WithParamInterface<InsertedLineCase>
{
};

TEST_P(InsertedLine, ReplacesOnlyTheOperationsOwnReview)
{
    const InsertedLineCase &row = GetParam();
    const QUuid id = QUuid::createUuid();
    Operations::Result review = result(row.sameOperation ? id : QUuid::createUuid(), u"hi"_s);
    review.message = u"ready to review."_s;
    model->handleResult(review);
    if (row.lineBetween)
        model->reportProblem(*row.lineBetween);

    Operations::Result inserted = result(id, u"hi"_s);
    inserted.inserted = true;
    inserted.message = u"inserted into Editor."_s;
    model->handleResult(inserted);

    EXPECT_EQ(model->message(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Model, InsertedLine, testing::ValuesIn(kInsertedLines),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Draft, ATransformPanelResultLeavesTheDraftAndTheStatusLine)
{
    model->setDraft(u"draft text"_s);
    const QUuid id = QUuid::createUuid();
    model->setTransformOperationID(id);
    Operations::Result preview = result(id, u"Rewritten."_s);
    preview.message = u"ready to review."_s;

    model->handleResult(preview);

    EXPECT_EQ(model->draft(), u"draft text"_s);
    EXPECT_FALSE(model->message());
    EXPECT_FALSE(model->outcome());
    EXPECT_EQ(model->transformStatus(), u"preview ready. your draft is unchanged."_s);
}

TEST_F(Draft, PartialWordsAreKeptForRecoveryUntilAResultArrives)
{
    model->handlePartial(u"half a sen"_s);
    EXPECT_EQ(model->liveText(), u"half a sen"_s);
    EXPECT_EQ(recoveryRecord(), QByteArray("half a sen"));

    model->handleResult(result(QUuid::createUuid(), u"half a sentence"_s));
    EXPECT_EQ(model->recovery(), QString());
    EXPECT_FALSE(recoveryRecord());
}

// The final words' record goes into the commit of the result that follows them; nothing of its
// own lands after that commit, where it would undo what the commit wrote.
struct FinalWordsCase
{
    const char *name;
    qsizetype length;
    // What the record holds once the event loop has turned: none when the result took them.
    bool recordKeepsTheWords;
};

const FinalWordsCase kFinalWords[] = {
    {"WordsWithinTheLimitLeaveNoRecord", 15, false},
    // The history cannot hold the text: the record keeps the words the partial did not have.
    {"WordsOverTheLimitStayInTheRecord", maxDraftLength + 1, true},
};

class FinalWords : public Draft, public testing::WithParamInterface<FinalWordsCase>
{
};

TEST_P(FinalWords, GoWithTheResultsCommit)
{
    const FinalWordsCase &row = GetParam();
    const QString words = QString(u"half a sentence"_s).leftJustified(row.length, u'a');
    model->handlePartial(u"half a sen"_s);
    model->handleFinalWords(words);
    EXPECT_EQ(model->liveText(), words);
    EXPECT_EQ(model->recovery(), words);

    model->handleResult(result(QUuid::createUuid(), words));
    QCoreApplication::processEvents();

    EXPECT_EQ(recoveryRecord(),
              row.recordKeepsTheWords ? std::optional(words.toUtf8()) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Draft, FinalWords, testing::ValuesIn(kFinalWords),
                         [](const auto &info) { return std::string(info.param.name); });

// While a rewrite runs, nothing keeps the final words: they are written on their own.
TEST_F(Draft, FinalWordsNoResultTakesAreWrittenAlone)
{
    model->handlePartial(u"half a sen"_s);
    model->handleFinalWords(u"half a sentence"_s);

    QCoreApplication::processEvents();

    EXPECT_EQ(recoveryRecord(), QByteArray("half a sentence"));
}

// Loading an account reads the recovery back from its record: the final words heard under the
// account until then are in that record first.
TEST_F(Draft, FinalWordsAreWrittenBeforeAnAccountLoads)
{
    model->handleFinalWords(u"half a sentence"_s);

    model->loadAccount();

    EXPECT_EQ(recoveryRecord(), QByteArray("half a sentence"));
    EXPECT_EQ(model->recovery(), u"half a sentence"_s);
}

TEST_F(Draft, RecoveredWordsReplaceTheDraftKeepingIt)
{
    model->setDraft(u"before"_s);
    model->handlePartial(u"lost words"_s);

    model->recoverUnfinishedWords();

    EXPECT_EQ(model->draft(), u"lost words"_s);
    EXPECT_TRUE(historyTexts().contains(u"before"_s));
    EXPECT_EQ(model->recovery(), QString());
    EXPECT_FALSE(recoveryRecord());
}

// A failed history write used to lose the draft: it was archived "successfully" into
// nowhere and then replaced.
TEST_F(Draft, ADraftWhoseHistoryWriteFailsIsNotReplaced)
{
    model->setDraft(u"only copy"_s);
    lockStore();

    EXPECT_FALSE(model->replaceDraftSavingHistory(u"new"_s));
    EXPECT_EQ(model->draft(), u"only copy"_s);
    EXPECT_EQ(model->message(), QString(AccountDataStore::saveFailedText));

    model->archiveAndClearDraft();
    EXPECT_EQ(model->draft(), u"only copy"_s);
}

// The history cannot hold a draft over the limit, so a result arriving goes to the history
// and the draft stays: it is kept nowhere else.
TEST_F(Draft, AResultLeavesADraftOverTheLimitInPlace)
{
    const QString overLimit(maxDraftLength + 1, u'a');
    model->setDraft(overLimit);

    model->handleResult(result(QUuid::createUuid(), u"dictated"_s));

    EXPECT_EQ(model->draft(), overLimit);
    EXPECT_EQ(historyTexts(), QStringList{u"dictated"_s});
    EXPECT_EQ(model->message(), QString(draftTooLongToReplaceText));
    EXPECT_FALSE(model->undoDraft());
}

TEST_F(Draft, AResultKeepsTheDraftAndTheRecoveryWhenTheHistoryCannotBeWritten)
{
    model->setDraft(u"only copy"_s);
    model->handlePartial(u"spoken words"_s);
    lockStore();

    model->handleResult(result(QUuid::createUuid(), u"spoken words"_s));

    EXPECT_EQ(model->draft(), u"only copy"_s);
    // The words are in neither the draft nor the history: the recovery keeps them.
    EXPECT_EQ(model->recovery(), u"spoken words"_s);
    EXPECT_EQ(model->message(), QString(AccountDataStore::saveFailedText));
}

TEST_F(Draft, ARecoveryWhoseDraftCannotBeArchivedStays)
{
    model->setDraft(u"only copy"_s);
    model->handlePartial(u"lost words"_s);
    lockStore();

    model->recoverUnfinishedWords();

    EXPECT_EQ(model->draft(), u"only copy"_s);
    EXPECT_EQ(model->recovery(), u"lost words"_s);
}

// Editing the draft while a dictation listens cancels the dictation. The words it hands
// back go to the history; the edit stays the draft.
TEST_F(Draft, EditingTheDraftWhileListeningKeepsTheEdit)
{
    model->setDraft(u"first"_s);
    operations.cancels = operations.quietCancels = 0;
    operations.setPhase(Operations::Phase::listening);
    operations.words = u"words heard so far"_s;

    model->setDraft(u"first, edited"_s);

    EXPECT_EQ(operations.cancels, 1);
    EXPECT_EQ(operations.quietCancels, 1);
    EXPECT_EQ(model->draft(), u"first, edited"_s);
    EXPECT_EQ(model->store()->scratchpad(), u"first, edited"_s);
    EXPECT_TRUE(historyTexts().contains(u"words heard so far"_s));
    EXPECT_FALSE(historyTexts().contains(u"first, edited"_s));
    EXPECT_FALSE(model->undoDraft());
}

TEST_F(Draft, AssigningTheDraftFromAResultCancelsNothing)
{
    operations.setPhase(Operations::Phase::processing);
    model->handleResult(result(QUuid::createUuid(), u"done"_s));

    EXPECT_EQ(operations.cancels, 0);
    EXPECT_EQ(model->draft(), u"done"_s);
}

// Copying the draft, or the controller's current result by its id, to the clipboard.
struct CopyCase
{
    const char *name;
    // The controller's finished result: none, or its kind, text and words.
    std::optional<OperationKind> resultKind;
    const char *resultText;
    // Ask by the result's id, by another id, or for the draft.
    enum class Ask
    {
        draft,
        resultID,
        otherID
    } ask;
    bool writeFails;
    bool copied;
    std::optional<const char *> board; // what the clipboard holds afterwards
    std::optional<const char *> message;
};

class Copy : public Draft, public testing::WithParamInterface<CopyCase>
{
protected:
    void SetUp() override
    {
        Draft::SetUp();
        Pasteboard::install(&board);
    }
    void TearDown() override { Pasteboard::install(nullptr); }

    FakePasteboard board;
};

constexpr const char *copiedMessage = "copied.";
constexpr const char *failedMessage = "copy failed. select the draft text and copy it manually.";

const CopyCase copyCases[] = {
    {"TheDraftWithoutAnID", std::nullopt, "", CopyCase::Ask::draft, false, true, "the draft",
     copiedMessage},
    {"TheCurrentResultByItsID", OperationKind::dictation, "the result", CopyCase::Ask::resultID,
     false, true, "the result", copiedMessage},
    {"ACommandWithoutTextGivesItsWords", OperationKind::command, "", CopyCase::Ask::resultID, false,
     true, "open the mail", copiedMessage},
    {"AnotherResultsIDCopiesNothing", OperationKind::dictation, "the result",
     CopyCase::Ask::otherID, false, false, std::nullopt, std::nullopt},
    {"AnIDWithoutAResultCopiesNothing", std::nullopt, "", CopyCase::Ask::otherID, false, false,
     std::nullopt, std::nullopt},
    {"AFailedWriteSaysSo", OperationKind::dictation, "the result", CopyCase::Ask::resultID, true,
     false, std::nullopt, failedMessage},
};

TEST_P(Copy, PutsTheTextOnTheClipboard)
{
    const CopyCase &row = GetParam();
    model->setDraft(u"the draft"_s);
    model->setMessage(std::nullopt);
    const QUuid id = QUuid::createUuid();
    if (row.resultKind) {
        OperationResult finished;
        finished.id = id;
        finished.kind = *row.resultKind;
        finished.raw = u"open the mail"_s;
        finished.text = QString::fromUtf8(row.resultText);
        operations.finished = finished;
    }
    board.setWriteFails(row.writeFails);

    std::optional<QUuid> asked;
    if (row.ask == CopyCase::Ask::resultID)
        asked = id;
    else if (row.ask == CopyCase::Ask::otherID)
        asked = QUuid::createUuid();
    EXPECT_EQ(model->copyResult(asked), row.copied);

    EXPECT_EQ(board.plainText(),
              row.board ? std::optional(QString::fromUtf8(*row.board)) : std::optional<QString>());
    EXPECT_EQ(model->message(), row.message ? std::optional(QString::fromUtf8(*row.message))
                                            : std::optional<QString>());
}

INSTANTIATE_TEST_SUITE_P(Draft, Copy, testing::ValuesIn(copyCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
