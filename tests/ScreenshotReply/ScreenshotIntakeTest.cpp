#include "ScreenshotReply/ScreenshotIntake.h"

#include "Screenshot/ChatPicture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

namespace Intake = ScreenshotIntake;

QByteArray chatPng()
{
    return test::encoded(
        test::ChatPicture{{{ChatTranscript::Speaker::them, u"are you free?"_s}}}.draw().scaled(390,
                                                                                               844),
        "PNG");
}

// A PNG whose decoder stops at its end: bytes after it do not change the picture.
QByteArray paddedTo(QByteArray bytes, qint64 size)
{
    bytes.resize(qsizetype(size), '\0');
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sparse: the size without the disk space.
bool makeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

struct FileCase
{
    const char *name;
    // Makes the file in the folder and gives its path.
    std::function<QString(const QTemporaryDir &)> make;
    // The page's text, or empty when the image is taken.
    QLatin1StringView problem;
};

const FileCase kFiles[] = {
    {"aChatScreenshot",
     [](const QTemporaryDir &dir) {
         const QString path = dir.filePath(u"chat.png"_s);
         return write(path, chatPng()) ? path : QString();
     },
     {}},
    {"exactlyTheLimit",
     [](const QTemporaryDir &dir) {
         const QString path = dir.filePath(u"limit.png"_s);
         return write(path, paddedTo(chatPng(), Intake::largestImageBytes)) ? path : QString();
     },
     {}},
    {"oneByteOverTheLimit",
     [](const QTemporaryDir &dir) {
         const QString path = dir.filePath(u"over.png"_s);
         return makeSparse(path, Intake::largestImageBytes + 1) ? path : QString();
     },
     Intake::tooLargeText},
    {"missing", [](const QTemporaryDir &dir) { return dir.filePath(u"gone.png"_s); },
     Intake::cannotOpenText},
    {"aFolder", [](const QTemporaryDir &dir) { return dir.path(); }, Intake::cannotOpenText},
    // Opening a FIFO for reading waits for a writer; reading it waits for data.
    {"aFifo",
     [](const QTemporaryDir &dir) {
         const QString path = dir.filePath(u"pipe.png"_s);
         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
     },
     Intake::cannotOpenText},
    {"aDevice", [](const QTemporaryDir &) { return u"/dev/zero"_s; }, Intake::cannotOpenText},
    // Reports the size 0 and holds text.
    {"aProcFile", [](const QTemporaryDir &) { return u"/proc/self/status"_s; },
     Intake::tooLargeText},
    // Reading it waits for the kernel's next message.
    {"theKernelLog", [](const QTemporaryDir &) { return u"/proc/kmsg"_s; }, Intake::tooLargeText},
    {"aSysfsFile", [](const QTemporaryDir &) { return u"/sys/kernel/uevent_seqnum"_s; },
     Intake::tooLargeText},
    {"notAnImage",
     [](const QTemporaryDir &dir) {
         const QString path = dir.filePath(u"notes.png"_s);
         return write(path, "see you at eight"_ba) ? path : QString();
     },
     Intake::unreadableText},
    {"anEmptyFile",
     [](const QTemporaryDir &dir) {
         const QString path = dir.filePath(u"empty.png"_s);
         return write(path, {}) ? path : QString();
     },
     Intake::unreadableText},
    {"undecodable",
     [](const QTemporaryDir &dir) {
         const QString path = dir.filePath(u"broken.png"_s);
         QByteArray bytes = chatPng();
         // The signature and the header stay; the picture data is noise.
         for (qsizetype i = 64; i < bytes.size(); ++i)
             bytes[i] = char(i * 7);
         return write(path, bytes) ? path : QString();
     },
     Intake::unreadableText},
};

// What the page does with a file: read it, then encode what was read.
std::expected<QByteArray, QString> importFile(const QString &path)
{
    const std::expected<QByteArray, QString> bytes = Intake::readFile(path);
    if (!bytes)
        return bytes;
    return Intake::encodedImage(*bytes);
}

class FileIntake : public testing::TestWithParam<FileCase>
{
};

TEST_P(FileIntake, TakesARegularImageFileWithinTheLimitAndRefusesAnythingElseAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = GetParam().make(dir);
    ASSERT_FALSE(path.isEmpty());

    QElapsedTimer clock;
    clock.start();
    const std::expected<QByteArray, QString> imported = importFile(path);
    EXPECT_LT(clock.elapsed(), 20'000) << "the intake waited";
    if (GetParam().problem.isEmpty()) {
        ASSERT_TRUE(imported) << imported.error().toStdString();
        const QImage image = QImage::fromData(*imported, "JPEG");
        EXPECT_FALSE(image.isNull());
    } else {
        ASSERT_FALSE(imported) << "taken";
        EXPECT_EQ(imported.error(), GetParam().problem);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FileIntake, testing::ValuesIn(kFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// Another program appends to the file once the intake has opened it, after its size was
// checked: what is read is not the file that was checked, even though it is still a picture
// within the limit.
TEST(FileIntakeGrowing, AFileThatGrowsAfterItsSizeWasCheckedIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"growing.png"_s);
    // Large enough that the read is still going when the append lands.
    ASSERT_TRUE(write(path, paddedTo(chatPng(), 24 * 1024 * 1024)));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN), 0);
    std::thread writer([&] {
        pollfd opened{watch, POLLIN, 0};
        if (::poll(&opened, 1, 20'000) != 1)
            return;
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(QByteArray(64 * 1024, '\0'));
    });
    const std::expected<QByteArray, QString> imported = importFile(path);
    writer.join();
    ::close(watch);
    ASSERT_NE(QFileInfo(path).size(), 24 * 1024 * 1024) << "the file did not grow";
    ASSERT_FALSE(imported) << "a file that grew while it was read was taken";
    EXPECT_EQ(imported.error(), Intake::cannotOpenText);
}

TEST(ImageIntake, BytesOverTheLimitAreRefusedBeforeDecoding)
{
    EXPECT_EQ(Intake::encodedImage(QByteArray(Intake::largestImageBytes + 1, 'x')),
              std::unexpected(QString(Intake::tooLargeText)));
}

ShareableWindow window(quint64 id, std::optional<qint64> process, QSize size)
{
    return ShareableWindow{id, QRect(QPoint(10, 10), size), u"Chat"_s, process, u"Messages"_s};
}

TEST(WindowOffer, LeavesOutThisProcesssWindowsAndThoseOfOneHundredPixelsOrLess)
{
    const QList<ShareableWindow> offered = Intake::offeredWindows(
        {window(1, 7, {800, 600}), window(2, 42, {2000, 1500}), window(3, 8, {100, 600}),
         window(4, 8, {600, 100}), window(5, std::nullopt, {101, 101}),
         window(6, std::nullopt, {90, 400}), window(7, 8, {101, 101})},
        42);
    QList<quint64> ids;
    for (const ShareableWindow &offer : offered)
        ids.append(offer.windowID);
    EXPECT_EQ(ids, (QList<quint64>{1, 5, 7}));
}

TEST(WindowOffer, ARowNamesTheApplicationAndTheTitleOrTheirStandIns)
{
    ShareableWindow named = window(1, 7, {800, 600});
    EXPECT_EQ(Intake::windowLabel(named), u"Messages — Chat"_s);
    named.applicationName.reset();
    named.title.reset();
    EXPECT_EQ(Intake::windowLabel(named), u"app — window"_s);
}

} // namespace
} // namespace talmora
