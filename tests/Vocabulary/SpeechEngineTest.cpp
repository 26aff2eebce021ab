/*
 * Pins which speech engine is chosen for a preference, a language, the engines on the device and
 * the permission to go online. A large table runs SpeechEngine::decide(), which answers with
 * either an engine to run or a reason why none can. A smaller one runs canListen() and resolved()
 * on the preference itself, which take one availability flag instead of separate engine flags. The
 * remaining tests fix the raw values, the labels and the error text. Rows name their language
 * through a small enum that spoken() turns into a real SpokenLanguage while a test runs.
 */
#include "Vocabulary/SpeechEngine.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace talmora {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SpeechEngineDecision; moved into the unnamed namespace below, it would no longer be picked up
// for failure messages.
void PrintTo(const SpeechEngineDecision &decision, std::ostream *out)
{
    // A decision holds an engine or a reason, so the engine is tried first. The last branch takes
    // whatever reason is left, which means a further SpeechUnavailable value needs a branch of its
    // own here.
    if (const std::optional<SpeechEngine> engine = decision.engine())
        *out << "run " << engine->toRaw().toStdString();
    else if (decision.unavailableReason() == SpeechUnavailable::languageNeedsCloud)
        *out << "unavailable languageNeedsCloud";
    else
        *out << "unavailable deviceCannotListen";
}

} // namespace talmora

