/*
 * Checks both module-backed recognisers against a module that loads and two that do not. Each
 * suite feeds rows of path and expected outcome to one test, which builds the recogniser from the
 * path and then branches on whether the module should load. Construction itself reports nothing,
 * so a module that cannot be used shows only in the later calls: lists come back empty and the
 * other requests carry the module-missing error.
 */
#include "linux/ModuleSpeechRecognizer.h"
#include "linux/ModuleTextRecognizer.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

// The recognisers' modules as the program opens them, and modules it cannot use: a file that is
// not there, and a library without the recogniser's entry point (the other recogniser's module).
struct ModuleCase
{
    const char *name;
    const char *path;
    bool loads;
};

// Used by both suites. GoogleTest accepts only letters, digits and underscores in these names and
// needs them to be unique within a suite, which binds the name column of both tables.
std::string caseName(const ::testing::TestParamInfo<ModuleCase> &info)
{
    return info.param.name;
}

class ModuleTextRecognizerTest : public ::testing::TestWithParam<ModuleCase>
{
};

TEST_P(ModuleTextRecognizerTest, ReadsThroughTheModuleOrFailsWithTheModuleMissing)
{
    ModuleTextRecognizer recognizer(QString::fromLocal8Bit(GetParam().path));
    const QStringList languages = recognizer.supportedRecognitionLanguages();
    // A blank picture separates the two outcomes: a working module succeeds with an empty list,
    // while a missing one gives an error. An empty result alone would not tell them apart.
    QImage blank(64, 32, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto lines = recognizer.recognizeText(blank, u"en"_s);
    const auto regions = recognizer.detectTextRegions(blank);
    if (GetParam().loads) {
        EXPECT_TRUE(languages.contains(u"en"_s)) << languages.join(u' ').toStdString();
        EXPECT_TRUE(lines && lines->isEmpty());
        EXPECT_TRUE(regions && regions->isEmpty());
        return;
    }
    // One error is expected for both bad rows, so callers see no difference between a file that is
    // not there and a library without the entry point.
    const TextRecognizerError missing{ModuleTextRecognizer::kModuleDomain,
                                      ModuleTextRecognizer::moduleMissing};
    EXPECT_TRUE(languages.isEmpty());
    EXPECT_EQ(lines, std::unexpected(missing));
    EXPECT_EQ(regions, std::unexpected(missing));
}

const ModuleCase kTextCases[] = {
    {"TheTextModule", TALMORA_TEXT_MODULE, true},
    {"AMissingFile", "/nonexistent/libtalmora_text_module.so", false},
    {"ALibraryWithoutTheEntryPoint", TALMORA_SPEECH_MODULE, false},
};
INSTANTIATE_TEST_SUITE_P(Modules, ModuleTextRecognizerTest, ::testing::ValuesIn(kTextCases),
                         caseName);

class ModuleSpeechRecognizerTest : public ::testing::TestWithParam<ModuleCase>
{
};

TEST_P(ModuleSpeechRecognizerTest, ServesThroughTheModuleOrIsUnavailable)
{
    ModuleSpeechRecognizer recognizer(QString::fromLocal8Bit(GetParam().path));
    if (GetParam().loads) {
        EXPECT_TRUE(recognizer.isAvailable());
        EXPECT_TRUE(recognizer.supportedLocales().contains(u"en-US"_s));
        EXPECT_TRUE(recognizer.reserve(u"en-US"_s));
        // The list holds exactly the locale reserved on the line before, so the order of these two
        // checks matters.
        EXPECT_EQ(recognizer.reservedLocales(), QStringList{u"en-US"_s});
        return;
    }
    // An unexpected value compares equal to any expected that holds the same error, whatever its
    // value type, so this one serves all three comparisons below.
    const auto missing = std::unexpected(ModuleSpeechRecognizer::moduleMissing());
    EXPECT_FALSE(recognizer.isAvailable());
    EXPECT_TRUE(recognizer.supportedLocales().isEmpty());
    EXPECT_TRUE(recognizer.installedLocales().isEmpty());
    EXPECT_EQ(recognizer.reserve(u"en-US"_s), missing);
    EXPECT_EQ(recognizer.needsInstallation(u"en-US"_s), missing);
    EXPECT_EQ(recognizer.installAssets(u"en-US"_s), missing);
    const auto decoder = recognizer.makeDecoder(u"en-US"_s);
    // Stops the test here if a decoder was made, because error() may be read only when there is no
    // value.
    ASSERT_FALSE(decoder);
    EXPECT_EQ(decoder.error(), ModuleSpeechRecognizer::moduleMissing());
}

// The same three kinds of row as for text, with the two modules' roles swapped.
const ModuleCase kSpeechCases[] = {
    {"TheSpeechModule", TALMORA_SPEECH_MODULE, true},
    {"AMissingFile", "/nonexistent/libtalmora_speech_module.so", false},
    {"ALibraryWithoutTheEntryPoint", TALMORA_TEXT_MODULE, false},
};
INSTANTIATE_TEST_SUITE_P(Modules, ModuleSpeechRecognizerTest, ::testing::ValuesIn(kSpeechCases),
                         caseName);

} // namespace
} // namespace talmora
