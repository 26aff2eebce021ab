/*
 * Checks how writing choices are saved per application and owner, read back over the current
 * defaults, and shown in summaries and messages. Saving writes a JSON object to the local defaults
 * under a key built from the owner and the application's ID; savedWritingChoices and
 * frontmostAppWriting read it again, and the tests look at both the stored data and the model's
 * answers. The fixture's frontmost value decides which application is meant, so it is set before
 * the call that uses it. The Resolve cases call DictationWriting::resolve directly, without a
 * model.
 */
#include "Model/AppModel.h"

#include "ModelTestEnvironment.h"

#include "Codec/JsonCodec.h"
#include "Shared/SharedStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class Writing : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on an environment that is not ready.
        ASSERT_TRUE(environmentReady());
        frontmost = RunningApplication{4242, u"org.example.Editor"_s, u"Editor"_s};
    }

    // A missing key and data that does not decode both give an empty object, so a comparison with
    // expected choices fails normally instead of reading an empty optional.
    QJsonObject storedChoices(const QString &key) const
    {
        const std::optional<QByteArray> data = localDefaults()->data(key);
        return data ? json::decodeObject(*data).value_or(QJsonObject()) : QJsonObject();
    }
};

TEST_F(Writing, ChoicesSavedForTheAppInFrontAreStoredAndReadBack)
{
    AppModel &model = makeModel();
    model.setShapeID(u"email"_s);
    model.setStyleID(u"formal"_s);
    model.setCasing(Casing::lowercase);
    model.setPunctuation(PunctuationStyle::minimal);
    model.setTargetLanguage(TargetLanguage::english);

    model.saveWritingChoicesForApp();

    // Processing and polish are stored although the test never sets them: a saved set holds all
    // seven choices, not only the changed ones.
    const QJsonObject expected{{"processing"_L1, u"ai"_s},      {"style"_L1, u"formal"_s},
                               {"shape"_L1, u"email"_s},        {"language"_L1, u"english"_s},
                               {"polish"_L1, u"light"_s},       {"casing"_L1, u"lowercase"_s},
                               {"punctuation"_L1, u"minimal"_s}};
    EXPECT_EQ(storedChoices(u"mac.writing.guest.org.example.Editor"_s), expected);
    EXPECT_EQ(model.message(), u"writing choices saved for Editor."_s);
    const std::optional<DictationWriting::SavedChoices> saved =
        model.savedWritingChoices(u"org.example.Editor"_s);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 7);
    EXPECT_EQ(saved->value(u"style"_s), u"formal"_s);
    EXPECT_EQ(model.writingChoicesAppName(), u"Editor"_s);

    // The defaults change; the app keeps its own set.
    model.setProcessingMode(DictationProcessingMode::local);
    EXPECT_EQ(model.styleID(), u"clean"_s);
    const DictationWriting writing = model.frontmostAppWriting();
    EXPECT_EQ(writing.mode.id, u"formal"_s);
    EXPECT_EQ(writing.shape.id, u"email"_s);
    EXPECT_EQ(writing.casing, Casing::lowercase);
    EXPECT_EQ(writing.processing, DictationProcessingMode::ai);

    model.clearWritingChoicesForApp();
    EXPECT_FALSE(model.savedWritingChoices(u"org.example.Editor"_s));
    // With the set cleared, the application falls back to the model's current choices as a whole.
    EXPECT_EQ(model.frontmostAppWriting(), model.currentWriting());
}

TEST_F(Writing, ChoicesBelongToTheOwnerAndAnAppIdCannotReshapeTheKey)
{
    frontmost = RunningApplication{4242, u"../evil/app x"_s, std::nullopt};
    AppModel &model = makeModel();

    model.saveWritingChoicesForApp();

    EXPECT_EQ(model.message(), u"writing choices saved for this app."_s);
    // The three dots are the separator after "guest" followed by the two dots that begin the ID.
    // Slashes and the space are percent-encoded, while dots in the ID stay as they are.
    EXPECT_TRUE(localDefaults()->value(u"mac.writing.guest...%2Fevil%2Fapp%20x"_s));
    ASSERT_TRUE(model.savedWritingChoices(u"../evil/app x"_s));

    model.setSession(account(u"u.1/x"_s, u"tok"_s));
    // Signing in changes the owner, so the set saved as guest is no longer found.
    EXPECT_FALSE(model.savedWritingChoices(u"../evil/app x"_s));
    model.saveWritingChoicesForApp();
    // In the owner part the dot is encoded too: "u.1/x" becomes "u%2E1%2Fx". The first plain dot
    // after the owner therefore ends it, and an owner cannot run into the application's ID.
    EXPECT_TRUE(localDefaults()->value(u"mac.writing.u%2E1%2Fx...%2Fevil%2Fapp%20x"_s));
}