namespace {

// Table rows hold this small value rather than a SpokenLanguage, so building the tables at program
// start does not call into SpokenLanguage.
enum class Language
{
    english,
    hindi,
    // Has the code "EN" but is otherwise labelled as English. It shows that the device engines are
    // offered on an exact match with "en", not on a case-blind one.
    upperEn
};

// Gives the language a row stands for. The switch has no default, so a compiler that warns about
// unhandled enumerators will point here when one is added.
SpokenLanguage spoken(Language language)
{
    switch (language) {
    case Language::english:
        return SpokenLanguage::english();
    case Language::hindi:
        return SpokenLanguage::hindi();
    case Language::upperEn:
        // Built by hand because lookup() would turn "EN" into the built-in English and lose the
        // upper-case code that these rows depend on.
        return {u"EN"_s, u"English"_s, u"English"_s, u"Latin"_s};
    }
    // Reached just for a value outside the enumerators; it gives the function a result on that
    // path.
    return {};
}

// One situation and the decision it must lead to. In the row names the part before the underscore
// gives the preference and the online permission, and the part after it gives the language and the
// device engines.
struct DecisionCase
{
    const char *name;
    STTEnginePreference preference;
    Language language;
    // The first flag stands for the newer device engine and the second for the legacy one: {true,
    // false} leads to onDevice and {false, true} to legacyOnDevice. When both are set, the newer
    // engine wins.
    SpeechCapabilities capabilities;
    // Permission to go online. It never makes an onDevice preference use the cloud: with no device
    // engine, that preference is unavailable whether this is true or false.
    bool cloudAllowed;
    SpeechEngineDecision expected;
};

// Every preference, with and without online permission, against English with each mix of
// on-device engines, English without one, Hindi, and a code that is "en" only in other case.
const DecisionCase kDecisionCases[] = {
    {"onDeviceCloud_EnglishNewerOnly",
     STTEnginePreference::onDevice,
     Language::english,
     {true, false},
     true,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"onDeviceCloud_EnglishBoth",
     STTEnginePreference::onDevice,
     Language::english,
     {true, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"onDeviceCloud_EnglishLegacyOnly",
     STTEnginePreference::onDevice,
     Language::english,
     {false, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::legacyOnDevice)},
    {"onDeviceCloud_EnglishNone",
     STTEnginePreference::onDevice,
     Language::english,
     {false, false},
     true,
     SpeechEngineDecision::unavailable(SpeechUnavailable::deviceCannotListen)},
    {"onDeviceCloud_HindiBoth",
     STTEnginePreference::onDevice,
     Language::hindi,
     {true, true},
     true,
     SpeechEngineDecision::unavailable(SpeechUnavailable::languageNeedsCloud)},
    {"onDeviceCloud_UpperCaseEnBoth",
     STTEnginePreference::onDevice,
     Language::upperEn,
     {true, true},
     true,
     SpeechEngineDecision::unavailable(SpeechUnavailable::languageNeedsCloud)},
    {"onDeviceNoCloud_EnglishNewerOnly",
     STTEnginePreference::onDevice,
     Language::english,
     {true, false},
     false,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"onDeviceNoCloud_EnglishBoth",
     STTEnginePreference::onDevice,
     Language::english,
     {true, true},
     false,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"onDeviceNoCloud_EnglishLegacyOnly",
     STTEnginePreference::onDevice,
     Language::english,
     {false, true},
     false,
     SpeechEngineDecision::run(SpeechEngine::legacyOnDevice)},
    {"onDeviceNoCloud_EnglishNone",
     STTEnginePreference::onDevice,
     Language::english,
     {false, false},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::deviceCannotListen)},
    {"onDeviceNoCloud_HindiBoth",
     STTEnginePreference::onDevice,
     Language::hindi,
     {true, true},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::languageNeedsCloud)},
    {"onDeviceNoCloud_UpperCaseEnBoth",
     STTEnginePreference::onDevice,
     Language::upperEn,
     {true, true},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::languageNeedsCloud)},
    {"cloudCloud_EnglishNewerOnly",
     STTEnginePreference::cloud,
     Language::english,
     {true, false},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"cloudCloud_EnglishBoth",
     STTEnginePreference::cloud,
     Language::english,
     {true, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"cloudCloud_EnglishLegacyOnly",
     STTEnginePreference::cloud,
     Language::english,
     {false, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"cloudCloud_EnglishNone",
     STTEnginePreference::cloud,
     Language::english,
     {false, false},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"cloudCloud_HindiBoth",
     STTEnginePreference::cloud,
     Language::hindi,
     {true, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"cloudCloud_UpperCaseEnBoth",
     STTEnginePreference::cloud,
     Language::upperEn,
     {true, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"cloudNoCloud_EnglishNewerOnly",
     STTEnginePreference::cloud,
     Language::english,
     {true, false},
     false,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"cloudNoCloud_EnglishBoth",
     STTEnginePreference::cloud,
     Language::english,
     {true, true},
     false,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"cloudNoCloud_EnglishLegacyOnly",
     STTEnginePreference::cloud,
     Language::english,
     {false, true},
     false,
     SpeechEngineDecision::run(SpeechEngine::legacyOnDevice)},
    {"cloudNoCloud_EnglishNone",
     STTEnginePreference::cloud,
     Language::english,
     {false, false},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::deviceCannotListen)},
    {"cloudNoCloud_HindiBoth",
     STTEnginePreference::cloud,
     Language::hindi,
     {true, true},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::languageNeedsCloud)},
    {"cloudNoCloud_UpperCaseEnBoth",
     STTEnginePreference::cloud,
     Language::upperEn,
     {true, true},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::languageNeedsCloud)},
    {"automaticCloud_EnglishNewerOnly",
     STTEnginePreference::automatic,
     Language::english,
     {true, false},
     true,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"automaticCloud_EnglishBoth",
     STTEnginePreference::automatic,
     Language::english,
     {true, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"automaticCloud_EnglishLegacyOnly",
     STTEnginePreference::automatic,
     Language::english,
     {false, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::legacyOnDevice)},
    {"automaticCloud_EnglishNone",
     STTEnginePreference::automatic,
     Language::english,
     {false, false},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"automaticCloud_HindiBoth",
     STTEnginePreference::automatic,
     Language::hindi,
     {true, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"automaticCloud_UpperCaseEnBoth",
     STTEnginePreference::automatic,
     Language::upperEn,
     {true, true},
     true,
     SpeechEngineDecision::run(SpeechEngine::cloud)},
    {"automaticNoCloud_EnglishNewerOnly",
     STTEnginePreference::automatic,
     Language::english,
     {true, false},
     false,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"automaticNoCloud_EnglishBoth",
     STTEnginePreference::automatic,
     Language::english,
     {true, true},
     false,
     SpeechEngineDecision::run(SpeechEngine::onDevice)},
    {"automaticNoCloud_EnglishLegacyOnly",
     STTEnginePreference::automatic,
     Language::english,
     {false, true},
     false,
     SpeechEngineDecision::run(SpeechEngine::legacyOnDevice)},
    {"automaticNoCloud_EnglishNone",
     STTEnginePreference::automatic,
     Language::english,
     {false, false},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::deviceCannotListen)},
    {"automaticNoCloud_HindiBoth",
     STTEnginePreference::automatic,
     Language::hindi,
     {true, true},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::languageNeedsCloud)},
    {"automaticNoCloud_UpperCaseEnBoth",
     STTEnginePreference::automatic,
     Language::upperEn,
     {true, true},
     false,
     SpeechEngineDecision::unavailable(SpeechUnavailable::languageNeedsCloud)},
};

