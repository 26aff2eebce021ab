/*
 * Creates, reads, replaces and syncs files through direct system calls, reporting failure as false
 * or an empty optional. The class keeps no state between calls: a method opens what it needs from
 * the path it is given. Replacing a file's content goes through a temporary neighbour and a
 * rename, and flushing to the disk is a separate call.
 */
#include "linux/PosixFileSystem.h"

#include "linux/FileDescriptor.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talmora {

namespace {

FileDescriptor openReadOnly(const QString &path)
{
    return FileDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
}

// A write may take just part of the bytes, so the loop goes on from where the last one ended.
// Empty input succeeds without a write.
bool writeFully(int descriptor, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += result;
    }
    return true;
}

} // namespace

bool PosixFileSystem::createFolder(const QString &path)
{
    // Folders are made from the top down: for /a/b the loop tries /a, then finds no further slash
    // and tries /a/b itself.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    qsizetype end = 0;
    while (end >= 0) {
        end = absolute.indexOf(u'/', end + 1);
        const QByteArray folder = QFile::encodeName(end < 0 ? absolute : absolute.first(end));
        if (::mkdir(folder.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status
    {
    };
    // A plain file of that name also gives EEXIST above, so this check is what proves the path is
    // a folder.
    return ::stat(QFile::encodeName(absolute).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool PosixFileSystem::createPrivateFile(const QString &path)
{
    // An existing file is opened with its content kept; a symbolic link as the last path component
    // makes the open fail.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(),
                                     O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                                     S_IRUSR | S_IWUSR));
    if (!file.isOpen())
        return false;
    struct stat status
    {
    };
    // Asking the descriptor rather than the path keeps the checks and the mode change on the same
    // file, even if the path is renamed meanwhile.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid())
        return false;
    const mode_t others = S_IRWXG | S_IRWXO;
    // Mode 0644 has the bits 044 for others and becomes 0600; a file that is already private is
    // left alone.
    return (status.st_mode & others) == 0 || ::fchmod(file.get(), status.st_mode & ~others) == 0;
}

bool PosixFileSystem::exists(const QString &path)
{
    struct stat status
    {
    };
    // A dangling link counts as existing, and so does a path that can't be examined, such as one
    // in a forbidden folder.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 || errno != ENOENT;
}

std::optional<QByteArray> PosixFileSystem::readAll(const QString &path)
{
    const FileDescriptor file = openReadOnly(path);
    if (!file.isOpen())
        return std::nullopt;
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t result = ::read(file.get(), buffer, sizeof buffer);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return std::nullopt;
        // End of file: an empty file gives empty bytes, not nullopt.
        if (result == 0)
            return bytes;
        bytes.append(buffer, result);
    }
}

bool PosixFileSystem::writeAtomically(const QString &path, const QByteArray &bytes)
{
    // The temporary lies in the target's folder because rename can't cross file systems. mkstemp
    // replaces the X's in place, so this array then holds the real name.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    FileDescriptor file(::mkstemp(temporary.data()));
    if (!file.isOpen())
        return false;
    const bool written = writeFully(file.get(), bytes);
    // Closing comes first so that it happens after a failed write too, and a late write error
    // reported by close still prevents the rename.
    if (!file.close() || !written ||
        ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool PosixFileSystem::syncToDisk(const QString &path)
{
    const FileDescriptor file = openReadOnly(path);
    return file.isOpen() && ::fsync(file.get()) == 0;
}

std::optional<FileSystem::Excerpt> PosixFileSystem::readExcerpt(const QString &path, qint64 offset,
                                                                qint64 length)
{
    const FileDescriptor file = openReadOnly(path);
    if (!file.isOpen())
        return std::nullopt;
    struct stat status
    {
    };
    if (::fstat(file.get(), &status) != 0)
        return std::nullopt;
    Excerpt excerpt{quint64(status.st_ino), qint64(status.st_size), QByteArray(length, '\0')};
    ssize_t result = -1;
    do {
        result = ::pread(file.get(), excerpt.bytes.data(), size_t(length), off_t(offset));
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return std::nullopt;
    // The array was sized for the full length: 16 bytes asked at offset 90 of a 100-byte file
    // leave 10, and an offset past the end leaves none.
    excerpt.bytes.truncate(result);
    return excerpt;
}

FileSystem &FileSystem::local()
{
    static PosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace talmora