TEST_F(Writing, AStoredSetWithAValueThatIsNotTextCountsAsNone)
{
    // Valid JSON, but the style is the number 3. The set is then treated as absent, and no
    // application name is offered for it either.
    localDefaults()->setValue(u"mac.writing.guest.org.example.Editor"_s,
                              json::encode(QJsonValue(QJsonObject{{"style"_L1, 3}})));
    AppModel &model = makeModel();

    EXPECT_FALSE(model.savedWritingChoices(u"org.example.Editor"_s));
    EXPECT_FALSE(model.writingChoicesAppName());
}

TEST_F(Writing, WithThisAppInFrontThePreviousAppIsUsedOrNone)
{
    frontmost = RunningApplication{ownProcess, u"com.kelvanor.talmora.mac"_s, u"talmora"_s};
    AppModel &model = makeModel();

    // This application is in front and no previous one is known, so there is nothing to save for
    // and no message claims otherwise.
    model.saveWritingChoicesForApp();
    EXPECT_FALSE(model.message());
    // With no application to hold a set, the switch lands on the model's own processing mode.
    model.useAIRewrite();
    EXPECT_EQ(model.processingMode(), DictationProcessingMode::ai);

    // From here on, saving goes to the previous application even though this one is still in
    // front.
    model.setPreviousApp(RunningApplication{77, u"org.example.Chat"_s, u"Chat"_s});
    model.saveWritingChoicesForApp();
    EXPECT_TRUE(model.savedWritingChoices(u"org.example.Chat"_s));
}

TEST_F(Writing, AnAppWithoutAnIdKeepsNoChoices)
{
    frontmost = RunningApplication{4242, QString(), u"Scratch"_s};
    AppModel &model = makeModel();

    model.saveWritingChoicesForApp();

    EXPECT_FALSE(model.message());
    // An empty ID would leave the bare prefix as the key, one entry shared by every application
    // without an ID. Nothing may be written there.
    EXPECT_FALSE(localDefaults()->value(u"mac.writing.guest."_s));
    EXPECT_FALSE(model.writingChoicesAppName());
}

// The plain C strings keep this a literal type, which the constexpr table needs; the test turns
// them into QString.
struct PreviousAppCase
{
    const char *name;
    qint64 process;
    const char *id;
    const char *title;
    quint64 window;
    bool notifies;
};

// Each row follows the application { 77, "org.example.Chat", "Chat", window 1 }.
constexpr PreviousAppCase kPreviousAppCases[] = {
    {"anotherWindowOfTheSameApp", 77, "org.example.Chat", "Chat", 2, false},
    {"sameAppAgain", 77, "org.example.Chat", "Chat", 1, false},
    {"anotherProcess", 78, "org.example.Chat", "Chat", 1, true},
    {"anotherId", 77, "org.example.Mail", "Chat", 1, true},
    {"renamed", 77, "org.example.Chat", "Chat 2", 1, true},
};

class PreviousApp : public Writing, public testing::WithParamInterface<PreviousAppCase>
{
};

TEST_P(PreviousApp, NotifiesOnlyWhenWhatTheViewsShowChanged)
{
    AppModel &model = makeModel();
    model.setPreviousApp(RunningApplication{77, u"org.example.Chat"_s, u"Chat"_s, 1});
    // Attached after the first application is set, so the signal for that one is not counted.
    QSignalSpy changed(&model, &AppModel::previousAppChanged);
    const PreviousAppCase &row = GetParam();

    model.setPreviousApp(RunningApplication{row.process, QString::fromLatin1(row.id),
                                            QString::fromLatin1(row.title), row.window});

    EXPECT_EQ(changed.count(), row.notifies ? 1 : 0);
    // The window is taken over even when no signal goes out: the first row moves it from 1 to 2
    // with a count of 0.
    EXPECT_EQ(model.previousApp()->window, row.window);
}