class EngineDecision : public testing::TestWithParam<DecisionCase>
{
};

// The table has 36 rows: three preferences, with and without online permission, in six situations.
// A cloud preference with permission takes the cloud regardless of the device; without it, the
// choice falls back to the device engines. Automatic takes a device engine for English if there is
// one, otherwise the cloud if permitted. For example, automatic with Hindi and both engines gives
// cloud online, and languageNeedsCloud offline.
TEST_P(EngineDecision, FollowsTheOutcomeTable)
{
    const DecisionCase &row = GetParam();
    const SpeechEngineDecision decision = SpeechEngine::decide(row.preference, spoken(row.language),
                                                               row.capabilities, row.cloudAllowed);
    EXPECT_EQ(decision, row.expected);
    // Exactly one of the two sides must be filled. Comparing with the expected decision would not
    // show a decision whose accessors report both or neither.
    EXPECT_EQ(decision.engine().has_value(), !decision.unavailableReason().has_value());
}

// The row name becomes part of the test name, so it may hold letters, digits and underscores, and
// two rows must not share one.
INSTANTIATE_TEST_SUITE_P(SpeechEngine, EngineDecision, testing::ValuesIn(kDecisionCases),
                         [](const auto &info) { return info.param.name; });

// One situation with the two answers a preference gives on its own: whether it can listen, and
// which concrete preference it comes down to.
struct ListenCase
{
    const char *name;
    STTEnginePreference preference;
    Language language;
    // A single flag for any device engine. Unlike SpeechCapabilities, it does not tell the newer
    // engine from the legacy one, so resolved() can answer onDevice but not which engine would
    // run.
    bool onDeviceAvailable;
    bool cloudAllowed;
    bool canListen;
    // Empty when neither the device nor the cloud can serve the language under this preference. In
    // the table a filled value is onDevice or cloud, never automatic.
    std::optional<STTEnginePreference> resolved;
};

// Where canListen is true, resolved has a value, but the reverse does not hold. Automatic with
// Hindi resolves to cloud when online is permitted, and to nothing when it is not, since the
// available device engine does not serve Hindi. An onDevice preference with Hindi stays empty even
// with permission, because it does not move to the cloud.
const ListenCase kListenCases[] = {
    {"automaticLocalCloud", STTEnginePreference::automatic, Language::english, true, true, true,
     STTEnginePreference::onDevice},
    {"automaticLocalNoCloud", STTEnginePreference::automatic, Language::english, true, false, true,
     STTEnginePreference::onDevice},
    {"automaticHindiCloud", STTEnginePreference::automatic, Language::hindi, true, true, true,
     STTEnginePreference::cloud},
    {"automaticHindiNoCloud", STTEnginePreference::automatic, Language::hindi, true, false, false,
     std::nullopt},
    {"automaticNoDeviceCloud", STTEnginePreference::automatic, Language::english, false, true, true,
     STTEnginePreference::cloud},
    {"onDeviceLocalCloud", STTEnginePreference::onDevice, Language::english, true, true, true,
     STTEnginePreference::onDevice},
    {"onDeviceLocalNoCloud", STTEnginePreference::onDevice, Language::english, true, false, true,
     STTEnginePreference::onDevice},
    {"onDeviceHindiCloud", STTEnginePreference::onDevice, Language::hindi, true, true, false,
     std::nullopt},
    {"onDeviceNoDeviceCloud", STTEnginePreference::onDevice, Language::english, false, true, false,
     std::nullopt},
    {"cloudLocalCloud", STTEnginePreference::cloud, Language::english, true, true, true,
     STTEnginePreference::cloud},
    // Cannot listen without online permission, yet resolves to the device.
    {"cloudLocalNoCloud", STTEnginePreference::cloud, Language::english, true, false, false,
     STTEnginePreference::onDevice},
    {"cloudHindiCloud", STTEnginePreference::cloud, Language::hindi, true, true, true,
     STTEnginePreference::cloud},
    {"cloudHindiNoCloud", STTEnginePreference::cloud, Language::hindi, true, false, false,
     std::nullopt},
    {"cloudUpperCaseEnNoCloud", STTEnginePreference::cloud, Language::upperEn, true, false, false,
     std::nullopt},
};

