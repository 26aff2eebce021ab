/*
 * Draws the settings window tab by tab, with contents chosen to strain its layout, and fails when
 * a text is cut or too faint. Each call to render sets the tab on the shared Navigation, then
 * hands renderBothAppearances a factory that builds one SettingsView for light and another for
 * dark. Entries, snippets and the session go into the store or model before the call, while text
 * typed into fields goes through the prepare callback. State stays in the model from one picture
 * to the next, so the order of the steps within a test matters.
 */
#include "Settings/SettingsView.h"

#include "SettingsTestEnvironment.h"

#include "Navigation/Navigation.h"
#include "Settings/PersonalizationView.h"
#include "Shared/SharedStore.h"

#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Action = PersonalizationView::FormAction;

namespace {

// Every page of the window as the user sees it, light and dark: no text cut or too faint to
// read (scripts/pictures keeps the pictures).
class RenderSettings : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before makeModel, and gtest then skips the test body.
        ASSERT_TRUE(environmentReady());
        makeModel();
    }

    // prepare runs once for each appearance, on a new view that is not shown yet but on the same
    // model, so it must stand being repeated.
    void render(const QString &name, SettingsTab tab,
                const std::function<void(SettingsView &)> &prepare = {})
    {
        nav.setSettingsTab(tab);
        test::renderBothAppearances(name, [&]() -> std::unique_ptr<QWidget> {
            auto view = std::make_unique<SettingsView>(*model, nav);
            if (prepare)
                prepare(*view);
            return view;
        });
    }

    Navigation nav;
};

TEST_F(RenderSettings, TheWordsAndSnippetsPages)
{
    render(u"words-empty"_s, SettingsTab::words);

    // The last word has 102 characters without a space (45 + 34 + 23), so wrapping between words
    // cannot make it fit.
    model->store()->setDictionaryEntries({{QUuid::createUuid(), u"Kelvanor"_s, u"kel van or"_s},
                                          {QUuid::createUuid(), u"Talmora"_s, QString()},
                                          {QUuid::createUuid(), u"Ngozi Okonjo"_s, u"n go zee"_s},
                                          {QUuid::createUuid(),
                                           u"Pneumonoultramicroscopicsilicovolcanoconiosis"
                                           u"Supercalifragilisticexpialidocious"_s +
                                               QString(23, u'x'),
                                           u"the long one"_s}});
    model->setEntries(model->store()->dictionaryEntries());
    render(u"words-editing"_s, SettingsTab::words, [this](SettingsView &view) {
        auto *page = qobject_cast<PersonalizationView *>(view.page(SettingsTab::words));
        // Ids are random on each run, so the entry to edit is looked up by its place in the
        // model's list.
        page->perform({Action::Kind::editWord, 0, model->entries().at(1).id});
        page->findChild<QLineEdit *>(u"mac.words.alias"_s)->setText(u"tal more uh"_s);
        page->findChild<QLineEdit *>(u"mac.words.word"_s)->setText(u"?"_s);
        page->save();
    });

    // One text brings its own line break, the other is a single long line.
    model->store()->setSnippets(
        {{QUuid::createUuid(), u"my address"_s, u"1 Main Street\nSpringfield, 12345"_s},
         {QUuid::createUuid(), u"sign off"_s,
          u"Thanks for your note. I will get back to you by the end of the week with the "
          u"figures and the plan we discussed, and a date for the next review."_s}});
    model->setSnippets(model->store()->snippets());
    render(u"snippets"_s, SettingsTab::words, [](SettingsView &view) {
        // Snippets share the words tab, so each new view has to be switched to them.
        qobject_cast<PersonalizationView *>(view.page(SettingsTab::words))
            ->perform({Action::Kind::changeKind, 1, {}});
    });
}

TEST_F(RenderSettings, TheAccountPane)
{
    model->showPassingMessage(QString());
    render(u"account-signed-out"_s, SettingsTab::account, [](SettingsView &view) {
        view.page(SettingsTab::account)
            ->findChild<QLineEdit *>(u"mac.email"_s)
            ->setText(u"ada@example.com"_s);
    });

    // Comes after the signed-out picture because the session stays in the model; the general page
    // below is drawn with it too.
    model->setSession(
        AuthSession(u"u-1"_s, u"tok-1"_s, u"ada@example.com"_s, AccountStatus::active, false));
    model->setConsent(true);
    render(u"account-signed-in"_s, SettingsTab::account);

    render(u"general-placeholder"_s, SettingsTab::general);
}

} // namespace
