/*
 * Checks what startDictation() puts into the request it hands to the fake operations, and what it
 * leaves behind in the model. A start either adds a request to operations.listened or stops with a
 * text in the outcome or message. While a start runs, the choices saved for the app in front
 * replace the user's own in the model; snapshots taken before and after show that the user's
 * choices return and that the store was not written. The later tests cover the words kept from an
 * earlier run, the source of a voice command, the speech settings and the dictation key.
 */
#include "Model/AppModel.h"

#include "Model/AppModelTexts.h"
#include "StarterFixture.h"

#include "Codec/JsonCodec.h"
#include "Defaults.h"
#include "Model/OperationRequest.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// What the user's own choices are in the store.
struct StoredChoices
{
    QString format;
    // The user's format and the Editor's.
    FormatWritingPreferences preferences;
    FormatWritingPreferences email;
    PolishLevel polish;
    DictationProcessingMode processing;
    TargetLanguage language;

    // Reads the preferences of the user's current format and also those of email, the format in
    // the Editor's saved set, so a stray write under either one shows up in a comparison.
    static StoredChoices of(SharedStore &store)
    {
        return {store.outputShapeID(),
                store.formatPreferences(store.outputShapeID()),
                store.formatPreferences(u"email"_s),
                store.polishLevel(),
                store.processingMode(),
                store.defaultOutputLanguage()};
    }

    // The defaulted comparison covers every member, so a field added to the struct is compared
    // without further changes.
    friend bool operator==(const StoredChoices &, const StoredChoices &) = default;
};

class Dictation : public test::StarterFixture
{
protected:
    // The set the Editor keeps for u-1: an AI rewrite in its own tone and format.
    void saveEditorChoices(const QString &processing = u"ai"_s)
    {
        const QJsonObject choices{{"processing"_L1, processing},   {"style"_L1, u"formal"_s},
                                  {"shape"_L1, u"email"_s},        {"language"_L1, u"english"_s},
                                  {"polish"_L1, u"proper"_s},      {"casing"_L1, u"lowercase"_s},
                                  {"punctuation"_L1, u"minimal"_s}};
        // The key holds both the account id u-1 and the app id org.example.Editor, so a set
        // belongs to one account in one app. The tests that use it start from readyModel(), before
        // any dictation.
        localDefaults()->setValue(u"mac.writing.u-1.org.example.Editor"_s,
                                  json::encode(QJsonValue(choices)));
    }

    const OperationRequest &onlyRequest() const
    {
        // EXPECT is used because ASSERT needs a function that returns void. The returned reference
        // points into the list, so read it before another dictation starts.
        EXPECT_EQ(operations.listened.size(), 1);
        return operations.listened.first();
    }
};

TEST_F(Dictation, SignedOutWithAnAIChoiceFailsWithTheSignInText)
{
    AppModel &model = starterModel();
    // The AI choice is what needs an account; without a session the start is refused before any
    // listening.
    model.setProcessingMode(DictationProcessingMode::ai);

    model.startDictation(false);

    EXPECT_TRUE(operations.listened.isEmpty());
    ASSERT_TRUE(model.outcome());
    EXPECT_EQ(model.outcome()->kind, AppModel::Outcome::Kind::failed);
    EXPECT_EQ(model.outcome()->text, u"sign in to rewrite."_s);
    EXPECT_EQ(model.message(), u"sign in to rewrite."_s);
}

