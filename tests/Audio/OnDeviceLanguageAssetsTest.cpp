/*
 * Checks how the on-device engine picks a recogniser locale for a spoken language, and how it
 * reserves, installs and records the language's speech model. The tests call static functions of
 * the session class against a fake recogniser of their own and run the coroutines to their end
 * through runTask. The record of installed languages outlives a single test, so each test or row
 * that may write to it uses a code of its own, from qa to qf.
 */
#include "Audio/OnDeviceTranscriptionSession.h"
#include "fake/FakeSpeechRecognizer.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace talmora {
namespace {

// Languages of the tests' own, so that the process-wide record of installed languages starts
// without them in every test.
SpokenLanguage language(const QString &code)
{
    return SpokenLanguage{code, u"Test "_s + code, code, u"Latn"_s};
}

// Two layers of optional are flattened here: a task that gave no result and a language without a
// locale both read as nullopt.
std::optional<QString> localeOf(const SpokenLanguage &spoken, SpeechRecognizer &recognizer)
{
    return test::runTask(OnDeviceTranscriptionSession::locale(spoken, recognizer))
        .value_or(std::nullopt);
}

struct LocaleCase
{
    const char *name;
    QString code;
    QStringList supported;
    std::optional<QString> expected;
};

class OnDeviceLocaleTest : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(OnDeviceLocaleTest, PicksTheServingLocaleOrNone)
{
    FakeSpeechRecognizer recognizer;
    recognizer.supported = GetParam().supported;

