#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace talmora {

// The file calls of the account store: folder creation, whole-file reads, atomic replacement,
// flushing to disk, and a positioned read with the file's status. Every call opens and closes
// what it needs; no handle outlives a call.
class FileSystem
{
public:
    // A positioned read together with the status of the file it came from.
    struct Excerpt
    {
        quint64 inode = 0;
        qint64 size = 0;
        // What was read; shorter than asked when the file ends early.
        QByteArray bytes;
    };

    virtual ~FileSystem() = default;

    // Creates the folder with its intermediate folders, each folder it makes open to this user
    // only; true when the folder exists afterwards.
    virtual bool createFolder(const QString &path) = 0;
    // Makes the file, empty, readable and writable by this user only when it is missing, and
    // takes away the access of others from an existing file of this user; true when it is such
    // a file afterwards.
    virtual bool createPrivateFile(const QString &path) = 0;
    // False only when nothing at all is at the path; a file that cannot be examined exists.
    virtual bool exists(const QString &path) = 0;
    // The whole file; absent when it cannot be opened or read.
    virtual std::optional<QByteArray> readAll(const QString &path) = 0;
    // Replaces the file whole: readers see either the old or the new content, never a mix.
    virtual bool writeAtomically(const QString &path, const QByteArray &bytes) = 0;
    // Opens the file or folder read-only, flushes it to disk and closes it.
    virtual bool syncToDisk(const QString &path) = 0;
    // Opens the file read-only, takes its status, reads up to length bytes at offset, closes it.
    virtual std::optional<Excerpt> readExcerpt(const QString &path, qint64 offset,
                                               qint64 length) = 0;

    // The machine's own file system.
    static FileSystem &local();
};

} // namespace talmora
