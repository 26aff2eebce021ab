#include "Store/StoreTestSupport.h"

#include "Codec/JsonCodec.h"
#include "fake/FakeFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

const QString accountA = u"https://api.example.test|user-a"_s;
const QString accountB = u"https://api.example.test|user-b"_s;

void addNote(AccountData &data, const QString &id, const QString &text)
{
    const SyncRecord record = note(id, text);
    data.records.insert(record.key(), record);
}

class OwnerFenceTest : public testing::Test
{
protected:
    QString databasePath() const { return m_dir.filePath(u"root/account-data.sqlite"_s); }
    QString fencePath() const { return databasePath() + u".owner"_s; }

    void writeFence(const AccountContext &context)
    {
        QDir().mkpath(m_dir.filePath(u"root"_s));
        QFile file(fencePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json::encode(context.toJson()));
    }

    QTemporaryDir m_dir;
    FakeFileSystem m_files;
};

TEST_F(OwnerFenceTest, FirstUseGivesAnEmptyContextThatIsCachedOnceTheFileExists)
{
    StoreProbe store(databasePath(), m_files);
    const AccountContext first = store.currentContext();
    EXPECT_FALSE(first.account);
    EXPECT_FALSE(first.requiresActivationFence);
    ASSERT_TRUE(QFile::exists(databasePath()));

    // No stamp existed before the first read, so it was not cached: the next read is new.
    const AccountContext second = store.currentContext();
    EXPECT_NE(second.generation, first.generation);
    EXPECT_EQ(store.currentContext(), second);
    EXPECT_FALSE(QFile::exists(fencePath()));
}

TEST_F(OwnerFenceTest, ActivationWritesFenceAndRowAndIsSeenByAnotherStoreObject)
{
    StoreProbe first(databasePath(), m_files);
    StoreProbe second(databasePath(), m_files);

    const std::optional<AccountContext> guest = first.activate(u"guest"_s);
    ASSERT_TRUE(guest);
    EXPECT_EQ(guest->account, u"guest"_s);
    EXPECT_EQ(guest->requiresActivationFence, true);
    EXPECT_EQ(second.currentContext(), *guest);
    EXPECT_EQ(first.readContext(), *guest);
    QFile fence(fencePath());
    ASSERT_TRUE(fence.open(QIODevice::ReadOnly));
    EXPECT_EQ(AccountContext::fromJson(json::decodeObject(fence.readAll()).value()), *guest);
    // The fence file and its folder were both flushed.
    EXPECT_EQ(m_files.syncCount(), 2);

    const std::optional<AccountContext> switched = second.activate(accountA);
    ASSERT_TRUE(switched);
    EXPECT_NE(switched->generation, guest->generation);
    EXPECT_EQ(first.currentContext(), *switched);
}

// Two store objects on one file, as two processes would have: an account switch by one of
// them sends the other's work to the new owner or nowhere, never to the old owner's data.
TEST_F(OwnerFenceTest, TwoStoreObjectsNeverMixTwoAccountsData)
{
    StoreProbe first(databasePath(), m_files);
    StoreProbe second(databasePath(), m_files);
    const AccountContext guest = first.activate(u"guest"_s).value();
    ASSERT_TRUE(first.update([](AccountData &data) { addNote(data, u"g1"_s, u"guest note"_s); }));
    ASSERT_EQ(first.read()->records.size(), 1);

    const AccountContext owner = second.activate(accountA).value();
    ASSERT_TRUE(second.update([](AccountData &data) { addNote(data, u"a1"_s, u"a's note"_s); }));

    // The first object's cached guest data is not handed out for the new owner.
    const std::optional<AccountData> seen = first.read();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->records.keys(), QStringList{u"note:a1"_s});
    // Work started for the guest does nothing now; work for the owner lands in A's rows.
    EXPECT_FALSE(first.update([](AccountData &data) { addNote(data, u"late"_s, u"x"_s); }, guest));
    EXPECT_TRUE(first.update([](AccountData &data) { addNote(data, u"a2"_s, u"y"_s); }, owner));

    RawDatabase raw(databasePath());
    EXPECT_EQ(
        raw.column("SELECT account || ' ' || key FROM account_record ORDER BY 1"),
        (QStringList{u"guest note:g1"_s, accountA + u" note:a1"_s, accountA + u" note:a2"_s}));
}

