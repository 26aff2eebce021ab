#include "GeneralSettingsTestEnvironment.h"

#include "SettingsTestEnvironment.h"

#include "Navigation/Navigation.h"
#include "Settings/SettingsView.h"
#include "Shared/SharedStore.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <array>
#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The settings window's four tabs read at one scale: a section header, or a line of body text,
// is drawn at the same pixel size on every tab, as the user reads them one after another.
class SettingsTypeScale : public test::GeneralSettingsTestEnvironment
{
protected:
    void SetUp() override
    {
        test::GeneralSettingsTestEnvironment::SetUp();
        model->store()->setDictionaryEntries({{QUuid::createUuid(), u"Kelvanor"_s, QString()}});
        model->setEntries(model->store()->dictionaryEntries());
    }

    std::unique_ptr<SettingsView> window(Navigation &nav)
    {
        return std::make_unique<SettingsView>(*model, nav, shortcuts.get());
    }
};

enum class Role
{
    sectionHeader,
    body
};

struct ShownText
{
    const char *name;
    SettingsTab tab;
    Role role;
    // What the label shows, or its name where it shows a name cut to the width it is given.
    QString textOrName;
};

// The pixel size the label showing exactly that text, or of that name, is drawn at on the page;
// 0 for none.
int drawnSize(const QWidget &page, const QString &textOrName)
{
    for (const QLabel *label : page.findChildren<QLabel *>())
        if (label->text() == textOrName || label->objectName() == textOrName)
            return QFontInfo(label->font()).pixelSize();
    return 0;
}

TEST_F(SettingsTypeScale, HeadersAndBodyTextAreOneSizeOnEveryTab)
{
    Navigation nav;
    const std::unique_ptr<SettingsView> view = window(nav);
    const QList<ShownText> texts{
        {"general header", SettingsTab::general, Role::sectionHeader, u"permissions"_s},
        {"general header 2", SettingsTab::general, Role::sectionHeader, u"shortcuts"_s},
        {"formats header", SettingsTab::styles, Role::sectionHeader, u"formats"_s},
        {"tones header", SettingsTab::styles, Role::sectionHeader, u"tones"_s},
        {"account header", SettingsTab::account, Role::sectionHeader, u"privacy"_s},
        {"general body", SettingsTab::general, Role::body, u"open at login"_s},
        {"words body", SettingsTab::words, Role::body, u"Kelvanor"_s},
        {"formats body", SettingsTab::styles, Role::body, u"mac.styles.rowName"_s},
        {"formats choice body", SettingsTab::styles, Role::body, u"capitals"_s},
        {"account body", SettingsTab::account, Role::body, u"let talmora send my text to OpenAI"_s},
    };
    std::map<Role, std::pair<const char *, int>> first;
    view->show();
    for (const ShownText &text : texts) {
        // A page fills in as it is shown.
        nav.setSettingsTab(text.tab);
        QCoreApplication::processEvents();
        const int size = drawnSize(*view->page(text.tab), text.textOrName);
        ASSERT_GT(size, 0) << text.name << ": no label shows " << text.textOrName.toStdString();
        const auto kept = first.try_emplace(text.role, text.name, size).first;
        EXPECT_EQ(size, kept->second.second) << text.name << " beside " << kept->second.first;
    }
}

// The four tabs side by side, light and dark, to look at together (scripts/pictures keeps the
// picture); in the suite no text is cut or too faint.
TEST_F(SettingsTypeScale, TheFourTabsSideBySide)
{
    std::array<Navigation, allSettingsTabs.size()> navs;
    test::renderBothAppearances(u"tabs-side-by-side"_s, [&]() -> std::unique_ptr<QWidget> {
        auto row = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(row.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (std::size_t index = 0; index < allSettingsTabs.size(); ++index) {
            navs.at(index).setSettingsTab(allSettingsTabs.at(index));
            layout->addWidget(window(navs.at(index)).release());
        }
        return row;
    });
}

} // namespace