    EXPECT_EQ(localeOf(language(GetParam().code), recognizer), GetParam().expected);
}

// The first row lists en-US before en-IN and still expects en-IN, so preference beats list order.
// The en_in row expects the recogniser's own spelling back, not a normalised one.
const LocaleCase kLocaleCases[] = {
    {"EnglishPrefersIndiaWhateverTheOrder", u"en"_s, {u"en-US"_s, u"en-IN"_s}, u"en-IN"_s},
    {"EnglishTakesUnitedStatesWithoutIndia", u"en"_s, {u"en-GB"_s, u"en-US"_s}, u"en-US"_s},
    {"EnglishOutsideTheCandidatesFallsToTheFirst", u"en"_s, {u"en-AU"_s}, u"en-AU"_s},
    {"UnderscoreIdentifiersMatchTheirBcp47Form", u"en"_s, {u"en_in"_s}, u"en_in"_s},
    {"OwnLanguageInIndia", u"hi"_s, {u"en-IN"_s, u"hi-IN"_s}, u"hi-IN"_s},
    {"OwnLanguageWithoutRegion", u"ta"_s, {u"en-US"_s, u"ta"_s}, u"ta"_s},
    {"EnglishNeverServesAnotherLanguage", u"hi"_s, {u"en-IN"_s, u"en-US"_s}, std::nullopt},
    {"ScriptSubtagReachedOnlyAsTheFirst", u"zh"_s, {u"zh-Hans-CN"_s}, u"zh-Hans-CN"_s},
    {"NothingSupportedLeavesOnlyTheSystemLocale", u"qz"_s, {}, std::nullopt},
};

// GoogleTest needs unique names of letters, digits and underscores here, so the row names must
// keep to that.
INSTANTIATE_TEST_SUITE_P(Rows, OnDeviceLocaleTest, ::testing::ValuesIn(kLocaleCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OnDeviceLocale, AnUnavailableRecognizerServesNoLanguage)
{
    FakeSpeechRecognizer recognizer;
    recognizer.available = false;

    EXPECT_EQ(localeOf(SpokenLanguage::english(), recognizer), std::nullopt);
}

TEST(OnDeviceAssets, RefreshRecordsAnInstalledLanguageAndThenAsksNoMore)
{
    FakeSpeechRecognizer recognizer;
    recognizer.supported = {u"qa-IN"_s};
    // The underscore here against the hyphen in the supported list means that the language is
    // recorded only if both spellings count as the same locale.
    recognizer.installed = {u"qa_IN"_s};
    const SpokenLanguage spoken = language(u"qa"_s);
    // Without this check an entry left in the record earlier could make the later assertion pass.
    ASSERT_FALSE(OnDeviceTranscriptionSession::assetsReady(spoken, recognizer));

    test::runTask(OnDeviceTranscriptionSession::refreshInstalled(spoken, recognizer));
    ASSERT_TRUE(OnDeviceTranscriptionSession::assetsReady(spoken, recognizer));
    // Taken after the first refresh, so the test does not depend on how many queries that one
    // needed.
    const int queries = recognizer.installedQueries;
    test::runTask(OnDeviceTranscriptionSession::refreshInstalled(spoken, recognizer));

    EXPECT_EQ(recognizer.installedQueries, queries);
}

TEST(OnDeviceAssets, RefreshRecordsNothingWhileTheModelIsMissing)
{
    FakeSpeechRecognizer recognizer;
    // The locale is supported but not installed, so the missing model is what keeps qb out of the
    // record.
    recognizer.supported = {u"qb-IN"_s};
    recognizer.installed = {};
    const SpokenLanguage spoken = language(u"qb"_s);

    test::runTask(OnDeviceTranscriptionSession::refreshInstalled(spoken, recognizer));

    EXPECT_FALSE(OnDeviceTranscriptionSession::assetsReady(spoken, recognizer));
}

TEST(OnDeviceAssets, InstallingALanguageWithoutALocaleIsRefused)
{
    FakeSpeechRecognizer recognizer;
    recognizer.supported = {u"en-US"_s};

    const auto installed = test::runTask(
        OnDeviceTranscriptionSession::installAssets(SpokenLanguage::bengali(), recognizer));

    // The first half makes sure that the task delivered a result, the second that this result is
    // an error; only then may error() be read.
    ASSERT_TRUE(installed && !installed->has_value());
    EXPECT_EQ(installed->error().description,
              u"this device can't listen in Bengali on its own. choose another speech engine in "
              u"settings."_s);
    // With no locale to reserve, the refusal has to come before any reservation.
    EXPECT_EQ(recognizer.reserveCalls, 0);
}

struct EnsureCase
{
    const char *name;
    QString code;
    // Whether the locale is in the recogniser's reserved list before the call.
    bool reserved;
    bool missing;
    // What the fake reports when asked to install; empty lets the install succeed.
    std::optional<SpeechRecognizerError> installError;
    int expectedReservations;
    int expectedInstalls;
    // Whether the bare language code is in the record after the call.
    bool expectedRecorded;
};

class OnDeviceEnsureAssetsTest : public ::testing::TestWithParam<EnsureCase>
{
};

TEST_P(OnDeviceEnsureAssetsTest, ReservesInstallsAndRecords)
{
    const EnsureCase &row = GetParam();
    const QString locale = row.code + u"-IN"_s;
    FakeSpeechRecognizer recognizer;
    recognizer.supported = {locale};
    if (row.reserved)
        recognizer.reserved = {locale};
    recognizer.missingAssets = row.missing;
    recognizer.installError = row.installError;

    const auto ensured =
        test::runTask(OnDeviceTranscriptionSession::ensureAssets(locale, recognizer));

    ASSERT_TRUE(ensured.has_value());
    EXPECT_EQ(ensured->has_value(), !row.installError);
    if (row.installError) {
        EXPECT_EQ(ensured->error().description, row.installError->description);
    }
    EXPECT_EQ(recognizer.reserveCalls, row.expectedReservations);
    EXPECT_EQ(recognizer.installCalls, row.expectedInstalls);
    // The record is keyed by language and not by locale: ensuring qc-IN is looked up as qc.
    EXPECT_EQ(OnDeviceTranscriptionSession::installedLanguages().contains(row.code),
              row.expectedRecorded);
}

// In the qc row nothing is reserved and the model is missing, which gives one reservation and one
// install. In the qf row the reservation exists and the install fails, which gives no reservation,
// one attempt and no entry. A new row needs an unused code, since entries stay in the record
// between rows.
const EnsureCase kEnsureCases[] = {
    {"ReservesAndInstallsWhatIsMissing", u"qc"_s, false, true, std::nullopt, 1, 1, true},
    {"AlreadyReservedSkipsTheReservation", u"qd"_s, true, false, std::nullopt, 0, 0, true},
    {"NothingToInstallStillRecords", u"qe"_s, false, false, std::nullopt, 1, 0, true},
    {"AFailedInstallRecordsNothing", u"qf"_s, true, true,
     SpeechRecognizerError{u"the speech model for qf-IN is not installed."_s}, 0, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, OnDeviceEnsureAssetsTest, ::testing::ValuesIn(kEnsureCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace talmora
