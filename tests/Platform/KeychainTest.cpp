/*
 * Holds the fake keychain and the Secret Service one to the same answers. Each parameter row
 * carries a factory; the fixture builds a new store through it for every test and pairs it with a
 * random service name, which query() puts into each key. The cases then take items through add,
 * read, update and remove and compare the statuses. The last test stands outside the fixture and
 * uses the fake alone, because it switches the store off.
 */
#include "fake/FakeKeychain.h"
#include "linux/SecretServiceKeychain.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Status = Keychain::Status;

namespace {

// Folds a read into a bare status so that a successful read and a failed one compare in the same
// way. The bytes are dropped, so cases that care about the content compare the read's result
// itself.
Status readStatus(const std::expected<QByteArray, Status> &value)
{
    return value ? Status::success : value.error();
}

// The fake must answer as the real store does, so both run the same cases. The real one
// needs the Secret Service that scripts/test starts.
struct Implementation
{
    const char *name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. The
    // table holds no store, so tests share none through it.
    std::unique_ptr<Keychain> (*make)();
};

const Implementation kImplementations[] = {
    {"fake", [] { return std::unique_ptr<Keychain>(new FakeKeychain); }},
    {"secretService", [] { return std::unique_ptr<Keychain>(new SecretServiceKeychain); }},
};

class KeychainContract : public testing::TestWithParam<Implementation>
{
protected:
    void SetUp() override
    {
        m_keychain = GetParam().make();
        // A service of its own per test keeps parallel runs against one store apart.
        m_service = u"com.kelvanor.talmora.test."_s + QUuid::createUuid().toString(QUuid::Id128);
    }

    // Clears the two accounts the cases use, whichever of them a failed test left behind. The
    // results are ignored, since an item may never have been added or may be gone already. A case
    // that uses a third account has to remove it too.
    void TearDown() override
    {
        m_keychain->remove({m_service, u"a"_s, std::nullopt});
        m_keychain->remove({m_service, u"b"_s, std::nullopt});
    }

    Keychain::Query query(const QString &account, std::optional<QString> group = std::nullopt)
    {
        return {m_service, account, std::move(group)};
    }

    std::unique_ptr<Keychain> m_keychain;
    QString m_service;
};

TEST_P(KeychainContract, ItemsAreAddedReadUpdatedAndRemoved)
{
    ASSERT_EQ(readStatus(m_keychain->read(query(u"a"_s))), Status::itemNotFound)
        << "is the Secret Service running? scripts/test starts one";
    EXPECT_EQ(m_keychain->update(query(u"a"_s), "v1"), Status::itemNotFound);

    // The length is passed because the data starts with a zero byte, where a C string would end:
    // three bytes and the seven of " secret" make 10.
    const QByteArray binary("\x00\x01\xff secret", 10);
    ASSERT_EQ(m_keychain->add(query(u"a"_s), binary), Status::success);
    EXPECT_EQ(m_keychain->read(query(u"a"_s)), binary);
    // Adding a key that exists is refused and is no way to overwrite it; update is.
    EXPECT_EQ(m_keychain->add(query(u"a"_s), "again"), Status::duplicateItem);
    EXPECT_EQ(readStatus(m_keychain->read(query(u"b"_s))), Status::itemNotFound);

    EXPECT_EQ(m_keychain->update(query(u"a"_s), "v2"), Status::success);
    EXPECT_EQ(m_keychain->read(query(u"a"_s)), QByteArray("v2"));

    EXPECT_EQ(m_keychain->remove(query(u"a"_s)), Status::success);
    EXPECT_EQ(readStatus(m_keychain->read(query(u"a"_s))), Status::itemNotFound);
    EXPECT_EQ(m_keychain->remove(query(u"a"_s)), Status::itemNotFound);
}

TEST_P(KeychainContract, AccessGroupsNarrowOnlyWhenGiven)
{
    ASSERT_EQ(m_keychain->add(query(u"a"_s, u"group.one"_s), "one"), Status::success);
    EXPECT_EQ(m_keychain->read(query(u"a"_s, u"group.one"_s)), QByteArray("one"));
    // Without a group the query still finds the item stored under group.one.
    EXPECT_EQ(m_keychain->read(query(u"a"_s)), QByteArray("one"));
    EXPECT_EQ(readStatus(m_keychain->read(query(u"a"_s, u"group.two"_s))), Status::itemNotFound);
    EXPECT_EQ(m_keychain->update(query(u"a"_s, u"group.two"_s), "x"), Status::itemNotFound);
    EXPECT_EQ(m_keychain->remove(query(u"a"_s, u"group.two"_s)), Status::itemNotFound);
    // The update and the removal that named the wrong group left the value as it was.
    EXPECT_EQ(m_keychain->read(query(u"a"_s)), QByteArray("one"));
}

INSTANTIATE_TEST_SUITE_P(Keychain, KeychainContract, testing::ValuesIn(kImplementations),
                         [](const auto &info) { return info.param.name; });

TEST(FakeKeychain, UnavailableStoreRefusesEveryCall)
{
    FakeKeychain keychain;
    // Added while the store still answers, so that the read, update and removal below name an item
    // that exists and notAvailable cannot stand for a missing one.
    ASSERT_EQ(keychain.add({u"s"_s, u"a"_s, std::nullopt}, "v"), Status::success);
    keychain.setAvailable(false);
    EXPECT_EQ(readStatus(keychain.read({u"s"_s, u"a"_s, std::nullopt})), Status::notAvailable);
    EXPECT_EQ(keychain.add({u"s"_s, u"b"_s, std::nullopt}, "v"), Status::notAvailable);
    EXPECT_EQ(keychain.update({u"s"_s, u"a"_s, std::nullopt}, "w"), Status::notAvailable);
    EXPECT_EQ(keychain.remove({u"s"_s, u"a"_s, std::nullopt}), Status::notAvailable);
    // Still one item: neither the add of "b" nor the removal of "a" took effect.
    EXPECT_EQ(keychain.itemCount(), 1);
}

} // namespace
