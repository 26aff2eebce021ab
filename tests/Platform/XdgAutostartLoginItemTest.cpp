#include "linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class XdgAutostartLoginItemTest : public ::testing::Test
{
protected:
    QString folder() const { return m_base.filePath(u"config/autostart"_s); }
    QString entryPath() const { return folder() + u"/talmora.desktop"_s; }

    QByteArray readEntry() const
    {
        QFile file(entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeEntry(const QByteArray &text) const
    {
        QDir().mkpath(folder());
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_base;
    XdgAutostartLoginItem m_item{folder(), u"talmora.desktop"_s, u"/opt/my apps/tal\"mora"_s};
};

TEST_F(XdgAutostartLoginItemTest, OnWritesAnEntryThatStartsTheProgramAndOffRemovesIt)
{
    EXPECT_FALSE(m_item.isEnabled());

    ASSERT_TRUE(m_item.setEnabled(true).has_value());
    EXPECT_TRUE(m_item.isEnabled());
    const QByteArray entry = readEntry();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    // Quoted as one argument, its double quote escaped, so a path with spaces starts.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/my apps/tal\\\"mora\"\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("Hidden"));

    ASSERT_TRUE(m_item.setEnabled(false).has_value());
    EXPECT_FALSE(m_item.isEnabled());
    EXPECT_FALSE(QFile::exists(entryPath()));
    // Turning off what is already off succeeds.
    EXPECT_TRUE(m_item.setEnabled(false).has_value());
}

// The desktop turns an entry off by marking it hidden rather than removing it; only the
// entry's own group counts.
TEST_F(XdgAutostartLoginItemTest, AnEntryMarkedHiddenIsOff)
{
    const std::pair<QByteArray, bool> cases[] = {
        {"[Desktop Entry]\nExec=talmora\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=talmora\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=talmora\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=talmora\nHiddenNote=true\n", true},
        {"[Desktop Entry]\nExec=talmora\n[Desktop Action quit]\nHidden=true\n", true},
    };
    for (const auto &[text, enabled] : cases) {
        writeEntry(text);
        EXPECT_EQ(m_item.isEnabled(), enabled) << text.toStdString();
    }

    // Turning it on again writes an entry without the mark.
    writeEntry("[Desktop Entry]\nExec=talmora\nHidden=true\n");
    ASSERT_TRUE(m_item.setEnabled(true).has_value());
    EXPECT_TRUE(m_item.isEnabled());
}

TEST_F(XdgAutostartLoginItemTest, AFolderThatCannotBeMadeFailsAndLeavesItOff)
{
    // A file where the autostart folder should be.
    QDir().mkpath(m_base.filePath(u"config"_s));
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto result = m_item.setEnabled(true);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().isEmpty());
    EXPECT_FALSE(m_item.isEnabled());
}

} // namespace
