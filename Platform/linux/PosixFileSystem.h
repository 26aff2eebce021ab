#pragma once

#include "FileSystem.h"

namespace talmora {

// The file seam on POSIX calls: open, fstat, pread, fsync, rename.
class PosixFileSystem : public FileSystem
{
public:
    bool createFolder(const QString &path) override;
    bool createPrivateFile(const QString &path) override;
    bool exists(const QString &path) override;
    std::optional<QByteArray> readAll(const QString &path) override;
    bool writeAtomically(const QString &path, const QByteArray &bytes) override;
    bool syncToDisk(const QString &path) override;
    std::optional<Excerpt> readExcerpt(const QString &path, qint64 offset, qint64 length) override;
};

} // namespace talmora
