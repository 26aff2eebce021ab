/*
 * Stores screenshots as files whose names are built from a checked id, and hands out paths
 * relative to the root. save returns the path that load and remove later take, and both test it
 * again with isPendingPath before touching the disk. Files that nobody removes are left to purge,
 * which goes by age.
 */
#include "Shared/PendingImageStore.h"

#include "FileSystem.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr QLatin1StringView extension{".jpg"};

bool isValidID(QStringView id)
{
    if (id.isEmpty())
        return false;
    // Works on whole code points, so a letter stored as a surrogate pair is judged as one. Letters
    // and digits of any script pass; slashes and dots do not.
    const QList<uint> codePoints = id.toUcs4();
    return std::ranges::all_of(codePoints, [](uint point) {
        return point == u'-' || QChar::isLetterOrNumber(char32_t(point));
    });
}

QString relativePath(const QString &id)
{
    return PendingImageStore::folder + u'/' + PendingImageStore::prefix + id + extension;
}

QDateTime modificationDate(const QFileInfo &entry)
{
    const QDateTime date = entry.fileTime(QFileDevice::FileModificationTime);
    if (date.isValid())
        return date;
    // A file without a readable date counts as very old, so purge does not keep it forever.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

} // namespace

PendingImageStore::PendingImageStore(QString root) : m_root(std::move(root)) {}

std::optional<PendingImageStore> PendingImageStore::forAppGroup(const QString &appGroup)
{
    std::optional<QString> container = Paths::shared().appGroupContainer(appGroup);
    if (!container)
        return std::nullopt;
    return PendingImageStore(std::move(*container));
}

std::expected<QString, PendingImageStore::Error> PendingImageStore::save(const QByteArray &jpeg,
                                                                         const QString &id) const
{
    if (!isValidID(id))
        return std::unexpected(
            Error{u"a pending screenshot id holds only letters, digits and hyphens."_s});
    const QString path = relativePath(id);
    if (!FileSystem::local().createFolder(QDir(m_root).filePath(folder)))
        return std::unexpected(Error{u"could not create the folder for pending screenshots."_s});
    // A screenshot of a chat is for this user's eyes only.
    QSaveFile file(absolute(path));
    // Permissions are narrowed before any byte is written. A short write counts as failure, and
    // without a commit the file already under that name stays as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(jpeg) != jpeg.size() || !file.commit())
        return std::unexpected(Error{file.errorString()});
    return path;
}

std::optional<QByteArray> PendingImageStore::load(const QString &path) const
{
    if (!isPendingPath(path))
        return std::nullopt;
    QFile file(absolute(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::expected<void, PendingImageStore::Error> PendingImageStore::remove(const QString &path) const
{
    // Reports success for a foreign path, whereas a pending path whose file is missing gives an
    // error.
    if (!isPendingPath(path))
        return {};
    QFile file(absolute(path));
    if (!file.remove())
        return std::unexpected(Error{file.errorString()});
    return {};
}

void PendingImageStore::purge(double age, const QDateTime &now) const
{
    const QDir directory(absolute(folder));
    const QFileInfoList entries = directory.entryInfoList(QDir::AllEntries | QDir::System |
                                                          QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Only the prefix is tested here, not the extension or id, so other entries that start
        // with it are swept too.
        if (!entry.fileName().startsWith(prefix))
            continue;
        // An entry exactly age seconds old stays: with an age of 60, 60.0 is kept and 60.001 is
        // deleted.
        if (double(modificationDate(entry).msecsTo(now)) / 1000.0 <= age)
            continue;
        // A link to a folder is removed as a link, so the contents of its target are not deleted.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

bool PendingImageStore::isPendingPath(QStringView path)
{
    const QString start = folder + u'/' + prefix;
    if (!path.startsWith(start) || !path.endsWith(extension))
        return false;
    // Keeps the length passed to sliced from going negative; when it is zero, isValidID refuses
    // the empty id.
    if (path.size() < start.size() + extension.size())
        return false;
    return isValidID(path.sliced(start.size(), path.size() - start.size() - extension.size()));
}

QString PendingImageStore::absolute(const QString &path) const
{
    // Does no checking itself: callers pass a tested path, one built from a valid id, or the fixed
    // folder.
    return m_root + u'/' + path;
}

} // namespace talmora
