#include "ModelTestEnvironment.h"

#include "Desktop/Feedback.h"
#include "FakeDestination.h"
#include "FakeSpeechSource.h"
#include "Model/AppModelKeys.h"
#include "Model/AppModelTexts.h"
#include "Model/OperationController.h"
#include "Shared/SharedStore.h"
#include "Store/SqliteConnection.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

// The model with the real controller as its operations: the controller's callbacks are the
// model's handlers.
class AppModelOperationsTest : public ModelTestEnvironment, public testing::Test
{
protected:
    AppModel &makeWiredModel()
    {
        AppModel::Environment given = environment();
        given.operations = &controller;
        model = std::make_unique<AppModel>(given);
        return *model;
    }

    OperationRequest draftRequest(const QString &source)
    {
        OperationRequest request;
        request.kind = OperationKind::transform;
        request.source = source;
        return request;
    }

    // A dictation into the destination that has heard "meet me at noon" and saved it for
    // recovery; the reader sees the store as another process does.
    void listenUntilHeard(const std::shared_ptr<FakeDestination> &destination,
                          const std::shared_ptr<FakeSpeechSource> &speech, SharedStore &reader)
    {
        OperationRequest request;
        request.kind = OperationKind::dictation;
        request.target = destination;
        request.external = true;
        request.automaticallyInsert = true;
        ASSERT_TRUE(controller.startListening(std::move(request), speech));
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state() == OperationState::listening; },
                                    20'000));
        speech->speak(u"meet me at noon"_s);
        ASSERT_TRUE(reader.accountData().localValue(QString(recoveryValueName), std::nullopt));
    }

    OperationController controller;
    std::unique_ptr<AppModel> model;
};

// The file change counter of an SQLite database (header bytes 24 to 27). Each commit in the
// rollback journal raises it; other processes notice changes by it.
quint32 changeCounter(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(28);
    return header.size() < 28 ? 0 : qFromBigEndian<quint32>(header.constData() + 24);
}

// While the text goes into the other application, another process already finds the words in
// the history and the draft, and the recovery gone: all of it from one commit.
TEST_F(AppModelOperationsTest, TheWordsAreDurableInOneCommitBeforeTheyGoIn)
{
    makeWiredModel();
    const std::shared_ptr<SharedStore> reader = SharedStore::create(QString(localSuite));
    ASSERT_TRUE(reader);
    const QString database = reader->accountData().path();
    const auto speech = std::make_shared<FakeSpeechSource>();
    const auto destination = std::make_shared<FakeDestination>();
    destination->hold = true;
    ASSERT_NO_FATAL_FAILURE(listenUntilHeard(destination, speech, *reader));
    const quint32 before = changeCounter(database);

    speech->finalWords = u"meet me at noon"_s;
    controller.stopListening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !destination->inserted.isEmpty(); }, 20'000));

    const QString text = destination->inserted.first();
    EXPECT_EQ(changeCounter(database), before + 1);
    const QList<DictationResult> history = reader->history();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().text, text);
    EXPECT_EQ(history.first().rawTranscript, u"meet me at noon"_s);
    EXPECT_EQ(reader->scratchpad(), text);
    EXPECT_FALSE(reader->accountData().localValue(QString(recoveryValueName), std::nullopt));
    // The model takes the result right behind the text, whose insertion it does not hold up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->history() == history; }, 5000));

    destination->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().isAtRest(); }, 20'000));
    EXPECT_EQ(destination->field, text);
    EXPECT_EQ(reader->history(), history);
}

// Final words the record does not hold yet go into the result's commit: no write of their own
// lands beside it, before it or after it (where it would bring back words the history holds).
TEST_F(AppModelOperationsTest, TheFinalWordsRecordIsPartOfTheOneCommit)
{
    makeWiredModel();
    const std::shared_ptr<SharedStore> reader = SharedStore::create(QString(localSuite));
    ASSERT_TRUE(reader);
    const QString database = reader->accountData().path();
    const auto speech = std::make_shared<FakeSpeechSource>();
    const auto destination = std::make_shared<FakeDestination>();
    ASSERT_NO_FATAL_FAILURE(listenUntilHeard(destination, speech, *reader));
    const quint32 before = changeCounter(database);

    speech->finalWords = u"meet me at noon sharp"_s;
    controller.stopListening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().isAtRest(); }, 20'000));
    QTest::qWait(100);

    EXPECT_EQ(changeCounter(database), before + 1);
    EXPECT_FALSE(reader->accountData().localValue(QString(recoveryValueName), std::nullopt));
    EXPECT_EQ(model->recovery(), QString());
}

