#pragma once

#include "linux/PosixFileSystem.h"

#include <atomic>
#include <functional>

namespace talmora {

// Works on the real files, so that a database and the files beside it agree, and makes chosen
// calls fail on demand.
class FakeFileSystem : public PosixFileSystem
{
public:
    using ReadObserver = std::function<void(const QString &path, const QByteArray &bytes)>;

    std::optional<QByteArray> readAll(const QString &path) override;
    bool writeAtomically(const QString &path, const QByteArray &bytes) override;
    bool syncToDisk(const QString &path) override;

    void setWritesFail(bool fail) { m_writesFail = fail; }
    void setSyncsFail(bool fail) { m_syncsFail = fail; }
    int syncCount() const { return m_syncCount; }
    // Runs after every successful whole-file read, on the reading thread; set it before use.
    void setAfterRead(ReadObserver observer) { m_afterRead = std::move(observer); }

private:
    std::atomic<bool> m_writesFail = false;
    std::atomic<bool> m_syncsFail = false;
    std::atomic<int> m_syncCount = 0;
    ReadObserver m_afterRead;
};

} // namespace talmora
