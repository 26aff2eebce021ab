/*
 * Tests the settings window in-process, with a model and fake operations that count how often they
 * are cancelled. The fixture makes the view on the first call to view(), so a test can first set
 * the tab, the phase or the palette that the window should open with. The window and nav share the
 * selected tab, and the tests change it from either side and look at the other. Signing in or out
 * replaces the pages inside the same window, which the tests notice by a changed generation.
 */
#include "Settings/SettingsView.h"

#include "SettingsTestEnvironment.h"

#include "Navigation/Navigation.h"
#include "Settings/AccountView.h"
#include "Settings/PersonalizationView.h"
#include "Shared/SharedStore.h"
#include "Store/AccountDataStore.h"
#include "support/RunTask.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Phase = Operations::Phase;

namespace {

class SettingsWindow : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        makeModel();
    }

    // The first call fixes what the window starts from; later calls return the same window, even
    // after its pages were replaced.
    SettingsView &view()
    {
        if (!m_view)
            m_view = std::make_unique<SettingsView>(*model, nav);
        return *m_view;
    }

    Navigation nav;
    // Declared after nav, which the view is built with, so the view is destroyed first.
    std::unique_ptr<SettingsView> m_view;
};

TEST_F(SettingsWindow, ShowsTheFourPagesInOrderAtItsFixedSize)
{
    QTabWidget &tabs = *view().tabs();
    ASSERT_EQ(tabs.count(), 4);
    // Shown with the "&" itself, not as a mnemonic.
    EXPECT_EQ(tabs.tabText(0), u"general"_s);
    // tabText returns the raw string, so the test compares the doubled sign that Qt draws as one.
    EXPECT_EQ(tabs.tabText(1), u"words && snippets"_s);
    EXPECT_EQ(tabs.tabText(2), u"formats && tones"_s);
    EXPECT_EQ(tabs.tabText(3), u"account && privacy"_s);
    for (int index = 0; index < 4; ++index)
        EXPECT_FALSE(tabs.tabIcon(index).isNull()) << index;
    EXPECT_NE(qobject_cast<PersonalizationView *>(view().page(SettingsTab::words)), nullptr);
    EXPECT_NE(qobject_cast<AccountView *>(view().page(SettingsTab::account)), nullptr);
    EXPECT_EQ(view().size(), QSize(680, 600));
    EXPECT_EQ(tabs.currentIndex(), 0);
}

TEST_F(SettingsWindow, TheSelectedTabIsTheNavigationsBothWays)
{
    nav.setSettingsTab(SettingsTab::account);
    // Called only to build the window now that nav holds the account tab; built earlier, the test
    // would see a tab change and not the opening tab.
    view();
    EXPECT_EQ(view().tabs()->currentIndex(), 3) << "opens on the navigation's tab";

    nav.setSettingsTab(SettingsTab::words);
    EXPECT_EQ(view().tabs()->currentIndex(), 1);

    // Changes the tab on the bar itself, as a click does, so the new index has to travel from the
    // widget to nav.
    view().tabs()->tabBar()->setCurrentIndex(2);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::styles);
}

struct TabChangeCase
{
    const char *name;
    Phase phase;
    bool cancels;
};

// gtest finds this by the type of its argument and prints the row's name in place of its raw
// bytes.
void PrintTo(const TabChangeCase &row, std::ostream *out)
{
    *out << row.name;
}

class TabChange : public SettingsWindow, public testing::WithParamInterface<TabChangeCase>
{
};

// A result at rest waits for review in the draft and the pill: a tab change leaves it, and
// stops only an operation that runs.
TEST_P(TabChange, StopsOnlyAnOperationThatRuns)
{
    // Built before the phase is set, so the window opens at rest on the first tab and the later
    // move to index 1 is a real change.
    view();
    // The fake and the model are each told the phase, because the model keeps its own mirror of
    // it.
    operations.setPhase(GetParam().phase);
    model->operationStateChanged(GetParam().phase);

    view().tabs()->tabBar()->setCurrentIndex(1);

    EXPECT_EQ(operations.cancels, GetParam().cancels ? 1 : 0);
    EXPECT_EQ(operations.quietCancels, 0) << "the result is kept";
    if (GetParam().cancels) {
        EXPECT_FALSE(model->busy());
    }
}