// Another process has written the fence of its new owner and not yet the database row: an
// update that names no owner finds the old owner's row, which the fence no longer names.
TEST_F(OwnerFenceTest, UpdateWithoutOwnerDuringAnotherProcesssSwitchLeavesTheOldAccount)
{
    StoreProbe store(databasePath(), m_files);
    const AccountContext owner = store.activate(accountA).value();
    store.saveRecord(QJsonObject{{u"text"_s, u"hello"_s}}, u"history"_s, u"h1"_s,
                     QDateTime::currentDateTimeUtc(), owner);
    ASSERT_EQ(store.liveRecords(u"history"_s).size(), 1);
    ASSERT_EQ(store.pendingCount(), 1);

    writeFence(AccountContext(accountB, QUuid::createUuid(), true));
    store.clearHistory();
    EXPECT_FALSE(store.update([](AccountData &data) { addNote(data, u"late"_s, u"x"_s); }));

    // The switch is abandoned: the old owner's data is as it was.
    writeFence(owner);
    EXPECT_EQ(store.liveRecords(u"history"_s).size(), 1);
    EXPECT_EQ(store.pendingCount(), 1);
    EXPECT_FALSE(store.read()->records.contains(u"note:late"_s));
}

TEST_F(OwnerFenceTest, ReactivatingTheOwnerKeepsItsGenerationAndClearsTheErrorText)
{
    StoreProbe store(databasePath(), m_files);
    const AccountContext empty = store.currentContext();
    ASSERT_TRUE(store.writeContext(AccountContext(accountA, empty.generation, std::nullopt)));
    store.withDatabase(true, false, [](SqliteConnection &) {
        return std::expected<bool, StoreError>(std::unexpected(StoreError::failed));
    });
    ASSERT_TRUE(store.errorText());

    const std::optional<AccountContext> again = store.activate(accountA);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, AccountContext(accountA, empty.generation, true));
    EXPECT_FALSE(store.errorText());
    EXPECT_EQ(store.readContext(), *again);
}

TEST_F(OwnerFenceTest, SigningOutGivesANewContextWithoutAccountThatIsNotLocked)
{
    StoreProbe store(databasePath(), m_files);
    const AccountContext owner = store.activate(accountA).value();
    const std::optional<AccountContext> nobody = store.activate(std::nullopt);
    ASSERT_TRUE(nobody);
    EXPECT_FALSE(nobody->account);
    EXPECT_NE(nobody->generation, owner.generation);
    EXPECT_EQ(nobody->requiresActivationFence, true);
    EXPECT_EQ(store.currentContext(), *nobody);
    // Nobody owns the data: there is no account to work on.
    EXPECT_FALSE(store.read());
}

TEST_F(OwnerFenceTest, FenceThatDisagreesWithTheDatabaseLocksTheStore)
{
    StoreProbe store(databasePath(), m_files);
    const AccountContext locked = store.currentContext();
    // A fence for A and no "context" row: the empty context that the database yields is
    // rejected.
    writeFence(AccountContext(accountA, QUuid::createUuid(), true));
    const AccountContext seen = store.currentContext();
    EXPECT_FALSE(seen.account);
    EXPECT_NE(seen.generation, locked.generation);
    EXPECT_EQ(store.currentContext(), seen) << "the locked context is the same on every call";
    EXPECT_FALSE(store.read());
}

TEST_F(OwnerFenceTest, FenceThatCannotBeReadRejectsEveryContext)
{
    StoreProbe store(databasePath(), m_files);
    // A folder at the fence path exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(fencePath()));
    EXPECT_FALSE(store.fenceMatches(AccountContext()));
    EXPECT_FALSE(store.fenceMatches(AccountContext(u"guest"_s, QUuid::createUuid(), true)));
    QDir(fencePath()).removeRecursively();
    EXPECT_TRUE(store.fenceMatches(AccountContext()));
    EXPECT_FALSE(store.fenceMatches(AccountContext(u"guest"_s, QUuid::createUuid(), true)));
}

struct FenceFailure
{
    const char *name;
    bool writeFails;
    bool syncFails;
    // Whether another store object still sees the previous owner (the fence was not replaced).
    bool othersKeepPreviousOwner;
};

void PrintTo(const FenceFailure &row, std::ostream *stream)
{
    *stream << row.name;
}

constexpr FenceFailure fenceFailures[] = {
    {"failingWrite", true, false, true},
    {"failingFsync", false, true, false},
};

