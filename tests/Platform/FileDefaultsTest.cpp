/*
 * Checks a settings store kept as one JSON file per suite, where each entry is an object whose tag
 * tells the kind of value. Most tests write through one FileDefaults object and read through
 * another, or look at the raw file, so that the file and not an object's memory is tested. Others
 * damage the file or a single entry, and expect reads to find nothing there and a write to set a
 * damaged file aside. Threads and a second process test that simultaneous use loses no write and
 * shows no half-written suite.
 */
#include "linux/FileDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class FileDefaultsTest : public ::testing::Test
{
protected:
    QString suitePath() const { return m_folder.filePath(u"suite.json"_s); }

    // An assertion that fails here ends just this helper; the calling test goes on. The file is
    // closed, and so flushed, when it goes out of scope.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(suitePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Parses the file without FileDefaults, to show what is really stored. A file that cannot be
    // opened gives an empty object.
    QJsonObject fileContents() const
    {
        QFile file(suitePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir m_folder;
};

TEST_F(FileDefaultsTest, AnotherObjectOnTheSameFileReadsEveryKindAsWritten)
{
    FileDefaults writer(suitePath());
    // Made before anything is written, so it has to notice changes made by another object.
    FileDefaults reader(suitePath());
    const QString ownerKey = u"owner.aHR0cHM6Ly9leGFtcGxlLmNvbXx1c2VyLzE+Pz8=.output.shape"_s;
    const QDateTime date = QDateTime::fromString(u"2026-02-03T04:05:06.789Z"_s, Qt::ISODateWithMs);
    // The length is given because the bytes begin with a zero, where a plain C string would end: 2
    // bytes plus 13 characters make 15.
    const QByteArray bytes("\x00\xff{\"json\":true}", 15);

    writer.setValue(ownerKey, u"message"_s);
    // This is 2^53 + 1, the first whole number a double cannot hold. Passed through one, it would
    // come back as 9007199254740992.
    writer.setValue(u"big"_s, qint64{9007199254740993});
    writer.setValue(u"negative"_s, qint64{-4});
    writer.setValue(u"flag"_s, false);
    writer.setValue(u"when"_s, date);
    writer.setValue(u"bytes"_s, bytes);

    EXPECT_EQ(reader.text(ownerKey), u"message"_s);
    EXPECT_EQ(reader.integer(u"big"_s), 9007199254740993);
    EXPECT_EQ(reader.integer(u"negative"_s), -4);
    EXPECT_EQ(reader.boolean(u"flag"_s), false);
    EXPECT_EQ(reader.date(u"when"_s), date);
    EXPECT_EQ(reader.data(u"bytes"_s), bytes);
    // A key holding another kind reads as none through every other typed read.
    EXPECT_EQ(reader.integer(ownerKey), std::nullopt);
    EXPECT_EQ(reader.boolean(u"big"_s), std::nullopt);
    EXPECT_EQ(reader.text(u"bytes"_s), std::nullopt);
    EXPECT_EQ(reader.data(u"missing"_s), std::nullopt);
    // The key stands in the file exactly as given, "/" and "+" included.
    EXPECT_TRUE(fileContents().contains(ownerKey));
}

TEST_F(FileDefaultsTest, RemovalAndKeysFollowTheFile)
{
    FileDefaults suite(suitePath());
    suite.removeAll();
    EXPECT_FALSE(QFileInfo::exists(suitePath())) << "emptying an absent suite writes nothing";

    suite.setValue(u"a"_s, u"1"_s);
    suite.setValue(u"b/c"_s, u"2"_s);
    QStringList keys = suite.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{u"a"_s, u"b/c"_s}));
    suite.remove(u"b/c"_s);
    EXPECT_EQ(suite.keys(), QStringList{u"a"_s});
    suite.removeAll();
    EXPECT_TRUE(suite.keys().isEmpty());
    // A new object has nothing in memory, so this shows that the key left the file as well.
    EXPECT_EQ(FileDefaults(suitePath()).value(u"a"_s), std::nullopt);
}

