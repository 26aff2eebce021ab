/*
 * Checks the desktop entry that makes the program the handler of its URL scheme. One group of
 * cases compares the Exec line built for awkward program paths with the exact text expected. The
 * others cover a path that cannot be written and an entry installed into a temporary folder, so
 * the user's own applications folder is not touched.
 */
#include "linux/UrlSchemeHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Gives the first Exec line without its line end, or an empty array when there is none, which then
// fails the comparison with the expected text.
QByteArray execLine(const QByteArray &entry)
{
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return line;
    }
    return {};
}

struct ExecCase
{
    const char *name;
    const char *executable;
    // The whole expected line. For example, '$' first becomes '\$' and then '\\$' once backslashes
    // are doubled, while a single backslash in the path becomes two and then four.
    const char *exec;
};

// Quoted as one argument; inside the quotes '"', '`', '$' and '\' take a backslash, then every
// backslash is doubled for the key file and '%' is doubled so that it is no field code.
constexpr ExecCase kExecCases[] = {
    {"plainPath", "/usr/bin/talmora", R"(Exec="/usr/bin/talmora" %u)"},
    {"spaces", "/opt/My Apps/talmora", R"(Exec="/opt/My Apps/talmora" %u)"},
    {"shellCharacters", "/opt/a$b`c\"d/talmora", R"(Exec="/opt/a\\$b\\`c\\"d/talmora" %u)"},
    {"backslash", "/opt/a\\b/talmora", R"(Exec="/opt/a\\\\b/talmora" %u)"},
    {"percent", "/opt/100%/talmora", R"(Exec="/opt/100%%/talmora" %u)"},
};

class DesktopEntryExec : public testing::TestWithParam<ExecCase>
{
};

TEST_P(DesktopEntryExec, StartsTheProgramWithTheURL)
{
    const std::optional<QByteArray> entry =
        UrlSchemeHandler::desktopEntry(QString::fromUtf8(GetParam().executable));
    ASSERT_TRUE(entry);
    EXPECT_EQ(execLine(*entry), QByteArray(GetParam().exec));
}

INSTANTIATE_TEST_SUITE_P(UrlSchemeHandler, DesktopEntryExec, testing::ValuesIn(kExecCases),
                         [](const auto &info) { return info.param.name; });

TEST(UrlSchemeHandler, AControlCharacterCannotBeWritten)
{
    // A line break in the path would end the Exec line early and turn the rest into a line of its
    // own.
    EXPECT_FALSE(UrlSchemeHandler::desktopEntry(u"/opt/a\nb/talmora"_s));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_FALSE(UrlSchemeHandler::install(u"/opt/a\nb/talmora"_s, folder.path()));
    // The refusal comes without leaving a partial file behind.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(UrlSchemeHandler, InstallsTheEntryThatOpensTheScheme)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Neither "data" nor "applications" exists yet, so install has to create the whole path.
    const QString applications = folder.filePath(u"data/applications"_s);

    ASSERT_TRUE(UrlSchemeHandler::install(u"/usr/bin/talmora"_s, applications));
    QFile file(QDir(applications).filePath(UrlSchemeHandler::desktopFileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray entry = file.readAll();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    // The line breaks on both sides make this match a complete line, not part of a longer one.
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/talmora-apple;\n"));
    EXPECT_TRUE(entry.contains("\nNoDisplay=true\n"));
    EXPECT_EQ(execLine(entry), QByteArray(R"(Exec="/usr/bin/talmora" %u)"));
}

} // namespace