class ActivationFailureTest : public OwnerFenceTest,
                              public testing::WithParamInterface<FenceFailure>
{
};

TEST_P(ActivationFailureTest, LocksTheStoreWithTheSentenceUntilAnActivationSucceeds)
{
    const FenceFailure failure = GetParam();
    StoreProbe store(databasePath(), m_files);
    StoreProbe other(databasePath(), m_files);
    const AccountContext previous = store.activate(accountA).value();
    ASSERT_TRUE(store.update([](AccountData &data) { addNote(data, u"a1"_s, u"text"_s); }));

    m_files.setWritesFail(failure.writeFails);
    m_files.setSyncsFail(failure.syncFails);
    EXPECT_FALSE(store.activate(accountB));
    EXPECT_EQ(store.errorText(), QString(AccountDataStore::activationFailedText));
    const AccountContext locked = store.currentContext();
    EXPECT_FALSE(locked.account);
    EXPECT_FALSE(store.read());
    EXPECT_FALSE(store.update([](AccountData &data) { addNote(data, u"x"_s, u"x"_s); }));
    EXPECT_EQ(other.currentContext() == previous, failure.othersKeepPreviousOwner);

    m_files.setWritesFail(false);
    m_files.setSyncsFail(false);
    // The block forces a new generation even for the account that owned the data before.
    const std::optional<AccountContext> recovered = store.activate(accountA);
    ASSERT_TRUE(recovered);
    EXPECT_NE(recovered->generation, previous.generation);
    EXPECT_FALSE(store.errorText());
    EXPECT_EQ(store.currentContext(), *recovered);
    EXPECT_EQ(other.currentContext(), *recovered);
    EXPECT_EQ(store.read()->records.keys(), QStringList{u"note:a1"_s});
}

INSTANTIATE_TEST_SUITE_P(OwnerFence, ActivationFailureTest, testing::ValuesIn(fenceFailures),
                         [](const auto &info) { return std::string(info.param.name); });

// Two processes activating at once: when another one replaces the fence after this one has
// written and read back its own, this one must not write its context row.
TEST_F(OwnerFenceTest, ActivationWhoseFenceWasReplacedMeanwhileFailsAndStaysBlocked)
{
    StoreProbe store(databasePath(), m_files);
    const AccountContext guest = store.activate(u"guest"_s).value();
    const AccountContext competitor(accountB, QUuid::createUuid(), true);
    bool replaced = false;
    m_files.setAfterRead([&](const QString &path, const QByteArray &bytes) {
        const std::optional<QJsonObject> object = json::decodeObject(bytes);
        const std::optional<AccountContext> fence =
            object ? AccountContext::fromJson(*object) : std::nullopt;
        if (!replaced && path == fencePath() && fence && fence->account == accountA) {
            replaced = true;
            writeFence(competitor);
        }
    });

    EXPECT_FALSE(store.activate(accountA));

    EXPECT_TRUE(replaced);
    EXPECT_EQ(store.errorText(), QString(AccountDataStore::saveFailedText));
    EXPECT_EQ(store.readContext(), guest);
    EXPECT_FALSE(store.currentContext().account);
    m_files.setAfterRead({});
    StoreProbe other(databasePath(), m_files);
    EXPECT_FALSE(other.currentContext().account);
}

TEST_F(OwnerFenceTest, DeletingAnotherAccountsDataLeavesTheOwnerAlone)
{
    StoreProbe store(databasePath(), m_files);
    store.activate(accountA);
    ASSERT_TRUE(store.update([](AccountData &data) { addNote(data, u"a1"_s, u"a"_s); }));
    const AccountContext owner = store.activate(accountB).value();
    ASSERT_TRUE(store.update([](AccountData &data) { addNote(data, u"b1"_s, u"b"_s); }));
    ASSERT_TRUE(store.read());

    store.deleteAccountData(accountA);

    EXPECT_EQ(store.currentContext(), owner);
    EXPECT_EQ(store.read()->records.keys(), QStringList{u"note:b1"_s});
    RawDatabase raw(databasePath());
    EXPECT_EQ(raw.column("SELECT DISTINCT account FROM account_record"), QStringList{accountB});
    EXPECT_TRUE(raw.column("SELECT key FROM storage WHERE key = 'account:' || "
                           "'https://api.example.test|user-a'")
                    .isEmpty());
    EXPECT_FALSE(store.cachedVersion(accountA));
}

} // namespace