INSTANTIATE_TEST_SUITE_P(Model, PreviousApp, testing::ValuesIn(kPreviousAppCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Writing, SwitchingAnAppsSetToLocalCleanupResetsItsRewriteChoices)
{
    AppModel &model = makeModel();
    model.setStyleID(u"formal"_s);
    model.setCasing(Casing::uppercase);
    model.saveWritingChoicesForApp();

    // While a dictation is listening the switch must not touch the saved set, which still says ai.
    // The same call at rest changes it.
    operations.setPhase(Operations::Phase::listening);
    model.useLocalProcessing();
    EXPECT_EQ(model.savedWritingChoices(u"org.example.Editor"_s)->value(u"processing"_s), u"ai"_s);

    operations.setPhase(Operations::Phase::atRest);
    model.useLocalProcessing();
    const DictationWriting::SavedChoices saved =
        *model.savedWritingChoices(u"org.example.Editor"_s);
    EXPECT_EQ(saved.value(u"processing"_s), u"local"_s);
    EXPECT_EQ(saved.value(u"style"_s), u"clean"_s);
    // Only the style goes back to its default; the uppercase casing survives the switch to local.
    EXPECT_EQ(saved.value(u"casing"_s), u"uppercase"_s);
}

TEST_F(Writing, ASettingDuringARefreshTouchesNoStore)
{
    AppModel &model = makeModel();
    // Copied before the setter runs; the last check uses it to show that uppercase was not already
    // the stored value.
    const FormatWritingPreferences before = model.store()->currentFormatPreferences();
    model.setCasing(Casing::uppercase);
    EXPECT_EQ(model.store()->currentFormatPreferences().casing, Casing::uppercase);

    model.refreshWritingPreferences();
    EXPECT_EQ(model.casing(), Casing::uppercase);
    EXPECT_EQ(model.writingSummary(), u"natural · uppercase · standard punctuation"_s);
    EXPECT_NE(before.casing, Casing::uppercase);
}

TEST_F(Writing, ReadinessOfLocalChoicesIsReadyEvenSignedOut)
{
    AppModel &model = makeModel();
    EXPECT_EQ(model.rewriteReadiness(model.currentWriting()), AppModel::RewriteReadiness::ready);
    EXPECT_FALSE(model.writingRouteProblem());

    // The formal style needs a rewrite, so the same signed-out model is no longer ready.
    model.setStyleID(u"formal"_s);
    EXPECT_EQ(model.rewriteReadiness(model.currentWriting()),
              AppModel::RewriteReadiness::signedOut);
    EXPECT_EQ(model.writingRouteProblem(), u"sign in to rewrite."_s);
}

TEST_F(Writing, WhileADictationRunsTheSummariesShowWhatWasCaptured)
{
    AppModel &model = makeModel();
    const QString before = model.formatSummary();
    // Captured before listening begins. During that phase formatSummary answers with this text, so
    // the email shape chosen below shows up only once the controller is at rest.
    model.setCapturedRoute(model.dictationRoute(), before, model.speechRouteSummary(), u"Editor"_s);
    operations.setPhase(Operations::Phase::listening);

    model.setShapeID(u"email"_s);

    EXPECT_EQ(model.formatSummary(), before);
    EXPECT_EQ(model.routeDestinationName(), u"Editor"_s);
    operations.setPhase(Operations::Phase::atRest);
    EXPECT_NE(model.formatSummary(), before);
}

TEST_F(Writing, ASpokenLanguageThatNeedsOnlineSpeechWithoutConsentIsRefused)
{
    AppModel &model = makeModel();
    int opened = 0;
    // Counts how often the model asks for the settings window; a refused language has to open it
    // exactly once and leave English chosen.
    model.showGeneralSettings = [&] { ++opened; };

    model.chooseSpokenLanguage(SpokenLanguage::hindi());

    EXPECT_EQ(model.spokenLanguage(), SpokenLanguage::english());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(model.message(), u"Hindi needs online speech and permission to send audio. review "
                               "voice settings."_s);
}

struct ResolveCase
{
    const char *name;
    DictationWriting::SavedChoices saved;
    QStringList unavailable;
};

// An unknown polish falls back to the base's light without a word, while an unknown processing
// mode, style, shape or language is reported. The reported names differ from the stored keys:
// shape becomes "format" and processing becomes "processing mode". In the fourth row "ai" is
// known, so only the other three are listed, in this order.
const ResolveCase kResolveCases[] = {
    {"empty", {}, {}},
    {"knownChoices", {{u"style"_s, u"formal"_s}, {u"shape"_s, u"email"_s}}, {}},
    {"unknownPolishIsDropped", {{u"polish"_s, u"extreme"_s}}, {}},
    {"unknownChoicesInOrder",
     {{u"processing"_s, u"ai"_s},
      {u"style"_s, u"gone"_s},
      {u"shape"_s, u"gone"_s},
      {u"language"_s, u"klingon"_s}},
     {u"style"_s, u"format"_s, u"language"_s}},
    {"unknownProcessing", {{u"processing"_s, u"cloud"_s}}, {u"processing mode"_s}},
};

class Resolve : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(Resolve, NamesTheChoicesThatCannotBeHonoured)
{
    const DictationWriting base{DictationProcessingMode::local,
                                WritingMode::clean(),
                                OutputShape::defaultShape(),
                                PolishLevel::light,
                                Casing::normal,
                                PunctuationStyle::standard,
                                SpokenLanguage::english(),
                                TargetLanguage::asTranscribed,
                                {}};
    QList<OutputShape> formats = OutputShape::builtIns();
    const DictationWriting writing =
        DictationWriting::resolve(GetParam().saved, base, WritingMode::builtIns(), formats);

    EXPECT_EQ(writing.unavailableChoices, GetParam().unavailable);
    EXPECT_EQ(writing.polish, PolishLevel::light);
    // An empty set must change nothing, down to the last field of the base.
    if (GetParam().saved.isEmpty()) {
        EXPECT_EQ(writing, base);
    }
    if (!GetParam().unavailable.isEmpty()) {
        // The names are joined as they come: the fourth row gives "The saved app's style, format,
        // language is unavailable."
        EXPECT_EQ(writing.conflict(),
                  "The saved app's "_L1 + GetParam().unavailable.join(", "_L1) +
                      " is unavailable. Save new writing choices for this app or clear its "
                      "saved choices."_L1);
    }
}

INSTANTIATE_TEST_SUITE_P(Model, Resolve, testing::ValuesIn(kResolveCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
