// The owner context and the owner fence of AccountDataStore: which account owns the local data,
// and the fence file that keeps processes from mixing two accounts' data across a switch.
#include "Store/AccountDataStore.h"

#include "Codec/JsonCodec.h"

#include <QFileInfo>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The SQLite header's file change counter: 4 bytes, big-endian, at byte 24.
constexpr qint64 changeCounterOffset = 24;
constexpr qint64 changeCounterLength = 4;

std::optional<AccountContext> decodeContext(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = json::decodeObject(bytes);
    return object ? AccountContext::fromJson(*object) : std::nullopt;
}

} // namespace

std::optional<FileStamp> AccountDataStore::fileStamp(const QString &path)
{
    const std::optional<FileSystem::Excerpt> excerpt =
        m_fileSystem.readExcerpt(path, changeCounterOffset, changeCounterLength);
    if (!excerpt || excerpt->bytes.size() < changeCounterLength)
        return std::nullopt;
    return FileStamp{excerpt->inode, excerpt->size,
                     qFromBigEndian<quint32>(excerpt->bytes.constData())};
}

bool AccountDataStore::fenceMatches(const AccountContext &context)
{
    const std::optional<QByteArray> bytes = m_fileSystem.readAll(fencePath());
    if (!bytes) {
        if (context.requiresActivationFence == true)
            return false;
        // A fence file that exists but cannot be read rejects every context.
        return !m_fileSystem.exists(fencePath());
    }
    return decodeContext(*bytes) == context;
}

std::optional<AccountContext> AccountDataStore::readOwner()
{
    return withDatabase(false, std::optional<AccountContext>(),
                        [](SqliteConnection &connection)
                            -> std::expected<std::optional<AccountContext>, StoreError> {
                            std::expected<std::optional<AccountContext>, StoreError> stored =
                                readStoredContext(contextKey, connection);
                            if (!stored)
                                return std::unexpected(stored.error());
                            return stored->value_or(AccountContext());
                        });
}

AccountContext AccountDataStore::currentContext()
{
    const std::scoped_lock operation(m_operationLock);
    if (m_activationBlocked)
        return m_lockedContext;

    const std::optional<FileStamp> stamp = fileStamp(m_path);
    if (stamp) {
        std::optional<CachedContext> cached;
        {
            const std::scoped_lock lock(m_cacheLock);
            cached = m_cachedContext;
        }
        if (cached && cached->stamp == *stamp)
            return fenceMatches(cached->context) ? cached->context : m_lockedContext;
    }

    const std::optional<AccountContext> context = readOwner();
    {
        const std::scoped_lock lock(m_cacheLock);
        if (stamp && context)
            m_cachedContext = CachedContext{*stamp, *context};
        else
            m_cachedContext.reset();
    }
    if (context && fenceMatches(*context))
        return *context;
    return m_lockedContext;
}

bool AccountDataStore::writeFence(const AccountContext &context)
{
    const QString folder = QFileInfo(fencePath()).absolutePath();
    const QByteArray bytes = json::encode(context.toJson());
    return m_fileSystem.createFolder(folder) && m_fileSystem.writeAtomically(fencePath(), bytes) &&
           m_fileSystem.syncToDisk(fencePath()) && m_fileSystem.syncToDisk(folder) &&
           m_fileSystem.readAll(fencePath()) == bytes;
}

std::optional<AccountContext> AccountDataStore::activate(const std::optional<QString> &account)
{
    const std::scoped_lock operation(m_operationLock);

    const AccountContext current = currentContext();
    const bool keepsGeneration =
        !m_activationBlocked && current != m_lockedContext && current.account == account;
    AccountContext next =
        keepsGeneration ? current : AccountContext(account, QUuid::createUuid(), {});
    next.requiresActivationFence = true;

    m_activationBlocked = true;
    clearCaches();

    // The fence reaches the disk before the database changes: a process that reads the new
    // context row always finds a fence that names it.
    if (!writeFence(next)) {
        setErrorText(QString(activationFailedText));
        return std::nullopt;
    }

    const auto storeContext = [&](SqliteConnection &connection)
        -> std::expected<std::optional<AccountContext>, StoreError> {
        // Checked under the database's write lock: when a concurrent activation has replaced
        // the fence since, this one fails instead of writing a row that the fence rejects.
        if (!fenceMatches(next))
            return std::unexpected(StoreError::failed);
        const std::expected<void, StoreError> stored =
            writeStoredContext(next, contextKey, connection);
        if (!stored)
            return std::unexpected(stored.error());
        return next;
    };
    const std::optional<AccountContext> written =
        withDatabase(true, std::optional<AccountContext>(), storeContext);
    if (!written || !fenceMatches(*written))
        return std::nullopt;

    m_activationBlocked = false;
    setErrorText(std::nullopt);
    return written;
}

} // namespace talmora
