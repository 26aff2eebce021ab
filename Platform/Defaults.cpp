/*
 * Builds the typed reads on the virtual `value` and opens suites as files. Nothing is converted
 * between kinds: a stored qint64 1 read through `boolean` is absent, not true.
 */
#include "Defaults.h"

#include "Paths.h"
#include "linux/FileDefaults.h"

namespace talmora {

std::optional<QString> Defaults::text(const QString &key) const
{
    return typed<QString>(key);
}

std::optional<qint64> Defaults::integer(const QString &key) const
{
    return typed<qint64>(key);
}

std::optional<bool> Defaults::boolean(const QString &key) const
{
    return typed<bool>(key);
}

std::optional<QDateTime> Defaults::date(const QString &key) const
{
    return typed<QDateTime>(key);
}

std::optional<QByteArray> Defaults::data(const QString &key) const
{
    return typed<QByteArray>(key);
}

std::shared_ptr<Defaults> Defaults::open(const QString &suiteName)
{
    // The folder is looked up afresh at each open.
    return FileDefaults::open(suiteName, Paths::shared().preferences());
}

} // namespace talmora
