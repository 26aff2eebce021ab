/*
 * Wraps the SQLite C API in two move-only owners that release their handles in their destructors
 * and report failures as values. A connection is opened first and prepares statements; each
 * statement is bound, then stepped, then read column by column while its last step gave a row.
 * Statements must go before their connection: sqlite3_close refuses to close while one is still
 * unfinalized.
 */
#include "Store/SqliteConnection.h"

#include <sqlite3.h>

namespace talmora {

void SqliteStatement::Finalize::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(sqlite3_stmt *statement) : m_statement(statement) {}

SqliteStatement::Step SqliteStatement::step()
{
    switch (sqlite3_step(m_statement.get())) {
    case SQLITE_ROW:
        return Step::row;
    case SQLITE_DONE:
        return Step::done;
    default:
        return Step::error;
    }
}

std::optional<QString> SqliteStatement::columnText(int column) const
{
    // The text is fetched before its length: the first call may convert the value to UTF-8, and
    // the byte count must be that of the converted form.
    const auto *text =
        reinterpret_cast<const char *>(sqlite3_column_text(m_statement.get(), column));
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement.get(), column));
}

qint64 SqliteStatement::columnInteger(int column) const
{
    return sqlite3_column_int64(m_statement.get(), column);
}

void SqliteStatement::bindText(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(m_statement.get(), index, utf8.constData(), -1, SQLITE_TRANSIENT);
}

void SqliteConnection::Close::operator()(sqlite3 *connection) const
{
    sqlite3_close(connection);
}

SqliteConnection::SqliteConnection(sqlite3 *connection) : m_connection(connection) {}

std::optional<SqliteConnection> SqliteConnection::open(const QString &path, int flags)
{
    sqlite3 *handle = nullptr;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    // SQLite can hand back a handle even when opening fails, so it is owned before the result is
    // tested.
    SqliteConnection connection(handle);
    if (result != SQLITE_OK || !handle)
        return std::nullopt;
    return connection;
}

void SqliteConnection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_connection.get(), milliseconds);
}

bool SqliteConnection::execute(const char *sql)
{
    return sqlite3_exec(m_connection.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<SqliteStatement> SqliteConnection::prepare(QByteArrayView sql)
{
    sqlite3_stmt *statement = nullptr;
    const int result =
        sqlite3_prepare_v2(m_connection.get(), sql.data(), int(sql.size()), &statement, nullptr);
    SqliteStatement owned(statement);
    if (result != SQLITE_OK || !statement)
        return std::nullopt;
    return owned;
}

} // namespace talmora
