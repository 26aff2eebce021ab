#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace talmora {

// One prepared statement; finalized when it goes out of scope.
class SqliteStatement
{
public:
    enum class Step
    {
        row,
        done,
        error
    };

    Step step();
    // The column's text; absent when the column is NULL.
    std::optional<QString> columnText(int column) const;
    qint64 columnInteger(int column) const;
    // Binds UTF-8 text, copied by SQLite, to the 1-based parameter index.
    void bindText(int index, const QString &text);

private:
    friend class SqliteConnection;
    struct Finalize
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    explicit SqliteStatement(sqlite3_stmt *statement);

    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

// One open database connection; closed when it goes out of scope.
class SqliteConnection
{
public:
    // Opens with the given flags; absent when the call fails or returns no handle.
    static std::optional<SqliteConnection> open(const QString &path, int flags);

    void setBusyTimeout(int milliseconds);
    // Runs one or more statements; false on any error.
    bool execute(const char *sql);
    // Absent when preparing fails or yields no statement (empty SQL).
    std::optional<SqliteStatement> prepare(QByteArrayView sql);

private:
    struct Close
    {
        void operator()(sqlite3 *connection) const;
    };
    explicit SqliteConnection(sqlite3 *connection);

    std::unique_ptr<sqlite3, Close> m_connection;
};

} // namespace talmora
