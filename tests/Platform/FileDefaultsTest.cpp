#include "linux/FileDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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

    void writeFile(const QByteArray &bytes) const
    {
        QFile file(suitePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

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
    FileDefaults reader(suitePath());
    const QString ownerKey = u"owner.aHR0cHM6Ly9leGFtcGxlLmNvbXx1c2VyLzE+Pz8=.output.shape"_s;
    const QDateTime date = QDateTime::fromString(u"2026-02-03T04:05:06.789Z"_s, Qt::ISODateWithMs);
    const QByteArray bytes("\x00\xff{\"json\":true}", 15);

    writer.setValue(ownerKey, u"message"_s);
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
    EXPECT_EQ(FileDefaults(suitePath()).value(u"a"_s), std::nullopt);
}

TEST_F(FileDefaultsTest, TheFileIsPrivateAndNoTemporaryFileIsLeft)
{
    FileDefaults suite(m_folder.filePath(u"made/later/suite.json"_s));
    suite.setValue(u"a"_s, true);
    suite.setValue(u"a"_s, false);

    const QFileInfo info(suite.path());
    ASSERT_TRUE(info.exists());
    EXPECT_EQ(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QDir(info.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"suite.json"_s, u"suite.json.lock"_s}));
}

TEST_F(FileDefaultsTest, ADamagedFileReadsEmptyAndTheNextWriteReplacesIt)
{
    writeFile("{not json");
    FileDefaults suite(suitePath());
    EXPECT_TRUE(suite.keys().isEmpty());
    suite.setValue(u"a"_s, u"x"_s);
    EXPECT_EQ(suite.text(u"a"_s), u"x"_s);
}

struct DamagedEntry
{
    const char *name;
    const char *entry;
};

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
        threads.emplace_back([this, writer] {
            FileDefaults suite(suitePath());
            for (int write = 0; write < writesEach; ++write)
                suite.setValue(u"w%1.%2"_s.arg(writer).arg(write), qint64{write});
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(FileDefaults(suitePath()).keys().size(), writers * writesEach);
}

struct SuiteName
{
    const char *name;
    const char *suite;
    bool opens;
};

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
    const std::shared_ptr<FileDefaults> defaults = FileDefaults::open(suite, u"/prefs"_s);
    ASSERT_EQ(defaults != nullptr, GetParam().opens);
    if (defaults) {
        EXPECT_EQ(defaults->path(), "/prefs/"_L1 + suite + ".json"_L1);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FileDefaultsSuiteName, ::testing::ValuesIn(kSuiteNames),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
