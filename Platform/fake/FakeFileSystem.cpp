/*
 * Passes file calls on to the real POSIX implementation, but can refuse writes and syncs or report
 * what was read.
 */
#include "fake/FakeFileSystem.h"

namespace talmora {

std::optional<QByteArray> FakeFileSystem::readAll(const QString &path)
{
    std::optional<QByteArray> bytes = PosixFileSystem::readAll(path);
    if (bytes && m_afterRead)
        m_afterRead(path, *bytes);
    return bytes;
}

bool FakeFileSystem::writeAtomically(const QString &path, const QByteArray &bytes)
{
    if (m_writesFail)
        return false;
    return PosixFileSystem::writeAtomically(path, bytes);
}

bool FakeFileSystem::syncToDisk(const QString &path)
{
    // Counts attempts, so a sync that is made to fail is included.
    ++m_syncCount;
    if (m_syncsFail)
        return false;
    return PosixFileSystem::syncToDisk(path);
}

} // namespace talmora