// The commit runs beside the insertion's checks, and the text waits for it: while another
// process holds the database's write lock, nothing goes in; once it lets go, the words are
// durable and then inserted.
TEST_F(AppModelOperationsTest, TheTextWaitsUntilTheCommitHasEnded)
{
    makeWiredModel();
    const std::shared_ptr<SharedStore> reader = SharedStore::create(QString(localSuite));
    ASSERT_TRUE(reader);
    const auto speech = std::make_shared<FakeSpeechSource>();
    const auto destination = std::make_shared<FakeDestination>();
    ASSERT_NO_FATAL_FAILURE(listenUntilHeard(destination, speech, *reader));

    std::optional<SqliteConnection> other =
        SqliteConnection::open(reader->accountData().path(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->execute("BEGIN IMMEDIATE"));
    speech->finalWords = u"meet me at noon"_s;
    controller.stopListening();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller.state() == OperationState::inserting; }, 20'000));
    QTest::qWait(400);
    EXPECT_TRUE(destination->inserted.isEmpty());
    EXPECT_TRUE(model->history().isEmpty());

    ASSERT_TRUE(other->execute("COMMIT"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().isAtRest(); }, 20'000));
    ASSERT_EQ(destination->inserted.size(), 1);
    EXPECT_EQ(destination->field, destination->inserted.first());
    const QList<DictationResult> history = reader->history();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().text, destination->inserted.first());
    EXPECT_EQ(model->history(), history);
    EXPECT_FALSE(reader->accountData().localValue(QString(recoveryValueName), std::nullopt));
}

// The text goes in once the commit has ended, not after the model and its views have taken
// the result: what the model then publishes comes after the insertion began.
TEST_F(AppModelOperationsTest, TheTextDoesNotWaitForTheModelToTakeTheResult)
{
    makeWiredModel();
    const std::shared_ptr<SharedStore> reader = SharedStore::create(QString(localSuite));
    ASSERT_TRUE(reader);
    const auto speech = std::make_shared<FakeSpeechSource>();
    const auto destination = std::make_shared<FakeDestination>();
    ASSERT_NO_FATAL_FAILURE(listenUntilHeard(destination, speech, *reader));
    std::optional<bool> insertedBeforeHistory;
    QObject::connect(model.get(), &AppModel::historyChanged, model.get(), [&] {
        if (!insertedBeforeHistory)
            insertedBeforeHistory = !destination->inserted.isEmpty();
    });

    speech->finalWords = u"meet me at noon"_s;
    controller.stopListening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().isAtRest(); }, 20'000));
    ASSERT_TRUE(insertedBeforeHistory);
    EXPECT_TRUE(*insertedBeforeHistory);
    // The insertion still reports only once the model holds the result.
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first().text, destination->inserted.first());
}

// A draft that is replaced goes to the history in the same commit as the words replacing it.
TEST_F(AppModelOperationsTest, AReplacedDraftIsKeptInTheSameCommit)
{
    AppModel &wired = makeWiredModel();
    wired.setDraft(u"an older draft"_s);
    const std::shared_ptr<SharedStore> reader = SharedStore::create(QString(localSuite));
    ASSERT_TRUE(reader);
    const quint32 before = changeCounter(reader->accountData().path());

    ASSERT_TRUE(controller.startProcessing(draftRequest(u"text for the draft"_s)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().isAtRest(); }, 20'000));

    EXPECT_EQ(changeCounter(reader->accountData().path()), before + 1);
    QStringList texts;
    for (const DictationResult &entry : reader->history())
        texts.append(entry.text);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"an older draft"_s, u"text for the draft"_s}));
    EXPECT_EQ(reader->scratchpad(), u"text for the draft"_s);
    EXPECT_EQ(wired.history(), reader->history());
}

TEST_F(AppModelOperationsTest, ResultsAndStatesReachTheModel)
{
    AppModel &wired = makeWiredModel();
    ASSERT_TRUE(controller.startProcessing(draftRequest(u"text for the draft"_s)));
    EXPECT_TRUE(wired.busy());

    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state().isAtRest(); }, 20'000));

    EXPECT_EQ(wired.draft(), u"text for the draft"_s);
    EXPECT_FALSE(wired.busy());
    EXPECT_EQ(wired.captureState(), AppModel::CaptureState::idle);
    ASSERT_TRUE(wired.outcome());
    EXPECT_EQ(wired.outcome()->kind, AppModel::Outcome::Kind::transcribed);
    EXPECT_EQ(wired.outcome()->text, u"text for the draft"_s);
}

TEST_F(AppModelOperationsTest, ARefusalIsTheModelsProblem)
{
    AppModel &wired = makeWiredModel();
    ASSERT_TRUE(controller.startProcessing(draftRequest(u"first"_s)));

    EXPECT_FALSE(controller.startProcessing(draftRequest(u"second"_s)));

    EXPECT_EQ(wired.message(), QString(busyText));
}

// The controller's cue for a dictation that began listening reaches the model's sounds.
TEST_F(AppModelOperationsTest, TheControllersCueSounds)
{
    makeWiredModel();
    OperationRequest request;
    request.kind = OperationKind::dictation;
    ASSERT_TRUE(
        controller.startListening(std::move(request), std::make_shared<FakeSpeechSource>()));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller.state() == OperationState::listening; }, 20'000));

    ASSERT_EQ(sounds.made.size(), allFeedbackCues.size());
    EXPECT_EQ(sounds.made[0]->wav, Feedback::wavData(FeedbackCue::start));
    EXPECT_EQ(sounds.made[0]->plays, 1);
    controller.cancel(true);
}

} // namespace

} // namespace talmora::test
