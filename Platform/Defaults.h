#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace talmora {

// One user-defaults suite: named values shared by every process of the user that opens the
// same suite. Every read sees the latest completed write, from this process or another; a
// single write (or removal) is atomic, and the last writer wins. Keys are kept exactly as
// given, whatever characters they hold.
class Defaults
{
public:
    using Value = std::variant<QString, qint64, bool, QDateTime, QByteArray>;

    virtual ~Defaults() = default;

    virtual std::optional<Value> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const Value &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;
    // Empties the suite (the persistent domain of the suite's name).
    virtual void removeAll() = 0;

    // Typed reads: absent when the key is missing or holds a value of another kind.
    std::optional<QString> text(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;

    // Opens the suite of that name in the user's preferences folder (Paths::preferences());
    // absent when the name cannot name a suite.
    static std::shared_ptr<Defaults> open(const QString &suiteName);

private:
    template <typename T> std::optional<T> typed(const QString &key) const
    {
        const std::optional<Value> stored = value(key);
        if (!stored || !std::holds_alternative<T>(*stored))
            return std::nullopt;
        return std::get<T>(*stored);
    }
};

} // namespace talmora
