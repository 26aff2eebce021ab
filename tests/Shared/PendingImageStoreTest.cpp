/*
 * Tests a store that keeps images waiting to be used as files in a cache folder below a given
 * root. Saving turns an id into a relative path, and loading and removing accept only paths of
 * that same form, which is the rule the path table spells out. The other tests work in a temporary
 * folder and look at the files left on disk, to show that refused ids and paths touch nothing and
 * that purging goes by age.
 */
#include "Shared/PendingImageStore.h"

#include "fake/FakePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The store does not check that the bytes are an image: a later save of the word "replaced" loads
// back just as well.
const QByteArray jpeg("\xff\xd8\xff\xe0 pretend jpeg \xff\xd9");

struct PathCase
{
    const char *name;
    const char16_t *path;
    bool pending;
};

// The part between prefix and extension must be non-empty and may hold letters and digits of any
// script and hyphens. Dots and slashes are refused, which rules out "..", and so are spaces. In
// the last row the prefix is followed by "jpg" without its dot, so the extension is missing
// although the text ends in those letters.
const PathCase kPathCases[] = {
    {"uuid", u"Library/Caches/pending-screenshot-0F8FAD5B-D9CB-469F-A165-70867728950E.jpg", true},
    {"lettersOfAnyScript", u"Library/Caches/pending-screenshot-éclair-२४.jpg", true},
    {"emptyID", u"Library/Caches/pending-screenshot-.jpg", false},
    {"dotInID", u"Library/Caches/pending-screenshot-a.b.jpg", false},
    {"parentInID", u"Library/Caches/pending-screenshot-../../x.jpg", false},
    {"slashInID", u"Library/Caches/pending-screenshot-a/b.jpg", false},
    {"spaceInID", u"Library/Caches/pending-screenshot-a b.jpg", false},
    {"otherFolder", u"Library/Other/pending-screenshot-abc.jpg", false},
    {"absolute", u"/Library/Caches/pending-screenshot-abc.jpg", false},
    {"otherExtension", u"Library/Caches/pending-screenshot-abc.png", false},
    {"otherPrefix", u"Library/Caches/screenshot-abc.jpg", false},
    {"prefixAndExtensionOverlap", u"Library/Caches/pending-screenshot-jpg", false},
};

class PendingPaths : public testing::TestWithParam<PathCase>
{
};

TEST_P(PendingPaths, AreTestedByTheirID)
{
    EXPECT_EQ(PendingImageStore::isPendingPath(QStringView(GetParam().path)), GetParam().pending);
}

INSTANTIATE_TEST_SUITE_P(PendingImageStore, PendingPaths, testing::ValuesIn(kPathCases),
                         [](const auto &info) { return info.param.name; });

class PendingImageStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The root is a subfolder, so a file that escaped one level up would still land in the
        // temporary folder, where allFiles finds it.
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"root"_s));
    }

    QString root() const { return m_dir.filePath(u"root"_s); }

    // Every file below the temporary folder, root included, by path relative to it.
    QStringList allFiles() const
    {
        QStringList files;
        // System is included so that dangling links are listed too.
        QDirIterator it(m_dir.path(), QDir::Files | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(m_dir.path()).relativeFilePath(it.next()));
        // The iterator promises no order, and the tests compare whole lists.
        files.sort();
        return files;
    }

    // The cache folder must exist already; opening a file does not create it.
    QString writeCacheFile(const QString &name, const QDateTime &modified) const
    {
        const QString path = root() + u"/Library/Caches/"_s + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // Opened a second time because setFileTime needs an open file, and the write has to be
        // finished first or it would set a newer time. ReadWrite keeps the content.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }

    QTemporaryDir m_dir;
    const QDateTime m_now = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);
};

TEST_F(PendingImageStoreTest, SavedImagesLoadAndRemoveByTheirRelativePath)
{
    const PendingImageStore store(root());
    const auto path = store.save(jpeg, u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path,
              u"Library/Caches/pending-screenshot-0F8FAD5B-D9CB-469F-A165-70867728950E.jpg"_s);
    EXPECT_EQ(store.load(*path), jpeg);

    // Saving under an id already in use replaces the file, so the earlier path now gives the new
    // bytes.
    ASSERT_TRUE(store.save("replaced", u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s));
    EXPECT_EQ(store.load(*path), QByteArray("replaced"));

    EXPECT_TRUE(store.remove(*path));
    EXPECT_FALSE(store.load(*path));
    EXPECT_FALSE(store.remove(*path)) << "removing a missing file reports the file system's error";
}

