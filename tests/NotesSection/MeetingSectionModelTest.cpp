#include "NotesSection/MeetingBar.h"
#include "NotesSection/MeetingNotesView.h"

#include "Model/ModelTestEnvironment.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace talmora::test {
namespace {

class MeetingSectionModelTest : public testing::Test, protected ModelTestEnvironment
{
protected:
    void SetUp() override { ASSERT_TRUE(environmentReady()); }
};

// A consent changed in the settings reaches the bar at once: its description names the reason
// only while notes cannot be written.
TEST_F(MeetingSectionModelTest, TheBarFollowsTheConsent)
{
    AppModel &model = makeModel();
    model.setSession(account(u"u-1"_s, u"tok-1"_s));
    model.setConsent(false);
    settle();
    MeetingNotesView view(model);
    view.show();
    const QLabel *description = view.bar()->findChild<QLabel *>(u"mac.meeting.description"_s);
    EXPECT_EQ(
        description->text(),
        MeetingBar::description(u"allow sharing with OpenAI to have notes written from it."_s));
    model.setConsent(true);
    settle();
    EXPECT_EQ(description->text(), MeetingBar::description(std::nullopt));
    model.setConsent(false);
    settle();
    EXPECT_EQ(
        description->text(),
        MeetingBar::description(u"allow sharing with OpenAI to have notes written from it."_s));
}

} // namespace
} // namespace talmora::test
