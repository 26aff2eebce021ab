/*
 * Maps the application's storage locations onto the XDG folders Qt reports. Data and config paths
 * are only looked up, while a group container and the temporary folder are made on request. A
 * per-user temporary folder must pass ensurePrivateFolder, or one in the user's cache takes its
 * place.
 */
#include "linux/XdgPaths.h"

#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr mode_t privateMode = S_IRWXU;

// Makes the folder when missing and accepts it only when it is a real folder (no link) of
// this user that nobody else can enter.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing folder is no failure yet; the checks below decide whether it is accepted.
    if (::mkdir(native.constData(), privateMode) != 0 && errno != EEXIST)
        return false;
    // The checks and the mode change share this descriptor, so they concern one folder even if the
    // path is replaced meanwhile.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status
    {
    };
    bool accepted =
        ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
    // A folder found at 0755, for example, is tightened to 0700 and then accepted.
    if (accepted && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        accepted = ::fchmod(fd, privateMode) == 0;
    ::close(fd);
    return accepted;
}

} // namespace

QString XdgPaths::applicationSupport() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

std::optional<QString> XdgPaths::appGroupContainer(const QString &identifier) const
{
    if (!isPathComponent(identifier))
        return std::nullopt;
    const QString container = applicationSupport() + u'/' + identifier;
    if (!FileSystem::local().createFolder(container))
        return std::nullopt;
    return container;
}

QString XdgPaths::preferences() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString XdgPaths::temporaryDirectory() const
{
    const QString shared = QDir::tempPath() + "/talmora-"_L1 + QString::number(::geteuid());
    if (ensurePrivateFolder(shared))
        return shared;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // The mkdir in ensurePrivateFolder makes one level only, so the cache folder has to exist
    // first.
    FileSystem::local().createFolder(cache);
    const QString own = cache + "/talmora-temporary"_L1;
    ensurePrivateFolder(own);
    return own;
}

} // namespace talmora
