#include "ScreenshotReply/ScreenshotIntake.h"

#include "Screenshot/ScreenshotEncoder.h"
#include "linux/FileDescriptor.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::ScreenshotIntake {

namespace {

// Files of the kernel's own file systems report no true size (0 or 4096 whatever they hold),
// and reading some of them waits for events or has effects.
bool sizeIsKnown(const QByteArray &path)
{
    struct statfs mounted = {};
    if (::statfs(path.constData(), &mounted) != 0)
        return false;
    return mounted.f_type != PROC_SUPER_MAGIC && mounted.f_type != SYSFS_MAGIC;
}

// Up to limit bytes, with room made for the size the file was said to have; none when a read
// fails or would have to wait.
std::optional<QByteArray> readUpTo(int descriptor, qint64 limit, qint64 expected)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(limit, expected + 1)));
    char chunk[64 * 1024];
    while (bytes.size() < limit) {
        const qint64 wanted = std::min<qint64>(qint64(sizeof chunk), limit - bytes.size());
        const ssize_t count = ::read(descriptor, chunk, size_t(wanted));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.append(chunk, qsizetype(count));
    }
    return bytes;
}

} // namespace

std::expected<QByteArray, QString> readFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat checked = {};
    if (::stat(native.constData(), &checked) != 0)
        return std::unexpected(QString(cannotOpenText));
    // A FIFO or a device could keep the window waiting on the open or the read.
    if (!S_ISREG(checked.st_mode))
        return std::unexpected(QString(cannotOpenText));
    if (!sizeIsKnown(native) || checked.st_size > largestImageBytes)
        return std::unexpected(QString(tooLargeText));

    // Without waiting even if the path was swapped for a FIFO since the check.
    const FileDescriptor file(
        ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return std::unexpected(QString(cannotOpenText));
    struct stat opened = {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino)
        return std::unexpected(QString(cannotOpenText));
    // One byte beyond the limit tells a file that grew past it, without reading the rest.
    const std::optional<QByteArray> bytes =
        readUpTo(file.get(), largestImageBytes + 1, checked.st_size);
    if (!bytes)
        return std::unexpected(QString(cannotOpenText));
    if (bytes->size() > largestImageBytes)
        return std::unexpected(QString(tooLargeText));
    // A file that changed while it was read is not the file that was checked.
    if (bytes->size() != checked.st_size)
        return std::unexpected(QString(cannotOpenText));
    return *bytes;
}

std::expected<QByteArray, QString> encodedImage(const QByteArray &bytes)
{
    if (bytes.size() > largestImageBytes)
        return std::unexpected(QString(tooLargeText));
    std::expected<QByteArray, ScreenshotEncoder::Failure> jpeg = ScreenshotEncoder::encode(bytes);
    if (!jpeg)
        return std::unexpected(QString(unreadableText));
    return std::move(*jpeg);
}

QList<ShareableWindow> offeredWindows(const QList<ShareableWindow> &windows, qint64 ownProcess)
{
    QList<ShareableWindow> offered;
    for (const ShareableWindow &window : windows) {
        if (window.processID == ownProcess)
            continue;
        if (window.frame.width() > smallestWindowSide && window.frame.height() > smallestWindowSide)
            offered.append(window);
    }
    return offered;
}

QString windowLabel(const ShareableWindow &window)
{
    return window.applicationName.value_or(u"app"_s) + u" — "_s +
           window.title.value_or(u"window"_s);
}

} // namespace talmora::ScreenshotIntake
