/*
 * Feeds whole problem sentences to recoveryAction and checks which PillRecoveryAction comes back,
 * then checks the button title that goes with an action. The table is as much about precedence as
 * about single words: its rows put two hints in one sentence, or a hint beside a word that must
 * not count. A row runs as a test of its own, so a change to the matching shows by name which
 * wording it broke.
 */
#include "Pill/PillRecoveryAction.h"

#include <gtest/gtest.h>

#include <string>

using namespace talmora;

namespace {

struct ProblemCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits or underscores alone.
    const char *name;
    // UTF-16, because the sentences hold characters such as the arrow between settings panes; it
    // must end in a null, which is where the conversion to QString stops.
    const char16_t *problem;
    PillRecoveryAction action;
};

class RecoveryActionTest : public testing::TestWithParam<ProblemCase>
{
};

// Precedence can be read from the rows. "allow the microphone and Speech Recognition in system
// settings." names both panes and must give speechSettings, so speech wins over microphone. "the
// selected microphone is unavailable. choose an input in settings." names no system or desktop
// settings, so it falls to the general settings action.
TEST_P(RecoveryActionTest, TheProblemsWordsChooseTheFix)
{
    EXPECT_EQ(recoveryAction(QString::fromUtf16(GetParam().problem)), GetParam().action);
}

// Problem texts as the other parts of the application word them, with the Mac's words and with
// the words they use on a Linux desktop.
const ProblemCase kProblems[] = {
    {"MicrophonePrivacyPane",
     u"microphone access is off. allow talmora in System Settings → Privacy & Security → "
     u"Microphone.",
     PillRecoveryAction::microphoneSettings},
    {"MicrophoneAccessShort", u"allow microphone access in System Settings.",
     PillRecoveryAction::microphoneSettings},
    {"SpeechPrivacyPaneAnyCase",
     u"speech access is off. allow talmora in System Settings → Privacy & Security → Speech "
     u"Recognition.",
     PillRecoveryAction::speechSettings},
    {"SpeechBeforeMicrophone", u"allow the microphone and Speech Recognition in system settings.",
     PillRecoveryAction::speechSettings},
    {"SystemSettingsWithoutAPaneIsSettings",
     u"allow Screen Recording in System Settings to pick a window. choosing an image file works "
     u"without it.",
     PillRecoveryAction::settings},
    {"AccessibilityBeforeSettings",
     u"enable Accessibility in settings to insert into other apps. your text is safe here.",
     PillRecoveryAction::accessibility},
    {"MicrophoneWithoutSystemSettingsIsSettings",
     u"the selected microphone is unavailable. choose an input in settings.",
     PillRecoveryAction::settings},
    {"ReviewVoiceSettings",
     u"German needs online speech and permission to send audio. review voice settings.",
     PillRecoveryAction::settings},
    {"MicrophoneInTheDesktopsSoundSettings",
     u"allow microphone access in your desktop's sound settings.",
     PillRecoveryAction::microphoneSettings},
    {"MicrophoneInTheDesktopsSettings",
     u"microphone access is off. allow talmora in Your Desktop's Settings.",
     PillRecoveryAction::microphoneSettings},
    {"SpeechInTheDesktopsSettings",
     u"speech access is off. allow talmora in your desktop's settings → Speech Recognition.",
     PillRecoveryAction::speechSettings},
    {"DesktopSettingsWithoutAPaneIsSettings",
     u"allow screen recording in your desktop's settings to pick a window.",
     PillRecoveryAction::settings},
    {"AccessibilityOnLinux",
     u"enable accessibility (assistive technologies) in settings to insert into other apps. your "
     u"text is safe here.",
     PillRecoveryAction::accessibility},
    {"PasswordManagerIsNoSettings",
     u"remove the keyring item com.kelvanor.talmora.mac (auth.session) in your desktop's password "
     u"manager (Passwords and Keys) to erase it.",
     PillRecoveryAction::none},
    {"NoWordsTryAgain", u"no words were heard. try again.", PillRecoveryAction::tryAgain},
    {"TryAgainCapitalised", u"The network dropped. Try Again.", PillRecoveryAction::tryAgain},
    {"MicrophoneUnavailable", u"The selected microphone is unavailable. Choose another input.",
     PillRecoveryAction::none},
    {"CopyFailed", u"copy failed.", PillRecoveryAction::none},
    {"Empty", u"", PillRecoveryAction::none},
};

// Replaces GoogleTest's numbered suffixes with the row's own name, so that adding a row in the
// middle does not rename the tests after it.
INSTANTIATE_TEST_SUITE_P(Problems, RecoveryActionTest, testing::ValuesIn(kProblems),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RecoveryActionTitle, EveryActionButNoneHasItsButtonTitle)
{
    EXPECT_EQ(title(PillRecoveryAction::microphoneSettings), u"open microphone settings");
    EXPECT_EQ(title(PillRecoveryAction::speechSettings), u"open speech settings");
    EXPECT_EQ(title(PillRecoveryAction::accessibility), u"enable accessibility");
    EXPECT_EQ(title(PillRecoveryAction::settings), u"settings");
    EXPECT_EQ(title(PillRecoveryAction::tryAgain), u"try again");
    // The result for none must test as false, which tells having no button apart from having one
    // with a title.
    EXPECT_FALSE(title(PillRecoveryAction::none));
}

} // namespace
