/*
 * Puts the route view and the problem panel on a test model and checks which labels and buttons
 * they offer, how these are worded and what a click changes. The fixture builds the model before
 * each test; a test then changes the model or the operation phase, lets the events settle and
 * looks the widgets up by object name. The parameterized suites run the same steps for several
 * conflicts and for application names with awkward characters.
 */
#include "ChoiceViews/DictationRouteProblem.h"
#include "ChoiceViews/DictationRouteView.h"

#include "Model/ModelTestEnvironment.h"
#include "support/ShownText.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// A model on the fake controller, whose operation the test moves from step to step.
class DictationRoute : public testing::Test, public test::ModelTestEnvironment
{
protected:
    using Step = Operations::Phase;

    // The ASSERT is fatal, so when the environment is not ready no model is made and the test
    // body, which uses the model freely, does not run.
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        makeModel();
    }

    // Moves the fake operation and tells the model. The phase is set on the fake first, so
    // whatever reads it back during the notification already finds the new one; settle() then lets
    // the widgets catch up before the test looks at them.
    void step(Step phase)
    {
        operations.setPhase(phase);
        model->operationStateChanged(phase);
        settle();
    }

    // Searches the whole tree below root and gives null when no child has both this name and type
    // T. Buttons are the default type, so labels have to be asked for as find<QLabel>.
    template <typename T = QAbstractButton> static T *find(const QWidget &root, const char *name)
    {
        return root.findChild<T *>(QLatin1StringView(name));
    }
    // Asks whether the widget would be visible once its window is, so the answer also holds for a
    // window that is not on screen. A missing widget counts as not shown.
    static bool shown(const QWidget *widget)
    {
        return widget && widget->isVisibleTo(widget->window());
    }
};

// Gives an empty string for a missing label, so comparing with a wording fails cleanly instead of
// dereferencing null.
QString text(const QWidget &root, const char *name)
{
    const auto *label = root.findChild<QLabel *>(QLatin1StringView(name));
    return label ? label->text() : QString();
}

TEST_F(DictationRoute, AQuietViewSaysNothingUntilSomethingLeavesThisComputer)
{
    DictationRouteView view(*model, false, false, true);
    EXPECT_TRUE(view.isHidden());

    // The test never calls show(): a top-level widget starts hidden, so the view must have shown
    // itself when it is no longer hidden below.
    model->setCloudSpeech(true);
    settle();
    EXPECT_FALSE(view.isHidden());
    EXPECT_EQ(text(view, "mac.route.speech"), u"Speech: OpenAI · audio uploaded · network wait"_s);
    EXPECT_EQ(text(view, "mac.route.text"), u"local cleanup · no AI rewrite wait"_s);

    // Speech goes back to local before the rewrite is turned on, so the two halves mirror each
    // other: first only the speech uses the network, then only the rewrite.
    model->setCloudSpeech(false);
    model->setProcessingMode(DictationProcessingMode::ai);
    settle();
    EXPECT_FALSE(view.isHidden());
    EXPECT_EQ(text(view, "mac.route.speech"), u"Speech: on this computer · no network wait"_s);
    EXPECT_EQ(text(view, "mac.route.text"), u"AI rewrite · adds network wait"_s);
}

TEST_F(DictationRoute, AnAppsSavedChoicesShowWithUseDefaultsWhileNothingIsCaptured)
{
    saveChoicesForNotes();
    DictationRouteView view(*model, true, false, true);
    view.show();
    const auto *destination = find<QLabel>(view, "mac.route.destination");
    ASSERT_TRUE(shown(destination));
    // The first part comes from the model's own summary, so only the suffix naming the application
    // is fixed here.
    EXPECT_EQ(destination->text(), model->formatSummary() + u" · saved for Notes"_s);
    QAbstractButton *useDefaults = find(view, "mac.route.useDefaults");
    EXPECT_TRUE(shown(useDefaults));

    // The button has to go while an operation runs and come back at rest; the click below needs it
    // visible again.
    step(Step::listening);
    EXPECT_FALSE(useDefaults->isVisible());
    step(Step::atRest);
    ASSERT_TRUE(useDefaults->isVisible());

    // Giving up the saved choices leaves no destination to name, and with that nothing for the
    // view to say, so it hides itself.
    useDefaults->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->routeDestinationName());
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(model->message(), u"this app will use your default writing choices."_s);
}

TEST_F(DictationRoute, TheDetailLineDescribesTheProcessing)
{
    DictationRouteView view(*model, false, true, false);
    view.show();
    bool described = false;
    // The detail line has no object name, so it is recognised as a visible label that has text but
    // no name. Named labels do not count, whatever they show.
    for (const QLabel *label : view.findChildren<QLabel *>())
        described |=
            label->isVisible() && !label->text().isEmpty() && label->objectName().isEmpty();
    EXPECT_TRUE(described);
}

