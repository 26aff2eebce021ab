#include "GeneralSettingsTestEnvironment.h"

#include "SettingsTestEnvironment.h"

#include "Brand/Brand.h"
#include "Brand/SettingsKit.h"

#include <QApplication>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The general page as the user sees it in the settings window, light and dark, with "more options"
// closed and open: no text cut or too faint to read (scripts/pictures keeps the pictures). The
// page is drawn at the height of its whole content so that every section shows in one picture.
class RenderGeneralSettings : public test::GeneralSettingsTestEnvironment
{
protected:
    void render(const QString &name, bool more)
    {
        localDefaults()->setValue(u"settings.general.more"_s, more);
        test::renderBothAppearances(name, [&]() -> std::unique_ptr<QWidget> {
            auto page = std::make_unique<GeneralSettingsView>(*model, *shortcuts, seams);
            // The colours the settings window gives its pages.
            SettingsKit::applyAppearance(page.get());
            page->show();
            const int height = page->findChild<QScrollArea *>()->widget()->sizeHint().height();
            page->resize(656, std::max(560, height));
            return page;
        });
    }
};

TEST_F(RenderGeneralSettings, FewerAndMoreOptions)
{
    accessibility.setTrusted(false);
    keyMonitor.listening = false;
    speech.installed.clear();
    loginItem.enabled = true;
    model->setPreviousApp(RunningApplication{42, u"org.gnome.TextEditor"_s, u"Text Editor"_s});
    render(u"general-fewer"_s, false);
    render(u"general-more"_s, true);
}

} // namespace
