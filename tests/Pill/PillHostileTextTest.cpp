/*
 * Runs texts that could be misread as markup through the pill's cards and checks that they come
 * out character for character. Each test puts the model into a state first, then builds a root
 * view on the pill, lays it out and reads the labels of the resulting card. The comparison is
 * between what a label displays and the string it was given, so a label that interpreted its text
 * would fail.
 */
#include "Pill/PillRootView.h"
#include "Shared/SharedStore.h"

#include "PillTestEnvironment.h"
#include "support/CustomChoices.h"
#include "support/ShownText.h"

#include <QLabel>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class PillHostileText : public testing::Test,
                        public test::PillTestEnvironment,
                        public testing::WithParamInterface<test::HostileText>
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before the pill is made, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE(environmentReady());
        makePill();
    }

    // Set the model and hover state before calling this: the card is taken straight after one
    // refresh, without waiting.
    QWidget *shownCard(PillRootView &view)
    {
        view.resize(pillPanelSize(pill->canvas(), pill->layoutPlacement()));
        view.refresh();
        return view.card();
    }

    static void expectLabelsPlain(const QWidget &card)
    {
        for (const QLabel *label : card.findChildren<QLabel *>())
            EXPECT_EQ(test::shownText(*label), label->text()) << label->objectName().toStdString();
    }
};

// A format's name and the name of the application whose choices are saved come from outside: the
// idle card's route line and its tooltip show them as they are.
TEST_P(PillHostileText, TheRouteLineShowsTheNamesAsTheyAre)
{
    const QString name = GetParam().text;
    model->setShapeID(test::saveCustomFormat(*model->store(), name).id);
    // The format and the application share one name, so a single text covers both places in the
    // route line.
    frontmost = RunningApplication{42, u"org.example.hostile"_s, name};
    model->saveWritingChoicesForApp();
    settle();

    PillRootView view(*pill);
    pill->applyHover(true);
    QWidget *card = shownCard(view);
    ASSERT_TRUE(card);
    const QWidget *line = card->findChild<QWidget *>(u"mac.pill.route"_s);
    ASSERT_TRUE(line);
    QStringList shown;
    for (const QLabel *label : line->findChildren<QLabel *>())
        shown.append(test::shownText(*label));
    EXPECT_TRUE(shown.contains(model->formatSummary())) << shown.join(u'|').left(200).toStdString();
    EXPECT_TRUE(model->formatSummary().startsWith(name));
    // With the name "<b>x</b>" a label must end in " · <b>x</b>"; one showing " · x" does not
    // count.
    EXPECT_TRUE(std::ranges::any_of(shown, [&](const QString &text) {
        return text.endsWith(u" · "_s + name);
    })) << shown.join(u'|').left(200).toStdString();
    EXPECT_EQ(test::shownText(line->toolTip()), line->accessibleName());
    expectLabelsPlain(*card);
}

// The words heard so far are the speech service's: the listening card shows them unread.
TEST_P(PillHostileText, TheListeningCardShowsTheWordsAsTheyAre)
{
    pillOperations.currentState = OperationState::listening;
    model->operationStateChanged(Operations::Phase::listening);
    model->handlePartial(GetParam().text);
    PillRootView view(*pill);
    QWidget *card = shownCard(view);
    ASSERT_TRUE(card);
    expectLabelsPlain(*card);
}

INSTANTIATE_TEST_SUITE_P(Hostile, PillHostileText, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

} // namespace
