/*
 * Fixes the identity of the main sections and settings tabs, and the signals Navigation sends when
 * either changes. Sections and tabs are checked through their raw texts in both directions and
 * through their place in the declared lists. The signal tests count emissions with QSignalSpy, so
 * each count includes those of the steps before it in the same test.
 */
#include "Navigation/Navigation.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct SectionCase
{
    const char *name;
    MainSection section;
    // A plain UTF-16 pointer lets the table be constexpr; the test body makes the QString.
    const char16_t *raw;
    const char16_t *label;
    // Counts from one, so the test looks the section up in allSections at shortcut - 1.
    int shortcut;
};

// The notes section is labelled "meetings" while its raw text stays "notes", so label and raw text
// can't stand in for each other.
constexpr SectionCase kSections[] = {
    {"draft", MainSection::draft, u"draft", u"draft", 1},
    {"history", MainSection::history, u"history", u"history", 2},
    {"notesLabelledMeetings", MainSection::notes, u"notes", u"meetings", 3},
};

class MainSectionTest : public testing::TestWithParam<SectionCase>
{
};

TEST_P(MainSectionTest, RawValueLabelAndShortcut)
{
    const SectionCase &row = GetParam();
    EXPECT_EQ(row.section.toRaw(), QString::fromUtf16(row.raw));
    EXPECT_EQ(MainSection::fromRaw(QString::fromUtf16(row.raw)), row.section);
    EXPECT_EQ(row.section.label(), QString::fromUtf16(row.label));
    EXPECT_EQ(row.section.shortcutNumber(), row.shortcut);
    EXPECT_EQ(allSections[std::size_t(row.shortcut - 1)], row.section) << "declaration order";
}

INSTANTIATE_TEST_SUITE_P(Sections, MainSectionTest, testing::ValuesIn(kSections),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MainSection, OtherTextsAreNoSection)
{
    // "meetings" is a label and not a raw text, so it is refused like a wrong capital, a trailing
    // space or a null string.
    for (const QString &text : {u"meetings"_s, u"Draft"_s, u"history "_s, QString()})
        EXPECT_EQ(MainSection::fromRaw(text), std::nullopt) << text.toStdString();
}

TEST(MainSection, HashesThroughItsRawValue)
{
    const QSet<MainSection> sections{MainSection::draft, MainSection::history, MainSection::notes,
                                     MainSection::draft};
    EXPECT_EQ(sections.size(), 3);
    // The hash must equal that of the raw text itself, not merely differ between sections.
    EXPECT_EQ(qHash(MainSection(MainSection::notes)), qHash(u"notes"_s));
}

TEST(SettingsTab, RawValuesInOrderAndNothingElse)
{
    const QStringList raws{u"general"_s, u"words"_s, u"styles"_s, u"account"_s};
    // Stops the test on a length mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(allSettingsTabs.size(), std::size_t(raws.size()));
    for (qsizetype index = 0; index < raws.size(); ++index) {
        EXPECT_EQ(allSettingsTabs[std::size_t(index)].toRaw(), raws[index]);
        EXPECT_EQ(SettingsTab::fromRaw(raws[index]), allSettingsTabs[std::size_t(index)]);
    }
    for (const QString &text : {u"Account"_s, u"settings"_s, QString()})
        EXPECT_EQ(SettingsTab::fromRaw(text), std::nullopt) << text.toStdString();
}

TEST(Navigation, StartsOnTheDraftAndTheGeneralTab)
{
    const Navigation nav;
    EXPECT_EQ(nav.section(), MainSection::draft);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::general);
}

// The window cancels a running operation only for the user's choice: a section the program
// shows is never announced as chosen, and the shown section chosen again is no change at all.
TEST(Navigation, OnlyTheUsersChangeOfSectionIsAnnouncedAsChosen)
{
    Navigation nav;
    QSignalSpy changed(&nav, &Navigation::sectionChanged);
    QSignalSpy chosen(&nav, &Navigation::sectionChosen);

    // setSection is the program's route: it reports the change but not a choice.
    nav.setSection(MainSection::notes);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(chosen.size(), 0);

    nav.chooseSection(MainSection::history);
    EXPECT_EQ(nav.section(), MainSection::history);
    EXPECT_EQ(changed.size(), 2);
    // An ASSERT, because the next line reads the first recorded signal.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().value<MainSection>(), MainSection::history);

    // History is already shown, so neither route emits anything and the counts stay at 2 and 1.
    nav.chooseSection(MainSection::history);
    nav.setSection(MainSection::history);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(chosen.size(), 1);
}

TEST(Navigation, TheSettingsTabChangesOnce)
{
    Navigation nav;
    QSignalSpy changed(&nav, &Navigation::settingsTabChanged);
    nav.setSettingsTab(SettingsTab::account);
    // Repeating the current tab must not emit a second signal.
    nav.setSettingsTab(SettingsTab::account);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::account);
    EXPECT_EQ(changed.size(), 1);
}

} // namespace