TEST_F(FileDefaultsTest, TheFileIsPrivateAndNoTemporaryFileIsLeft)
{
    // Neither of the two folders exists yet; the first write has to create them.
    FileDefaults suite(m_folder.filePath(u"made/later/suite.json"_s));
    suite.setValue(u"a"_s, true);
    // The second write meets an existing file, so the checks below cover a replaced file as well
    // as a new one.
    suite.setValue(u"a"_s, false);

    const QFileInfo info(suite.path());
    ASSERT_TRUE(info.exists());
    // Qt reports the current user's rights beside the owner's. With those removed, what is left
    // must be exactly mode 0600.
    EXPECT_EQ(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be found.
    // The lock file is expected to stay.
    EXPECT_EQ(QDir(info.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"suite.json"_s, u"suite.json.lock"_s}));
}

struct DamagedFile
{
    const char *name;
    // Null: a folder stands at the suite's path.
    const char *bytes;
};

constexpr DamagedFile kDamagedFiles[] = {
    {"notJson", "{not json"},
    {"cutShort", R"({"a":{"text":"x"},"b":{"te)"},
    {"array", R"([{"a":{"text":"x"}}])"},
    {"empty", ""},
    {"cannotBeRead", nullptr},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second Test base
// beside the one from FileDefaultsTest.
class FileDefaultsDamagedFile : public FileDefaultsTest,
                                public ::testing::WithParamInterface<DamagedFile>
{
protected:
    // Folders are included because the cannotBeRead row puts a folder at the suite's path, and
    // that is set aside too.
    QStringList setAside() const
    {
        return QDir(m_folder.path())
            .entryList({u"suite.json.damaged-*"_s}, QDir::Files | QDir::Dirs | QDir::Hidden);
    }
};

TEST_P(FileDefaultsDamagedFile, ReadsEmptyAndIsSetAsideByTheNextWrite)
{
    const DamagedFile &row = GetParam();
    if (row.bytes)
        writeFile(row.bytes);
    else
        ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"suite.json"_s));
    FileDefaults suite(suitePath());
    EXPECT_TRUE(suite.keys().isEmpty());
    EXPECT_TRUE(setAside().isEmpty()) << "reading sets nothing aside";

    suite.setValue(u"new"_s, u"x"_s);

    EXPECT_EQ(suite.keys(), QStringList{u"new"_s});
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    // The damaged content must survive unchanged under its new name. A folder has no bytes to
    // compare.
    if (row.bytes) {
        QFile kept(m_folder.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray(row.bytes));
    }

    // A second damaged file in the same second does not replace the first one set aside.
    QFile::remove(suitePath());
    writeFile("{again");
    suite.setValue(u"newer"_s, u"y"_s);
    EXPECT_EQ(setAside().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Files, FileDefaultsDamagedFile, ::testing::ValuesIn(kDamagedFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// Another process rewrites the suite over and over: every read here sees a whole suite.
TEST_F(FileDefaultsTest, AReaderInAnotherProcessNeverSeesAPartialSuite)
{
    constexpr int keys = 200;
    {
        FileDefaults suite(suitePath());
        for (int key = 0; key < keys; ++key)
            suite.setValue(u"key%1"_s.arg(key), QString(100, u'v'));
        // The counter is there before the other process starts, which then changes its value and
        // adds no key. A whole suite therefore has 200 + 1 = 201 keys at any moment, and another
        // count means a partial read.
        suite.setValue(u"counter"_s, qint64{-1});
    }

    QProcess writer;
    writer.start(QStringLiteral(TALMORA_DEFAULTS_WRITER), {suitePath(), u"300"_s});
    ASSERT_TRUE(writer.waitForStarted());
    const FileDefaults reader(suitePath());
    int reads = 0;
    int partial = 0;
    while (writer.state() != QProcess::NotRunning) {
        if (reader.keys().size() != keys + 1)
            ++partial;
        ++reads;
        // Returns at once but lets QProcess notice that the writer has ended. No event loop runs
        // here, so without this call the state would not change and the loop would not end.
        writer.waitForFinished(0);
    }
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(writer.exitCode(), 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(partial, 0) << "of " << reads << " reads";
    // 300 writes count from 0, so the last one leaves 299.
    EXPECT_EQ(reader.integer(u"counter"_s), 299);
}

struct DamagedEntry
{
    const char *name;
    const char *entry;
};

// Each entry is valid JSON, so the file as a whole still parses and the fault lies in one value.
// The twoTags row has two valid values, and neither may be picked.
constexpr DamagedEntry kDamagedEntries[] = {
    {"dateThatIsNoDate", R"({"date":"yesterday"})"},
    {"integerWithFraction", R"({"integer":1.5})"},
    {"integerAsText", R"({"integer":"7"})"},
    {"dataThatIsNoBase64", R"({"data":"*not base64*"})"},
    {"textThatIsANumber", R"({"text":1})"},
    {"booleanAsInteger", R"({"boolean":1})"},
    {"twoTags", R"({"text":"a","boolean":true})"},
    {"unknownTag", R"({"url":"file:///"})"},
    {"bareValue", R"("message")"},
};

class FileDefaultsDamagedEntry : public FileDefaultsTest,
                                 public ::testing::WithParamInterface<DamagedEntry>
{
};

TEST_P(FileDefaultsDamagedEntry, ReadsAsNoValueAndLeavesTheOthers)
{
    // The first row makes {"good":{"text":"kept"},"bad":{"date":"yesterday"}}.
    writeFile(R"({"good":{"text":"kept"},"bad":)" + QByteArray(GetParam().entry) + "}");
    const FileDefaults suite(suitePath());
    EXPECT_EQ(suite.value(u"bad"_s), std::nullopt);
    EXPECT_EQ(suite.text(u"good"_s), u"kept"_s);
}

INSTANTIATE_TEST_SUITE_P(Entries, FileDefaultsDamagedEntry, ::testing::ValuesIn(kDamagedEntries),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FileDefaultsTest, ConcurrentWritersOfDifferentKeysLoseNothing)
{
    constexpr int writers = 4;
    constexpr int writesEach = 25;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        // Each thread has its own object, so the file is all they share. A write that read the
        // suite before another thread's write and saved it afterwards would drop that thread's
        // key. The thread number is captured by value because the loop goes on changing it.
        threads.emplace_back([this, writer] {
            FileDefaults suite(suitePath());
            for (int write = 0; write < writesEach; ++write)
                suite.setValue(u"w%1.%2"_s.arg(writer).arg(write), qint64{write});
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // The keys run from w0.0 to w3.24, so 4 * 25 = 100 must be there.
    EXPECT_EQ(FileDefaults(suitePath()).keys().size(), writers * writesEach);
}

struct SuiteName
{
    const char *name;
    const char *suite;
    bool opens;
};

// The name becomes part of a path. "../elsewhere" would lead from /prefs to /elsewhere.json,
// outside the folder, so it must be refused.
constexpr SuiteName kSuiteNames[] = {
    {"localSuite", "com.kelvanor.talmora.mac.local", true},
    {"appGroup", "group.com.kelvanor.talmora", true},
    {"empty", "", false},
    {"currentFolder", ".", false},
    {"parentFolder", "..", false},
    {"pathWithSlash", "../elsewhere", false},
};

class FileDefaultsSuiteName : public ::testing::TestWithParam<SuiteName>
{
};

TEST_P(FileDefaultsSuiteName, OpensOnlyNamesThatStayInTheFolder)
{
    const QString suite = QString::fromUtf8(GetParam().suite);
    // Nothing is read or written through the result here; the test looks at the path alone. A
    // refused name gives a null pointer.
    const std::shared_ptr<FileDefaults> defaults = FileDefaults::open(suite, u"/prefs"_s);
    ASSERT_EQ(defaults != nullptr, GetParam().opens);
    if (defaults) {
        EXPECT_EQ(defaults->path(), "/prefs/"_L1 + suite + ".json"_L1);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FileDefaultsSuiteName, ::testing::ValuesIn(kSuiteNames),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