class PreferenceListening : public testing::TestWithParam<ListenCase>
{
};

// Asks both questions with the same arguments, so a row shows where the two answers part. Code
// that needs to know whether listening will work has to ask canListen(), as a resolved value alone
// does not prove it.
TEST_P(PreferenceListening, CanListenAndResolves)
{
    const ListenCase &row = GetParam();
    const SpokenLanguage language = spoken(row.language);
    // A cloud preference can listen just when online is permitted; whether the device is available
    // makes no difference to this answer, unlike the one from resolved().
    EXPECT_EQ(row.preference.canListen(language, row.onDeviceAvailable, row.cloudAllowed),
              row.canListen);
    EXPECT_EQ(row.preference.resolved(language, row.onDeviceAvailable, row.cloudAllowed),
              row.resolved);
}

INSTANTIATE_TEST_SUITE_P(SpeechEngine, PreferenceListening, testing::ValuesIn(kListenCases),
                         [](const auto &info) { return info.param.name; });

// Three lists run in parallel with allCases(), so the order of the cases is pinned along with
// their texts.
TEST(SpeechEngine, PreferencesKeepTheirRawValuesAndLabels)
{
    const QList<STTEnginePreference> all = STTEnginePreference::allCases();
    // Ends the test before the loop if a case was added or removed, since the lists below are
    // indexed up to the size of this one.
    ASSERT_EQ(all.size(), 3);
    const QStringList raws{u"automatic"_s, u"onDevice"_s, u"cloud"_s};
    const QStringList titles{u"Automatic"_s, u"This Phone"_s, u"Cloud"_s};
    // Automatic is the one case whose short title differs from its full title.
    const QStringList shortTitles{u"Auto"_s, u"This Phone"_s, u"Cloud"_s};
    for (qsizetype index = 0; index < all.size(); ++index) {
        EXPECT_EQ(all[index].toRaw(), raws[index]);
        EXPECT_EQ(all[index].title(), titles[index]);
        EXPECT_EQ(all[index].shortTitle(), shortTitles[index]);
        EXPECT_EQ(STTEnginePreference::fromRaw(raws[index]), all[index]);
    }
    // Raw values are matched exactly. "Cloud" is the title of a case but not its raw value
    // "cloud", so a label must not be stored in place of the raw value.
    EXPECT_FALSE(STTEnginePreference::fromRaw(u"Cloud"));
    EXPECT_FALSE(STTEnginePreference::fromRaw(u"on-device"));

    // SpeechEngine is a type of its own with its own raw values. It shares the text "onDevice"
    // with the preference, adds "legacyOnDevice" and has no "automatic", because an engine is the
    // outcome of a choice and automatic is still open.
    EXPECT_EQ(SpeechEngine::fromRaw(u"legacyOnDevice"), SpeechEngine::legacyOnDevice);
    EXPECT_EQ(SpeechEngine(SpeechEngine::onDevice).toRaw(), u"onDevice"_s);
    EXPECT_FALSE(SpeechEngine::fromRaw(u"automatic"));
    // Both the newer and the legacy engine count as on-device; a test for equality with onDevice
    // alone would leave out the legacy one.
    EXPECT_TRUE(SpeechEngine(SpeechEngine::onDevice).isOnDevice());
    EXPECT_TRUE(SpeechEngine(SpeechEngine::legacyOnDevice).isOnDevice());
    EXPECT_FALSE(SpeechEngine(SpeechEngine::cloud).isOnDevice());
}

// The error carries the name of the language, not its code, and puts it into the sentence as
// given. Equality follows that name, so the same failure for another language is a different
// error.
TEST(SpeechEngine, UnavailableErrorNamesTheLanguage)
{
    const SpeechUnavailableError error{u"Hindi"_s};
    EXPECT_EQ(error.description(),
              u"this device can't listen in Hindi on its own. choose another speech engine in "
              u"settings."_s);
    EXPECT_EQ(error, SpeechUnavailableError{u"Hindi"_s});
    EXPECT_NE(error, SpeechUnavailableError{u"Tamil"_s});
}

} // namespace