TEST_F(Dictation, AnAppsSavedChoicesGoIntoTheRequestAndTheUsersOwnComeBackUnwritten)
{
    AppModel &model = readyModel();
    saveEditorChoices();
    field = std::make_shared<test::FakeDestination>();
    field->name = u"Editor"_s;
    const DictationWriting own = model.currentWriting();
    // Taken after the Editor's set is saved and before the start, so that only changes made by the
    // start itself can differ.
    const StoredChoices stored = StoredChoices::of(*model.store());
    // Whenever the published tone changes, the stored choices must still be the user's.
    QList<StoredChoices> storedWhilePublished;
    // Reading the store inside the signal catches a write that is undone before startDictation()
    // returns, which a comparison before and after would miss.
    QObject::connect(&model, &AppModel::styleIDChanged,
                     [&] { storedWhilePublished.append(StoredChoices::of(*model.store())); });
    // Optionals, so that a start that never reaches onStart fails the checks below instead of
    // comparing default strings.
    std::optional<QString> toneAtStart;
    std::optional<QString> destinationAtStart;
    operations.onStart = [&] {
        toneAtStart = model.styleID();
        destinationAtStart = model.routeDestinationName();
    };

    model.startDictation(false);

    const OperationRequest &request = onlyRequest();
    EXPECT_EQ(request.kind, OperationKind::dictation);
    // The first five values are the Editor's saved ones. The engine is not part of that set and
    // stays on-device, since cloud speech was not turned on.
    EXPECT_EQ(request.writing, (WritingSnapshot{u"formal"_s, u"email"_s, u"proper"_s,
                                                u"lowercase"_s, u"minimal"_s, u"on-device"_s}));
    ASSERT_TRUE(request.dictationWriting);
    EXPECT_EQ(request.dictationWriting->mode.id, u"formal"_s);
    EXPECT_EQ(request.dictationWriting->shape.id, u"email"_s);
    EXPECT_EQ(request.dictationWriting->processing, DictationProcessingMode::ai);
    ASSERT_TRUE(request.instructions);
    EXPECT_TRUE(request.transform);
    EXPECT_EQ(request.target, field);
    EXPECT_TRUE(request.external);
    EXPECT_TRUE(request.isValid());
    EXPECT_EQ(toneAtStart, u"formal"_s);
    EXPECT_EQ(destinationAtStart, u"Editor"_s);

    // From here on the start has returned, so the model must show the user's own choices again
    // although the request keeps the Editor's.
    EXPECT_EQ(model.currentWriting(), own);
    EXPECT_EQ(model.styleID(), own.mode.id);
    EXPECT_EQ(StoredChoices::of(*model.store()), stored);
    // Without this check the loop would pass on an empty list and prove nothing about the
    // published moment.
    ASSERT_FALSE(storedWhilePublished.isEmpty());
    for (const StoredChoices &whilePublished : storedWhilePublished)
        EXPECT_EQ(whilePublished, stored);
}

// One way for a start to end, with the setup that leads to it. The choices must be restored on
// each path, including those that return early with a problem.
struct ExitCase
{
    const char *name;
    // The Editor's saved processing, or none for no saved set.
    std::optional<QString> editorProcessing;
    // False: signed in to an account that is not active yet.
    bool signedIn;
    bool onlineSpeech;
    // The beginning of the expected outcome text; no value means that the dictation starts.
    std::optional<QString> problem;
};

// The conflict row saves local processing together with a tone and format that need a rewrite, so
// the start is refused. Its text is only a prefix, because the message continues with what the
// rewrite is needed for.
const ExitCase kExits[] = {
    {"started", u"ai"_s, true, false, std::nullopt},
    {"conflictWithLocalCleanup", u"local"_s, true, false, u"AI rewrite is needed to "_s},
    {"rewriteNotReady", u"ai"_s, false, false,
     u"your account is not active. check your account before rewriting."_s},
    {"onlineSpeechWithoutPermission", u"ai"_s, true, true,
     u"online speech needs your permission to send audio to OpenAI. review speech in settings."_s},
};

class DictationExit : public Dictation, public testing::WithParamInterface<ExitCase>
{
};

TEST_P(DictationExit, RestoresTheUsersChoices)
{
    const ExitCase &row = GetParam();
    AppModel &model = readyModel();
    if (!row.signedIn)
        model.setSession(
            AuthSession(u"u-1"_s, u"tok-1"_s, QString(), AccountStatus::pending, false));
    saveEditorChoices(*row.editorProcessing);
    // Permission for online audio is not given in this test, so the row that turns cloud speech on
    // is refused.
    model.setCloudSpeech(row.onlineSpeech);
    // Both snapshots follow the whole setup, so the session and speech changes above are not
    // mistaken for effects of the start.
    const DictationWriting own = model.currentWriting();
    const StoredChoices stored = StoredChoices::of(*model.store());

    model.startDictation(false);

    // A row with a problem must leave no request behind; "started" must leave exactly one.
    EXPECT_EQ(operations.listened.size(), row.problem ? 0 : 1);
    if (row.problem) {
        ASSERT_TRUE(model.outcome());
        EXPECT_TRUE(model.outcome()->text.startsWith(*row.problem))
            << model.outcome()->text.toStdString();
    }
    EXPECT_EQ(model.currentWriting(), own);
    EXPECT_EQ(StoredChoices::of(*model.store()), stored);
}