TEST_F(PendingImageStoreTest, SaveRefusesIDsThatWouldLeaveTheFolder)
{
    const PendingImageStore store(root());
    for (const QString &id : {u"../x"_s, u"../../escaped"_s, u"a/b"_s, u"a.b"_s, QString()}) {
        const auto saved = store.save(jpeg, id);
        EXPECT_FALSE(saved) << qPrintable(id);
        // EXPECT does not stop the loop, so this check keeps error() from being read on a success.
        if (!saved) {
            EXPECT_FALSE(saved.error().message.isEmpty());
        }
    }
    EXPECT_EQ(allFiles(), QStringList());
}

TEST_F(PendingImageStoreTest, LoadAndRemoveIgnorePathsOutsideThePendingForm)
{
    const PendingImageStore store(root());
    const QString outside = root() + u"/Library/Caches/keep.jpg"_s;
    ASSERT_TRUE(QDir(root()).mkpath(u"Library/Caches"_s));
    writeCacheFile(u"keep.jpg"_s, m_now);
    // Both files really exist, so the failed loads below are due to the form of the path and not
    // to a missing file.
    writeCacheFile(u"pending-screenshot-a.b.jpg"_s, m_now);

    EXPECT_FALSE(store.load(u"Library/Caches/keep.jpg"_s));
    EXPECT_FALSE(store.load(u"Library/Caches/pending-screenshot-a.b.jpg"_s));
    // Removing a path of the wrong form counts as success and does nothing, unlike a well-formed
    // path whose file is missing, which reports an error.
    EXPECT_TRUE(store.remove(u"Library/Caches/keep.jpg"_s));
    EXPECT_TRUE(store.remove(u"Library/Caches/pending-screenshot-a.b.jpg"_s));
    EXPECT_TRUE(store.remove(u"Library/Caches/pending-screenshot-../../../x.jpg"_s));
    EXPECT_EQ(allFiles(), (QStringList{u"root/Library/Caches/keep.jpg"_s,
                                       u"root/Library/Caches/pending-screenshot-a.b.jpg"_s}));
}

TEST_F(PendingImageStoreTest, SaveFailsWhenTheFolderCannotBeMade)
{
    // A plain file takes the name Library, so the folder of that name cannot be created.
    QFile blocker(root() + u"/Library"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto saved = PendingImageStore(root()).save(jpeg, u"abc"_s);
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().message.isEmpty());
}

TEST_F(PendingImageStoreTest, PurgeDeletesOnlyStalePendingFiles)
{
    ASSERT_TRUE(QDir(root()).mkpath(u"Library/Caches"_s));
    // One second over the limit of 3600 and therefore deleted. The next file is exactly 3600
    // seconds old and stays, so the age must exceed the limit.
    writeCacheFile(u"pending-screenshot-old.jpg"_s, m_now.addSecs(-3601));
    writeCacheFile(u"pending-screenshot-fresh.jpg"_s, m_now.addSecs(-3600));
    // Far older than the limit but without the pending prefix, so purge leaves it alone.
    writeCacheFile(u"other-old.jpg"_s, m_now.addDays(-30));
    // A dangling link has no modification date to read: it counts as the distant past.
    ASSERT_TRUE(QFile::link(root() + u"/nowhere"_s,
                            root() + u"/Library/Caches/pending-screenshot-dangling.jpg"_s));

    PendingImageStore(root()).purge(3600, m_now);

    // Without the System filter a dangling link would be missing from this list even if purge had
    // left it there.
    const QStringList left =
        QDir(root() + u"/Library/Caches"_s)
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, (QStringList{u"other-old.jpg"_s, u"pending-screenshot-fresh.jpg"_s}));
}

TEST_F(PendingImageStoreTest, PurgeWithoutTheFolderDoesNothing)
{
    // Even with a limit of 0 a missing folder is no error, and no file is created.
    PendingImageStore(root()).purge(0, m_now);
    EXPECT_EQ(allFiles(), QStringList());
}

TEST_F(PendingImageStoreTest, AppGroupStoresLiveInTheGroupsContainer)
{
    FakePaths paths(m_dir.path());
    Paths::install(&paths);
    const std::optional<PendingImageStore> store =
        PendingImageStore::forAppGroup(u"group.com.kelvanor.talmora"_s);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->root(), paths.appGroupContainer(u"group.com.kelvanor.talmora"_s));

    // With containers unavailable there is no root to build on, so the factory gives no store.
    paths.setContainersAvailable(false);
    EXPECT_FALSE(PendingImageStore::forAppGroup(u"group.com.kelvanor.talmora"_s));
    // The installed paths object is local to this test, so the global pointer is cleared before it
    // goes out of scope.
    Paths::install(nullptr);
}

} // namespace
