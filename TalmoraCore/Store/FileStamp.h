#pragma once

#include <QtGlobal>

namespace talmora {

// Change stamp of the database file: inode, size and the SQLite header's change counter.
struct FileStamp
{
    quint64 inode = 0;
    qint64 size = 0;
    quint32 counter = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

} // namespace talmora