TEST_F(DictationRoute, AReadinessProblemOffersTheAccountAndLocalCleanup)
{
    int accountOpened = 0;
    // Counts the calls rather than setting a flag, so a click that opened the account twice would
    // fail too.
    model->showAccountSettings = [&accountOpened] { ++accountOpened; };
    model->setProcessingMode(DictationProcessingMode::ai);
    DictationRouteProblem problem(*model, false);
    problem.show();
    EXPECT_EQ(text(problem, "mac.route.problem"), u"sign in to rewrite."_s);
    EXPECT_FALSE(shown(find(problem, "mac.route.useAI")));
    ASSERT_TRUE(shown(find(problem, "mac.route.resolve")));
    EXPECT_EQ(test::shownTitle(find(problem, "mac.route.resolve")->text()), u"account & privacy"_s);
    // Qt makes the character after a single "&" in a button's text its Alt shortcut, which in
    // "account & privacy" is the space. An empty shortcut shows that the ampersand was escaped.
    EXPECT_TRUE(find(problem, "mac.route.resolve")->shortcut().isEmpty()) << "no Alt+Space";
    find(problem, "mac.route.resolve")->click();
    EXPECT_EQ(accountOpened, 1);

    // Local cleanup needs no account, so choosing it removes the problem without signing in and
    // the panel hides.
    find(problem, "mac.route.useLocal")->click();
    settle();
    EXPECT_EQ(model->processingMode(), DictationProcessingMode::local);
    EXPECT_TRUE(problem.isHidden());
}

struct ConflictFix
{
    const char *name;
    // True when the panel works on the choices saved for the application in front, false for the
    // user's own.
    bool destinationAware;
    // Object name of the button to click; label is the text it must show.
    const char *fix;
    const char *label;
    // The user's own mode after the click. It stays local in both application rows, even where AI
    // rewrite is chosen, because that fix changes only what is saved for Notes.
    DictationProcessingMode expected;
};

class DictationRouteConflict : public DictationRoute,
                               public testing::WithParamInterface<ConflictFix>
{
};

// A conflict (local clean-up asked to do what only a rewrite does) offers AI rewrite in place
// of the account button, and the fix ends it: AI rewrite for the user's own choices, either
// fix for an app's saved ones, which leave the user's own choices as they were.
TEST_P(DictationRouteConflict, EitherFixEndsIt)
{
    const ConflictFix &c = GetParam();
    // Without an account, AI rewrite would only trade the conflict for the sign-in problem, and
    // the panel would stay visible after the fix.
    signIn();
    model->setProcessingMode(DictationProcessingMode::local);
    model->setPolish(PolishLevel::proper);
    // Saved after both settings are made, so that the choices kept for the application hold the
    // conflict as well.
    if (c.destinationAware)
        saveChoicesForNotes();
    DictationRouteProblem problem(*model, c.destinationAware);
    problem.show();
    ASSERT_TRUE(shown(find(problem, "mac.route.useAI")));
    EXPECT_FALSE(shown(find(problem, "mac.route.resolve")));
    EXPECT_EQ(test::shownTitle(find(problem, c.fix)->text()), QString::fromUtf8(c.label));

    find(problem, c.fix)->click();
    QCoreApplication::processEvents();
    // The rule and the widget are checked separately: the problem must be gone from the model, and
    // the panel must have noticed.
    EXPECT_FALSE(DictationRouteProblem::problem(*model, c.destinationAware));
    EXPECT_TRUE(problem.isHidden());
    EXPECT_EQ(model->processingMode(), c.expected);
    EXPECT_EQ(model->polish(), PolishLevel::proper);
}

INSTANTIATE_TEST_SUITE_P(
    Fixes, DictationRouteConflict,
    testing::Values(ConflictFix{"OwnChoicesAI", false, "mac.route.useAI", "use AI rewrite",
                                DictationProcessingMode::ai},
                    ConflictFix{"AppsChoicesAI", true, "mac.route.useAI",
                                "use AI rewrite for Notes", DictationProcessingMode::local},
                    ConflictFix{"AppsChoicesLocal", true, "mac.route.useLocal",
                                "use local cleanup for Notes", DictationProcessingMode::local}),
    [](const testing::TestParamInfo<ConflictFix> &info) { return std::string(info.param.name); });

class DictationRouteAppName : public DictationRoute,
                              public testing::WithParamInterface<test::HostileText>
{
};

// The fixes name the application whose choices they change: its name shows as it is, and an
// "&" in it takes no Alt key.
TEST_P(DictationRouteAppName, ShowsInTheFixesAsItIs)
{
    signIn();
    model->setProcessingMode(DictationProcessingMode::local);
    model->setPolish(PolishLevel::proper);
    // The application has to be in front before the choices are saved, since the save call takes
    // no application and the button texts are expected to carry this name.
    frontmost = RunningApplication{42, u"org.example.hostile"_s, GetParam().text};
    model->saveWritingChoicesForApp();
    settle();
    DictationRouteProblem problem(*model, true);
    problem.show();
    for (const auto &[name, words] :
         {std::pair{"mac.route.useAI", u"use AI rewrite for "_s},
          std::pair{"mac.route.useLocal", u"use local cleanup for "_s}}) {
        QAbstractButton *fix = find(problem, name);
        // Compares the title as a reader sees it with the raw name, so escaping may change the
        // button's text but not what it shows.
        EXPECT_EQ(test::shownTitle(fix->text()), words + GetParam().text) << name;
        EXPECT_TRUE(fix->shortcut().isEmpty()) << fix->shortcut().toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, DictationRouteAppName, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

TEST_F(DictationRoute, TheFixesCannotBeUsedWhileAnOperationRuns)
{
    model->setProcessingMode(DictationProcessingMode::ai);
    DictationRouteProblem problem(*model, false);
    // The panel was built at rest, so it has to follow the phase by itself, both into the
    // operation and out of it.
    step(Step::processing);
    EXPECT_FALSE(problem.isEnabled());
    step(Step::atRest);
    EXPECT_TRUE(problem.isEnabled());
}

} // namespace
