#include "MainWindowFixture.h"

#include "Brand/MacBrand.h"
#include "MainWindow/AccountBlock.h"
#include "support/ShownText.h"

#include <QKeySequence>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class HostileText : public test::MainWindowFixture,
                    public testing::WithParamInterface<test::HostileText>
{
};

// The account's address is the service's: the account row's tooltip shows it exactly.
TEST_P(HostileText, TheAccountTooltipShowsTheAddressAsItIs)
{
    model->setSession(account(GetParam().text, u"token"_s));
    makeRoot();
    const QString address = model->session()->email;
    EXPECT_EQ(test::shownText(root->accountBlock()->accountRow()->toolTip()), address);
}

// Outside text on a button through the kit: every "&" shows, and none is a mnemonic that would
// take an Alt key.
TEST_P(HostileText, AButtonTitleShowsEveryCharacter)
{
    MacButton button(MacBrand::literalAmpersands(GetParam().text), MacButton::Kind::quiet);
    EXPECT_EQ(test::shownTitle(button.text()), GetParam().text);
    EXPECT_TRUE(button.shortcut().isEmpty()) << button.shortcut().toString().toStdString();
    EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty());
}

// Our markup around an outside text: the outside part shows exactly, whatever it holds.
TEST_P(HostileText, MixedMarkupShowsTheOutsidePartAsItIs)
{
    EXPECT_EQ(
        test::shownText(MacBrand::richText(u"<b>%1</b> and %2"_s, GetParam().text, u"%1 <i>"_s)),
        GetParam().text + u" and %1 <i>"_s);
    EXPECT_EQ(test::shownText(MacBrand::exactText(GetParam().text)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileText, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

} // namespace
