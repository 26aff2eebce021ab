/*
 * Checks notifications sent between processes as D-Bus signals: how a note's name becomes a signal
 * member name, and who receives a post. Names are escaped byte by byte into the characters D-Bus
 * allows. The delivery tests register counting observers, post, and then call drain(), which posts
 * to a separate fence name and waits for it to return. After that the counts are final, so a count
 * of zero is real evidence and not just a delivery still on its way.
 */
#include "linux/DBusNotifyCenter.h"

#include <QDBusConnection>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct MemberCase
{
    const char *name;
    const char *note;
    const char *member;
};

// A byte that is not allowed becomes an underscore and two hex digits: "." is 2E and gives _2E. A
// digit is escaped just at the start, where a member may not have one. The underscore is escaped
// too; otherwise "a.b" and "a_2Eb" would both become a_2Eb.
constexpr MemberCase kMembers[] = {
    {"accountChanged", "com.kelvanor.talmora.note.accountChanged",
     "com_2Ekelvanor_2Etalmora_2Enote_2EaccountChanged"},
    {"contentChanged", "com.kelvanor.talmora.note.contentChanged",
     "com_2Ekelvanor_2Etalmora_2Enote_2EcontentChanged"},
    {"command", "com.kelvanor.talmora.note.command", "com_2Ekelvanor_2Etalmora_2Enote_2Ecommand"},
    {"state", "com.kelvanor.talmora.note.state", "com_2Ekelvanor_2Etalmora_2Enote_2Estate"},
    {"result", "com.kelvanor.talmora.note.result", "com_2Ekelvanor_2Etalmora_2Enote_2Eresult"},
    {"privacyChanged", "com.kelvanor.talmora.note.privacyChanged",
     "com_2Ekelvanor_2Etalmora_2Enote_2EprivacyChanged"},
    {"leadingDigit", "9lives", "_39lives"},
    {"underscoreIsEscaped", "a_b", "a_5Fb"},
    {"nonAscii", "caf\xc3\xa9", "caf_C3_A9"},
};

class DBusMemberName : public ::testing::TestWithParam<MemberCase>
{
};

TEST_P(DBusMemberName, IsAValidMemberThatKeepsNamesApart)
{
    EXPECT_EQ(DBusNotifyCenter::memberName(QString::fromUtf8(GetParam().note)),
              QString::fromUtf8(GetParam().member));
}

INSTANTIATE_TEST_SUITE_P(Names, DBusMemberName, ::testing::ValuesIn(kMembers),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DBusMemberName, IsEmptyWhenTooLongForAMember)
{
    // D-Bus allows 255 characters in a member. The limit counts the escaped name: 100 dots become
    // 300 characters and give an empty result, though the note is short.
    EXPECT_EQ(DBusNotifyCenter::memberName(QString(255, u'a')).size(), 255);
    EXPECT_TRUE(DBusNotifyCenter::memberName(QString(256, u'a')).isEmpty());
    EXPECT_TRUE(DBusNotifyCenter::memberName(QString(100, u'.')).isEmpty());
}

// Counts the deliveries to one observer token; can end another observation when called.
struct Observer
{
    int deliveries = 0;
    DBusNotifyCenter *center = nullptr;
    Observer *toStop = nullptr;
    QString name;

    // The token is the address of the Observer that was registered, so that object must stay alive
    // while posts can still reach it.
    static void deliver(void *token)
    {
        auto *observer = static_cast<Observer *>(token);
        ++observer->deliveries;
        if (observer->toStop)
            observer->center->removeObserver(observer->toStop, observer->name);
    }
};

class DBusNotifyCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "run the tests through scripts/test, which starts a session bus";
        // Registered before the test's own observers, under a name no test posts to directly, so
        // its count moves just with drain().
        m_center.addObserver(&m_fence, &Observer::deliver, m_fenceName);
    }

    // Signals from one sender arrive in order: once a later post is back, every earlier
    // delivery has been made.
    bool drain()
    {
        // Compared with the count before, not with a fixed number, so that a test can drain more
        // than once.
        const int before = m_fence.deliveries;
        m_center.post(m_fenceName);
        return QTest::qWaitFor([&] { return m_fence.deliveries > before; }, 5000);
    }

    // Names of this test alone: the session bus carries the posts of every test process.
    static QString uniqueName(QLatin1StringView kind)
    {
        // Id128 gives 32 hex digits without braces or dashes. A note name has 31 + 32 = 63
        // characters; its five dots grow to three each, which makes 73 and stays well under the
        // 255 limit.
        return "com.kelvanor.talmora.test."_L1 + kind + u'.' +
               QUuid::createUuid().toString(QUuid::Id128);
    }

    DBusNotifyCenter m_center;
    const QString m_note = uniqueName("note"_L1);
    const QString m_otherNote = uniqueName("other"_L1);
    const QString m_fenceName = uniqueName("fence"_L1);
    Observer m_fence;
};

TEST_F(DBusNotifyCenterTest, APostReachesEveryObserverOfItsNameInThisProcess)
{
    Observer first;
    Observer second;
    Observer other;
    m_center.addObserver(&first, &Observer::deliver, m_note);
    m_center.addObserver(&second, &Observer::deliver, m_note);
    m_center.addObserver(&other, &Observer::deliver, m_otherNote);

    m_center.post(m_note);
    ASSERT_TRUE(drain());
    EXPECT_EQ(first.deliveries, 1);
    EXPECT_EQ(second.deliveries, 1);
    EXPECT_EQ(other.deliveries, 0);
}

TEST_F(DBusNotifyCenterTest, RemovingOneObserverLeavesTheOtherOfTheSameName)
{
    Observer kept;
    Observer removed;
    m_center.addObserver(&kept, &Observer::deliver, m_note);
    m_center.addObserver(&removed, &Observer::deliver, m_note);
    m_center.removeObserver(&removed, m_note);

    m_center.post(m_note);
    ASSERT_TRUE(drain());
    EXPECT_EQ(kept.deliveries, 1);
    EXPECT_EQ(removed.deliveries, 0);

    // With the last observer of the name gone, a further post must change nothing: after the
    // second drain the count is still 1.
    m_center.removeObserver(&kept, m_note);
    m_center.post(m_note);
    ASSERT_TRUE(drain());
    EXPECT_EQ(kept.deliveries, 1);
}

TEST_F(DBusNotifyCenterTest, AnObserverRemovedDuringADeliveryGetsNothingMore)
{
    Observer later;
    // The fields are filled in order: count, center, observer to stop, name. Registered ahead of
    // later, it removes later in the middle of the very post that would have reached both, so the
    // center must cope with its list changing during a delivery.
    Observer stopper{0, &m_center, &later, m_note};
    m_center.addObserver(&stopper, &Observer::deliver, m_note);
    m_center.addObserver(&later, &Observer::deliver, m_note);

    m_center.post(m_note);
    ASSERT_TRUE(drain());
    EXPECT_EQ(stopper.deliveries, 1);
    EXPECT_EQ(later.deliveries, 0);
}

} // namespace
