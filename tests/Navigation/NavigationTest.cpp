#include "Navigation/MacNav.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct SectionCase
{
    const char *name;
    MacSection section;
    const char16_t *raw;
    const char16_t *label;
    int shortcut;
};

constexpr SectionCase kSections[] = {
    {"draft", MacSection::draft, u"draft", u"draft", 1},
    {"history", MacSection::history, u"history", u"history", 2},
    {"notesLabelledMeetings", MacSection::notes, u"notes", u"meetings", 3},
};

class MacSectionTest : public testing::TestWithParam<SectionCase>
{
};

TEST_P(MacSectionTest, RawValueLabelAndShortcut)
{
    const SectionCase &row = GetParam();
    EXPECT_EQ(row.section.toRaw(), QString::fromUtf16(row.raw));
    EXPECT_EQ(MacSection::fromRaw(QString::fromUtf16(row.raw)), row.section);
    EXPECT_EQ(row.section.label(), QString::fromUtf16(row.label));
    EXPECT_EQ(row.section.shortcutNumber(), row.shortcut);
    EXPECT_EQ(allMacSections[std::size_t(row.shortcut - 1)], row.section) << "declaration order";
}

INSTANTIATE_TEST_SUITE_P(Sections, MacSectionTest, testing::ValuesIn(kSections),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MacSection, OtherTextsAreNoSection)
{
    for (const QString &text : {u"meetings"_s, u"Draft"_s, u"history "_s, QString()})
        EXPECT_EQ(MacSection::fromRaw(text), std::nullopt) << text.toStdString();
}

TEST(MacSection, HashesThroughItsRawValue)
{
    const QSet<MacSection> sections{MacSection::draft, MacSection::history, MacSection::notes,
                                    MacSection::draft};
    EXPECT_EQ(sections.size(), 3);
    EXPECT_EQ(qHash(MacSection(MacSection::notes)), qHash(u"notes"_s));
}

TEST(SettingsTab, RawValuesInOrderAndNothingElse)
{
    const QStringList raws{u"general"_s, u"words"_s, u"styles"_s, u"account"_s};
    ASSERT_EQ(allSettingsTabs.size(), std::size_t(raws.size()));
    for (qsizetype index = 0; index < raws.size(); ++index) {
        EXPECT_EQ(allSettingsTabs[std::size_t(index)].toRaw(), raws[index]);
        EXPECT_EQ(SettingsTab::fromRaw(raws[index]), allSettingsTabs[std::size_t(index)]);
    }
    for (const QString &text : {u"Account"_s, u"settings"_s, QString()})
        EXPECT_EQ(SettingsTab::fromRaw(text), std::nullopt) << text.toStdString();
}

TEST(MacNav, StartsOnTheDraftAndTheGeneralTab)
{
    const MacNav nav;
    EXPECT_EQ(nav.section(), MacSection::draft);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::general);
}

// The window cancels a running operation only for the user's choice: a section the program
// shows is never announced as chosen, and the shown section chosen again is no change at all.
TEST(MacNav, OnlyTheUsersChangeOfSectionIsAnnouncedAsChosen)
{
    MacNav nav;
    QSignalSpy changed(&nav, &MacNav::sectionChanged);
    QSignalSpy chosen(&nav, &MacNav::sectionChosen);

    nav.setSection(MacSection::notes);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(chosen.size(), 0);

    nav.chooseSection(MacSection::history);
    EXPECT_EQ(nav.section(), MacSection::history);
    EXPECT_EQ(changed.size(), 2);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().value<MacSection>(), MacSection::history);

    nav.chooseSection(MacSection::history);
    nav.setSection(MacSection::history);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(chosen.size(), 1);
}

TEST(MacNav, TheSettingsTabChangesOnce)
{
    MacNav nav;
    QSignalSpy changed(&nav, &MacNav::settingsTabChanged);
    nav.setSettingsTab(SettingsTab::account);
    nav.setSettingsTab(SettingsTab::account);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::account);
    EXPECT_EQ(changed.size(), 1);
}

} // namespace