INSTANTIATE_TEST_SUITE_P(Model, DictationExit, testing::ValuesIn(kExits),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Dictation, WithThisAppInFrontTheWordsGoToTheDraft)
{
    AppModel &model = starterModel();
    bringThisAppToFront();
    // A previous app is set on purpose: with this app in front it must not be used as the target,
    // and no capture is even tried, as the empty capturedFrom shows.
    model.setPreviousApp(RunningApplication{77, u"org.example.Chat"_s, u"Chat"_s});

    model.startDictation(false);

    const OperationRequest &request = onlyRequest();
    EXPECT_FALSE(request.external);
    EXPECT_FALSE(request.target);
    EXPECT_FALSE(request.targetProblem);
    EXPECT_FALSE(model.targetName());
    EXPECT_FALSE(model.insertionProblem());
    EXPECT_TRUE(capturedFrom.isEmpty());
    EXPECT_FALSE(request.instructions);
    EXPECT_EQ(request.writing.engine, u"on-device"_s);
}

// A missing field does not stop the dictation. The request stays external and carries the reason,
// so the model can show an insertion problem without a failed outcome.
TEST_F(Dictation, WithoutAFocusedFieldTheRequestCarriesTheCaptureProblem)
{
    AppModel &model = starterModel();

    model.startDictation(false);

    const OperationRequest &request = onlyRequest();
    EXPECT_TRUE(request.external);
    EXPECT_FALSE(request.target);
    EXPECT_EQ(request.targetProblem, QString(captureProblem));
    EXPECT_EQ(model.insertionProblem(), QString(captureProblem));
    EXPECT_FALSE(model.outcome());
}

