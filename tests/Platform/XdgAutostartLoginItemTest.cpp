/*
 * Checks the login item by the desktop entry it leaves in an autostart folder inside a temporary
 * directory. The first tests switch the item on and off, or write entries by hand, and compare
 * isEnabled() with the file's text. The parameterized test goes further: it creates an executable
 * with an awkward file name, lets the item write the entry, reads it back through GLib and
 * launches it. A name GLib could not launch must be refused with an error and without leaving a
 * file.
 */
#include "linux/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class XdgAutostartLoginItemTest : public ::testing::Test
{
protected:
    // Neither config nor autostart exists at the start of a test, so switching the item on has to
    // make both levels.
    QString folder() const { return m_base.filePath(u"config/autostart"_s); }
    QString entryPath() const { return folder() + u"/talmora.desktop"_s; }

    // A missing or unreadable entry gives an empty array, which fails the startsWith and contains
    // checks that expect text.
    QByteArray readEntry() const
    {
        QFile file(entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Opening for writing truncates, so each call replaces the whole entry. A failed assertion
    // here returns from this helper only; the calling test carries on.
    void writeEntry(const QByteArray &text) const
    {
        QDir().mkpath(folder());
        QFile file(entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Must stay declared before m_item, whose initializer calls folder() and so needs the
    // temporary directory to exist already.
    QTemporaryDir m_base;
    // The path holds a space, which forces quoting, and a double quote, which needs both levels of
    // escaping: tal"mora becomes tal\"mora inside the quotes and tal\\"mora in the file.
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
    // Quoted as one argument, its double quote escaped for the quoting and that backslash again
    // for the string value.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/my apps/tal\\\\\"mora\"\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("Hidden"));

    ASSERT_TRUE(m_item.setEnabled(false).has_value());
    EXPECT_FALSE(m_item.isEnabled());
    EXPECT_FALSE(QFile::exists(entryPath()));
    // Turning off what is already off succeeds.
    EXPECT_TRUE(m_item.setEnabled(false).has_value());
}

// The desktop turns an entry off by marking it rather than removing it; only the entry's own
// group counts.
TEST_F(XdgAutostartLoginItemTest, AnEntryMarkedOffIsOff)
{
    // Each text is paired with the state it must give. The rows cover spaces around the equals
    // sign, a longer key that merely begins with Hidden, and marks in a later group, which must
    // not count.
    const std::pair<QByteArray, bool> cases[] = {
        {"[Desktop Entry]\nExec=talmora\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=talmora\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=talmora\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=talmora\nHiddenNote=true\n", true},
        {"[Desktop Entry]\nExec=talmora\n[Desktop Action quit]\nHidden=true\n", true},
        {"[Desktop Entry]\nExec=talmora\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=talmora\nX-GNOME-Autostart-enabled = false\n", false},
        {"[Desktop Entry]\nExec=talmora\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=talmora\n[Other]\nX-GNOME-Autostart-enabled=false\n", true},
    };
    // The same item object answers for every row, so isEnabled() has to read the file afresh and
    // may not remember an earlier answer.
    for (const auto &[text, enabled] : cases) {
        writeEntry(text);
        EXPECT_EQ(m_item.isEnabled(), enabled) << text.toStdString();
    }

    // Turning it on again writes an entry without either mark.
    const QByteArray marked[] = {
        "[Desktop Entry]\nExec=talmora\nHidden=true\n",
        "[Desktop Entry]\nExec=talmora\nX-GNOME-Autostart-enabled=false\n"};
    // Starts from an entry that exists but is marked off, so switching on has to replace its text;
    // finding a file there is not enough.
    for (const QByteArray &text : marked) {
        writeEntry(text);
        ASSERT_TRUE(m_item.setEnabled(true).has_value());
        EXPECT_TRUE(m_item.isEnabled()) << text.toStdString();
    }
}

TEST_F(XdgAutostartLoginItemTest, AFolderThatCannotBeMadeFailsAndLeavesItOff)
{
    // A file where the autostart folder should be.
    QDir().mkpath(m_base.filePath(u"config"_s));
    // Only the parent folder is made. The plain file then takes the name autostart, so no folder
    // of that name can be created.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto result = m_item.setEnabled(true);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().isEmpty());
    EXPECT_FALSE(m_item.isEnabled());
}

// Memory handed out by GLib has to go back through g_free, not through the delete that unique_ptr
// would use by default.
struct GFreeDeleter
{
    void operator()(void *pointer) const { g_free(pointer); }
};
struct GObjectDeleter
{
    void operator()(void *object) const { g_object_unref(object); }
};
struct KeyFileDeleter
{
    void operator()(GKeyFile *file) const { g_key_file_free(file); }
};
// g_strfreev frees the strings and then the array that holds them. Plain g_free would release the
// array alone and leak the strings.
struct StrvDeleter
{
    void operator()(char **strings) const { g_strfreev(strings); }
};

struct ProgramPathCase
{
    // Becomes part of the test's name, so it must be unique and made of ASCII letters, digits or
    // underscores.
    const char *name;
    // The program's file name in a folder of its own.
    const char16_t *fileName;
    // False means that setEnabled(true) must fail for this name and write nothing.
    bool launchable;
};

// GoogleTest prints a parameter with this operator. Without it, a failure would show the raw bytes
// of the struct.
std::ostream &operator<<(std::ostream &out, const ProgramPathCase &row)
{
    return out << row.name;
}

// Each row puts one character in the way of the shell quoting, the string value or both. The
// backslash row also ends in a backslash, which would escape the closing quote if it were written
// unescaped.
constexpr ProgramPathCase kProgramPaths[] = {
    {"space", u"my talmora", true},
    {"doubleQuote", u"tal\"mora", true},
    {"dollar", u"tal$HOME", true},
    {"backtick", u"tal`id`", true},
    {"backslash", u"tal\\mora\\", true},
    {"singleQuote", u"tal'mora", true},
    {"newline", u"tal\nmora", true},
    {"tab", u"tal\tmora", true},
    {"semicolonAndHash", u"tal;mora #1", true},
    {"nonAscii", u"tälmøra 語 🎙", true},
    {"everythingAtOnce", u"a \"$`\\'\n;", true},
    // GLib looks the program up before it turns %% back into %.
    {"percent", u"tal%umora", false},
    {"doublePercent", u"tal%%mora", false},
};

// The written entry read back by GLib, as the desktop's session starter reads it: the string
// value parses without a complaint, its command line is the program alone, the desktop accepts
// the entry and starting it runs the program.
class ProgramPath : public XdgAutostartLoginItemTest,
                    public testing::WithParamInterface<ProgramPathCase>
{
protected:
    // An executable that leaves a mark beside itself when it runs.
    QString makeProgram(const QString &fileName)
    {
        const QString folder = m_base.filePath(u"bin"_s);
        QDir().mkpath(folder);
        const QString path = folder + u'/' + fileName;
        QFile program(path);
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        // The redirection creates an empty file named after the script's own path, so "my talmora"
        // leaves "my talmora.ran". The quotes around $0.ran keep spaces and other special
        // characters in the path intact.
        program.write("#!/bin/sh\n: > \"$0.ran\"\n");
        // Closed before it is launched, because Linux refuses to execute a file that is still open
        // for writing.
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

TEST_P(ProgramPath, IsStartedByTheDesktopOrRefused)
{
    const QString program = makeProgram(QString::fromUtf16(GetParam().fileName));
    // A separate item is needed, since m_item is bound to its own program path.
    XdgAutostartLoginItem item{folder(), u"talmora.desktop"_s, program};
    const auto written = item.setEnabled(true);
    if (!GetParam().launchable) {
        ASSERT_FALSE(written.has_value());
        EXPECT_FALSE(written.error().isEmpty());
        EXPECT_FALSE(QFile::exists(entryPath()));
        EXPECT_FALSE(item.isEnabled());
        return;
    }
    ASSERT_TRUE(written.has_value()) << written.error().toStdString();
    EXPECT_TRUE(item.isEnabled());

    const QByteArray path = QFile::encodeName(entryPath());
    std::unique_ptr<GKeyFile, KeyFileDeleter> keyFile(g_key_file_new());
    // GLib expects a null error going in. One variable can serve all the calls because the
    // assertion after each one ends the test as soon as an error is set.
    GError *error = nullptr;
    ASSERT_TRUE(g_key_file_load_from_file(keyFile.get(), path.constData(), G_KEY_FILE_NONE, &error))
        << error->message;
    // Reading the key undoes the outer escaping: tal\\"mora in the file comes back as tal\"mora.
    // The shell parser below then undoes the quoting and yields tal"mora.
    std::unique_ptr<char, GFreeDeleter> exec(
        g_key_file_get_string(keyFile.get(), "Desktop Entry", "Exec", &error));
    ASSERT_TRUE(exec) << error->message;
    int argc = 0;
    char **rawArgv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec.get(), &argc, &rawArgv, &error)) << error->message;
    std::unique_ptr<char *, StrvDeleter> argv(rawArgv);
    // An unquoted space would split the path: "my talmora" would arrive as two arguments.
    ASSERT_EQ(argc, 1) << exec.get();
    EXPECT_EQ(QString::fromUtf8(argv.get()[0]), program);

    // Gives null when the entry is not acceptable, which includes a program that cannot be found.
    std::unique_ptr<GDesktopAppInfo, GObjectDeleter> info(
        g_desktop_app_info_new_from_filename(path.constData()));
    ASSERT_TRUE(info) << "the desktop refuses the entry: " << exec.get();
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error))
        << error->message;
    const QString mark = program + u".ran"_s;
    // Launching returns without waiting for the program to finish, so the mark is polled for at
    // most 100 times 50 ms, about five seconds.
    for (int waited = 0; waited < 100 && !QFile::exists(mark); ++waited)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(mark)) << "the program did not run";
}

INSTANTIATE_TEST_SUITE_P(XdgAutostartLoginItem, ProgramPath, testing::ValuesIn(kProgramPaths),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
