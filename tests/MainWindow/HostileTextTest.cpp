#include "MainWindowFixture.h"

#include "Brand/Brand.h"
#include "MainWindow/AccountBlock.h"
#include "MainWindow/HistoryRow.h"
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
    BrandButton button(Brand::literalAmpersands(GetParam().text), BrandButton::Kind::quiet);
    EXPECT_EQ(test::shownTitle(button.text()), GetParam().text);
    EXPECT_TRUE(button.shortcut().isEmpty()) << button.shortcut().toString().toStdString();
    EXPECT_TRUE(QKeySequence::mnemonic(button.text()).isEmpty());
}

// Our markup around an outside text: the outside part shows exactly, whatever it holds.
TEST_P(HostileText, MixedMarkupShowsTheOutsidePartAsItIs)
{
    EXPECT_EQ(test::shownText(Brand::richText(u"<b>%1</b> and %2"_s, GetParam().text, u"%1 <i>"_s)),
              GetParam().text + u" and %1 <i>"_s);
    EXPECT_EQ(test::shownText(Brand::exactText(GetParam().text)), GetParam().text);
}

// A history entry is dictated or rewritten text: its row shows its characters, never markup,
// cut with "…" where three lines cannot hold it.
TEST_P(HostileText, AHistoryRowShowsTheTextAsItIs)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const DictationResult entry(u"entry"_s, u"clean"_s, GetParam().text, GetParam().text, now,
                                DictationResult::Source::app);
    HistoryRow row(entry, now);
    row.resize(400, row.heightForWidth(400));
    row.show();
    const auto *text = row.findChild<LimitedText *>();
    ASSERT_TRUE(text);
    const QString shown = test::shownText(*text).remove(u'\n');
    EXPECT_TRUE(test::showsAsItIs(shown, GetParam().text)) << shown.left(80).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileText, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

} // namespace
