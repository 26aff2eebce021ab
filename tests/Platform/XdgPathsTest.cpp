/*
 * Checks where the XDG paths point and that what is created there is open to its owner alone. The
 * fixture redirects four environment variables into a temporary directory, so that each XdgPaths
 * built afterwards resolves its folders inside it. The tests then read permission bits straight
 * from the file system, both for folders made afresh and for ones that existed with wider modes or
 * as a link. One test runs the shared store on these paths and checks the files it leaves behind.
 */
#include "linux/XdgPaths.h"
#include "FileSystem.h"
#include "Shared/SharedStore.h"
#include "fake/FakeNotifyCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Points the system's temporary folder and the XDG folders into a test folder and restores
// the environment afterwards.
class XdgPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The base folder was created along with the fixture, before TMPDIR changes below, so it
        // lies in the system's real temporary folder.
        ASSERT_TRUE(m_base.isValid());
        for (const char *name : kVariables)
            m_saved.append(qgetenv(name));
        QDir(m_base.path()).mkpath(u"tmp"_s);
        qputenv("TMPDIR", QFile::encodeName(m_base.filePath(u"tmp"_s)));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_base.filePath(u"data"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_base.filePath(u"config"_s)));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_base.filePath(u"cache"_s)));
    }

    void TearDown() override
    {
        // Values were saved in the order of kVariables, so the index matches the two lists. The
        // loop runs over the saved values because SetUp may have stopped before saving any;
        // nothing was changed then.
        for (qsizetype index = 0; index < m_saved.size(); ++index)
            qputenv(kVariables[index], m_saved[index]);
    }

    // The effective user id keeps users apart in a temporary folder they share: user 1000 gets
    // tmp/talmora-1000.
    QString sharedTemporary() const
    {
        return m_base.filePath(u"tmp/talmora-"_s + QString::number(::geteuid()));
    }

    // Uses lstat so that a link is measured itself, not the folder it points to. The mask drops
    // the file type and keeps the permission and special bits: a folder's 040700 becomes 0700.
    static mode_t modeOf(const QString &path)
    {
        struct stat status
        {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode & 07777;
    }

    // The order matters: TearDown pairs these names with m_saved by index.
    static constexpr const char *kVariables[] = {"TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                 "XDG_CACHE_HOME"};
    QTemporaryDir m_base;
    QList<QByteArray> m_saved;
};

TEST_F(XdgPathsTest, FoldersAreTheXdgFolders)
{
    const XdgPaths paths;
    EXPECT_EQ(paths.applicationSupport(), m_base.filePath(u"data"_s));
    EXPECT_EQ(paths.preferences(), m_base.filePath(u"config"_s));
}

TEST_F(XdgPathsTest, TheAppGroupContainerIsMadeInTheDataFolder)
{
    const XdgPaths paths;
    const std::optional<QString> container =
        paths.appGroupContainer(u"group.com.kelvanor.talmora"_s);
    ASSERT_TRUE(container);
    EXPECT_EQ(*container, m_base.filePath(u"data/group.com.kelvanor.talmora"_s));
    EXPECT_TRUE(QFileInfo(*container).isDir());
    // A group name that would climb out of the data folder gives no container.
    EXPECT_EQ(paths.appGroupContainer(u"../group"_s), std::nullopt);
}

TEST_F(XdgPathsTest, TheAppGroupContainerIsAbsentWhenItCannotBeMade)
{
    // A plain file takes the data folder's name, so no container can be made below it.
    QFile blocker(m_base.filePath(u"data"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(XdgPaths().appGroupContainer(u"group.com.kelvanor.talmora"_s), std::nullopt);
}

TEST_F(XdgPathsTest, TheTemporaryFolderIsThisUsersAndPrivate)
{
    // This call creates the folder, so it has to come before its mode is read.
    EXPECT_EQ(XdgPaths().temporaryDirectory(), sharedTemporary());
    EXPECT_EQ(modeOf(sharedTemporary()), mode_t{0700});
}

TEST_F(XdgPathsTest, AnOpenTemporaryFolderOfThisUserIsClosed)
{
    // mkdir's mode is narrowed by the process's umask. The chmod after it makes sure the folder
    // really starts out open to everyone.
    ASSERT_EQ(::mkdir(QFile::encodeName(sharedTemporary()).constData(), 0777), 0);
    ::chmod(QFile::encodeName(sharedTemporary()).constData(), 0777);
    EXPECT_EQ(XdgPaths().temporaryDirectory(), sharedTemporary());
    EXPECT_EQ(modeOf(sharedTemporary()), mode_t{0700});
}

TEST_F(XdgPathsTest, APlantedLinkIsNotFollowed)
{
    const QString elsewhere = m_base.filePath(u"elsewhere"_s);
    QDir().mkpath(elsewhere);
    // The link leads to a folder this user owns, so following it would look acceptable. The answer
    // must instead move to the cache folder.
    ASSERT_TRUE(QFile::link(elsewhere, sharedTemporary()));

    const QString folder = XdgPaths().temporaryDirectory();
    EXPECT_EQ(folder, m_base.filePath(u"cache/talmora-temporary"_s));
    EXPECT_EQ(modeOf(folder), mode_t{0700});
}

// The database, its owner fence, the settings suite and the pending screenshots hold the
// user's history and pictures: nobody else may read them, nor enter the folders they are in.
TEST_F(XdgPathsTest, TheApplicationsFilesAndFoldersArePrivate)
{
    const XdgPaths paths;
    FakeNotifyCenter center;
    Paths::install(&paths);
    NotifyCenter::install(&center);
    // Declared after both objects and before the store, so the store is destroyed first, then the
    // globals are cleared, and only then do the objects they pointed to go away.
    auto uninstall = qScopeGuard([] {
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    });
    // Under this mask an ordinary new folder gets 0755 and an ordinary new file 0644. The private
    // modes checked below can then come only from the code that creates the files, not from a
    // strict mask on the machine running the test.
    const mode_t previousMask = ::umask(022);
    auto restoreMask = qScopeGuard([previousMask] { ::umask(previousMask); });

    const QString suite = u"com.kelvanor.talmora.mac.local"_s;
    const std::shared_ptr<SharedStore> store = SharedStore::create(suite);
    ASSERT_TRUE(store);
    // Activating an account, adding history and saving a picture make the store write its files
    // before the modes are read.
    ASSERT_TRUE(store->activateAccount(std::nullopt, std::nullopt, true));
    store->appendHistory(DictationResult(u"r1"_s, u"clean"_s, u"hello"_s, u"Hello."_s,
                                         QDateTime::currentDateTimeUtc(),
                                         DictationResult::Source::app));
    ASSERT_TRUE(store->pendingImages().save(QByteArray("jpeg"), u"s1"_s));

    const QString root = u"data/"_s + suite;
    for (const QString &folder :
         {u"data"_s, root, root + u"/Library"_s, root + u"/Library/Caches"_s, u"config"_s}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(modeOf(m_base.filePath(folder)), mode_t{0700});
    }
    // Hidden files are listed too, so a file whose name starts with a dot is checked as well. The
    // screenshot lies in a subfolder that this listing does not enter, so it is added by hand.
    const QStringList files = QDir(m_base.filePath(root)).entryList(QDir::Files | QDir::Hidden) +
                              QStringList{u"Library/Caches/pending-screenshot-s1.jpg"_s};
    // Keeps the loop from passing on a nearly empty folder: besides the screenshot, at least two
    // files must lie in the root.
    EXPECT_GE(files.size(), 3);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(modeOf(m_base.filePath(root + u'/' + file)), mode_t{0600});
    }
    for (const QString &file : QDir(m_base.filePath(u"config"_s)).entryList(QDir::Files)) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(modeOf(m_base.filePath(u"config/"_s + file)), mode_t{0600});
    }
}

TEST_F(XdgPathsTest, AnOpenDatabaseOfThisUserIsClosed)
{
    // The file exists before the call and is readable by others, so createPrivateFile() has to
    // tighten an existing file, not just create one with the right mode.
    const QString path = m_base.filePath(u"history.sqlite"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
    EXPECT_TRUE(FileSystem::local().createPrivateFile(path));
    EXPECT_EQ(modeOf(path), mode_t{0600});
}

} // namespace