// The move from tab 0 to tab 1 must give one cancel in the first three rows and none in
// resultAtRest.
const TabChangeCase kTabChanges[] = {
    {"listening", Phase::listening, true},
    {"preparing", Phase::preparing, true},
    {"processing", Phase::processing, true},
    {"resultAtRest", Phase::atRest, false},
};

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(SettingsWindow, TabChange, testing::ValuesIn(kTabChanges),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsWindow, ATabChangeFromCodeStopsADictationButTheSameTabOrTheFirstShowDoesNot)
{
    // Here the dictation is already running when the window is built, so a cancel caused by the
    // first show would be counted.
    operations.setPhase(Phase::listening);
    model->operationStateChanged(Phase::listening);
    view().show();
    // The window already stands on general, so this sets the same tab again and must not cancel.
    nav.setSettingsTab(SettingsTab::general);
    EXPECT_EQ(operations.cancels, 0);

    nav.setSettingsTab(SettingsTab::words);
    EXPECT_EQ(operations.cancels, 1);
    EXPECT_EQ(model->captureState(), AppModel::CaptureState::recording)
        << "the fake's cancel does not report back; the model's mirror is the controller's";
}

// Signing in and out gives the account store a new generation: every page is made afresh,
// the account pane's fields start empty, and the tab stays.
TEST_F(SettingsWindow, ANewAccountMakesEveryPageNewAndKeepsTheTab)
{
    nav.setSettingsTab(SettingsTab::account);
    auto *pane = qobject_cast<AccountView *>(view().page(SettingsTab::account));
    ASSERT_NE(pane, nullptr);
    const QUuid before = view().generation();
    // The answer is scripted before signIn sends its request.
    scriptSignIn(u"u-7"_s, "tok-7");
    pane->findChild<QLineEdit *>(u"mac.email"_s)->setText(u"ada@example.com"_s);
    pane->findChild<QLineEdit *>(u"mac.password"_s)->setText(u"secret"_s);
    pane->signIn();
    // The sign-in finishes through the event loop, which qWaitFor keeps running for up to 5
    // seconds until the generation differs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().generation() != before; }, 5000));

    auto *signedIn = qobject_cast<AccountView *>(view().page(SettingsTab::account));
    ASSERT_NE(signedIn, nullptr);
    // From here pane serves only as an address to compare; the page it pointed to has been
    // replaced and must not be used.
    EXPECT_NE(signedIn, pane);
    EXPECT_EQ(view().tabs()->currentIndex(), 3);
    EXPECT_EQ(nav.settingsTab(), SettingsTab::account);
    EXPECT_TRUE(test::showsText(*signedIn, u"u-7@example.com"_s));

    // Taken after the sign-in, so the next wait can end only by the change that signing out
    // brings.
    const QUuid signedInGeneration = view().generation();
    signedIn->signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().generation() != signedInGeneration; }, 5000));
    auto *signedOut = qobject_cast<AccountView *>(view().page(SettingsTab::account));
    ASSERT_NE(signedOut, nullptr);
    EXPECT_EQ(view().tabs()->currentIndex(), 3);
    EXPECT_TRUE(signedOut->email().isEmpty());
    EXPECT_TRUE(signedOut->password().isEmpty());
    EXPECT_EQ(model->store()->accountData().currentContext().generation, view().generation());
}

QColor backgroundOf(const SettingsView &view)
{
    return view.palette().color(QPalette::Window);
}

// The colours follow the desktop's appearance while the window is open.
TEST_F(SettingsWindow, TheColoursFollowTheAppearance)
{
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette original = QApplication::palette();
    QApplication::setPalette(test::appearance(true));
    view().show();
    // The desktop's dark window colour is 0x1E1E1E, yet the view shows 0x050505: the desktop's
    // palette selects the window's own dark colours and is not copied.
    EXPECT_EQ(backgroundOf(view()), QColor(0x050505));
    EXPECT_EQ(view().palette().color(QPalette::Highlight), QColor(0x73736F));

    QApplication::setPalette(test::appearance(false));
    // Lets events queued by the palette change run before the colours are read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(backgroundOf(view()), QColor(0xF4F3EE));
    EXPECT_EQ(view().palette().color(QPalette::Highlight), QColor(0x050505));
    QApplication::setPalette(original);
}

} // namespace