TEST_F(Dictation, RefusalsBeforeTheStartTouchNothing)
{
    AppModel &model = starterModel();
    operations.setPhase(Operations::Phase::processing);
    model.startDictation(false);
    EXPECT_EQ(model.outcome()->text, u"finish or cancel the current operation first."_s);

    operations.setPhase(Operations::Phase::atRest);
    // 100'001 characters are over the draft limit, and the new words would have to replace a draft
    // that is too long to keep.
    model.setDraft(QString(100'001, u'a'));
    // Holds the state left by the first refusal. The draft refusal sets only the message, so the
    // outcome must still equal this value.
    const std::optional<AppModel::Outcome> before = model.outcome();
    model.startDictation(false);
    EXPECT_EQ(model.message(), QString(draftTooLongToReplaceText));
    EXPECT_EQ(model.outcome(), before);
    EXPECT_TRUE(operations.listened.isEmpty());
}

TEST_F(Dictation, KeptWordsGoToTheHistoryBeforeTheNewDictation)
{
    AppModel &model = starterModel();
    // A partial text leaves words in recovery. The next start moves them into the history and then
    // clears both the model's copy and the stored one.
    model.handlePartial(u"words from before"_s);

    model.startDictation(false);

    EXPECT_EQ(operations.listened.size(), 1);
    EXPECT_EQ(model.recovery(), QString());
    EXPECT_FALSE(model.store()->accountData().localValue(u"recovery"_s, std::nullopt));
    ASSERT_FALSE(model.history().isEmpty());
    EXPECT_EQ(model.history().first().text, u"words from before"_s);
}

// The kept words used to be deleted with their record even when the history refused them.
TEST_F(Dictation, KeptWordsTheHistoryRefusesStayAndNothingStarts)
{
    AppModel &model = starterModel();
    model.handlePartial(u"only copy of these words"_s);
    // The account is remembered because the stored copy belongs to it and can be read only once it
    // is active again.
    const std::optional<QString> owner = model.store()->accountData().currentContext().account;
    // With no active account the history cannot save the words, which makes the start stop before
    // it would clear them.
    model.store()->accountData().activate(std::nullopt);

    model.startDictation(false);

    EXPECT_TRUE(operations.listened.isEmpty());
    EXPECT_EQ(model.recovery(), u"only copy of these words"_s);
    EXPECT_EQ(model.outcome()->text, QString(AccountDataStore::saveFailedText));
    model.store()->accountData().activate(owner);
    EXPECT_EQ(model.store()->accountData().localValue(u"recovery"_s, std::nullopt),
              QByteArray("only copy of these words"));
}

TEST_F(Dictation, AVoiceCommandWorksOnTheSelectionOrTheDraft)
{
    AppModel &model = readyModel();
    field = std::make_shared<test::FakeDestination>();
    model.startDictation(true);
    ASSERT_EQ(operations.listened.size(), 1);
    EXPECT_EQ(operations.listened.last().kind, OperationKind::command);
    // With nothing selected the command still starts, with an empty source.
    EXPECT_EQ(operations.listened.last().source, QString());
    EXPECT_TRUE(operations.listened.last().automaticallyInsert);
    EXPECT_FALSE(operations.listened.last().dictationWriting);
    EXPECT_TRUE(operations.listened.last().instructions);

    field->selection = u"selected words"_s;
    // The previous start left an operation running, and a new one is refused until the phase is
    // back at rest.
    operations.setPhase(Operations::Phase::atRest);
    model.startDictation(true);
    EXPECT_EQ(operations.listened.last().source, u"selected words"_s);

    // The field still has its selection, so getting the draft as source shows that the app in
    // front decides, not the leftover selection.
    bringThisAppToFront();
    model.setDraft(u"the draft"_s);
    operations.setPhase(Operations::Phase::atRest);
    model.startDictation(true);
    EXPECT_EQ(operations.listened.last().source, u"the draft"_s);
    EXPECT_FALSE(operations.listened.last().external);
}

TEST_F(Dictation, TheSpeechSessionFollowsTheChoices)
{
    AppModel &model = readyModel();
    // Cloud speech needs both the permission and the choice; with the choice alone the start is
    // refused, as the onlineSpeechWithoutPermission row shows.
    model.setCloudAudioConsent(true);
    model.setCloudSpeech(true);
    model.store()->setDictionaryEntries(
        {DictionaryEntry{QUuid::createUuid(), u"Talmora"_s, QString()}});
    // The entry was written straight to the store, so the model has to reload before its speech
    // hint can contain the word.
    model.reloadAccountData(false);

    model.startDictation(false);

    ASSERT_TRUE(speechSettings);
    EXPECT_TRUE(speechSettings->cloud);
    EXPECT_TRUE(speechSettings->client);
    EXPECT_TRUE(speechSettings->hint.contains(u"Talmora"_s));
    EXPECT_EQ(onlyRequest().writing.engine, u"cloud"_s);
    EXPECT_EQ(model.speechRouteSummary(), u"Speech: OpenAI · audio uploaded · network wait"_s);
}

TEST_F(Dictation, TheDictationKeyFollowsTheOperationsPhase)
{
    AppModel &model = starterModel();
    model.toggleDictation();
    EXPECT_EQ(operations.listened.size(), 1);

    // Counted relative to this point, because only the one cancel caused by the second press
    // matters. That press comes before listening has begun, so it cancels instead of stopping.
    const int cancels = operations.cancels;
    model.toggleDictation();
    EXPECT_EQ(operations.cancels, cancels + 1);

    operations.setPhase(Operations::Phase::listening);
    model.toggleDictation();
    EXPECT_EQ(operations.stops, 1);

    operations.setPhase(Operations::Phase::inserting);
    model.toggleDictation();
    EXPECT_EQ(model.message(), u"finish or cancel the current operation first."_s);
    // Still one: no press after the first started another dictation.
    EXPECT_EQ(operations.listened.size(), 1);
}

} // namespace
