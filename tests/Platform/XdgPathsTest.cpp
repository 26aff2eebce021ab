#include "linux/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        for (qsizetype index = 0; index < m_saved.size(); ++index)
            qputenv(kVariables[index], m_saved[index]);
    }

    QString sharedTemporary() const
    {
        return m_base.filePath(u"tmp/talmora-"_s + QString::number(::geteuid()));
    }

    static mode_t modeOf(const QString &path)
    {
        struct stat status
        {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode & 07777;
    }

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
    EXPECT_EQ(paths.appGroupContainer(u"../group"_s), std::nullopt);
}

TEST_F(XdgPathsTest, TheAppGroupContainerIsAbsentWhenItCannotBeMade)
{
    QFile blocker(m_base.filePath(u"data"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(XdgPaths().appGroupContainer(u"group.com.kelvanor.talmora"_s), std::nullopt);
}

TEST_F(XdgPathsTest, TheTemporaryFolderIsThisUsersAndPrivate)
{
    EXPECT_EQ(XdgPaths().temporaryDirectory(), sharedTemporary());
    EXPECT_EQ(modeOf(sharedTemporary()), mode_t{0700});
}

TEST_F(XdgPathsTest, AnOpenTemporaryFolderOfThisUserIsClosed)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(sharedTemporary()).constData(), 0777), 0);
    ::chmod(QFile::encodeName(sharedTemporary()).constData(), 0777);
    EXPECT_EQ(XdgPaths().temporaryDirectory(), sharedTemporary());
    EXPECT_EQ(modeOf(sharedTemporary()), mode_t{0700});
}

TEST_F(XdgPathsTest, APlantedLinkIsNotFollowed)
{
    const QString elsewhere = m_base.filePath(u"elsewhere"_s);
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, sharedTemporary()));

    const QString folder = XdgPaths().temporaryDirectory();
    EXPECT_EQ(folder, m_base.filePath(u"cache/talmora-temporary"_s));
    EXPECT_EQ(modeOf(folder), mode_t{0700});
}

} // namespace
