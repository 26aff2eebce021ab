#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <concepts>
#include <optional>

namespace talmora::json {

// Compact JSON text of any value, including a bare string or number, that decode reads back
// as the same value. Object keys come out sorted, which is the order the synced payloads need.
QByteArray encode(const QJsonValue &value);
QByteArray encode(const QJsonObject &object);

// Parses any JSON text, including a bare string or number; absent when it is not JSON.
std::optional<QJsonValue> decode(QByteArrayView text);
std::optional<QJsonObject> decodeObject(QByteArrayView text);

// ISO-8601 internet date-time in UTC, whole seconds, suffix Z.
QString dateText(const QDateTime &date);
std::optional<QDateTime> dateFromText(QStringView text);

// Bytes written as standard Base64 text; absent for anything else.
std::optional<QByteArray> bytesFromValue(const QJsonValue &value);

// The canonical upper-case 36-character text of a UUID.
QString uuidText(const QUuid &uuid);

// Strict reads of one JSON object's fields. A required key that is missing, a value of the
// wrong type, or an unknown raw value marks the reader failed; optional reads accept a
// missing key or null. Read every field, then check ok() once.
class ObjectReader
{
public:
    explicit ObjectReader(const QJsonObject &object);

    QString string(QLatin1StringView key);
    std::optional<QString> optionalString(QLatin1StringView key);
    qint64 integer(QLatin1StringView key);
    std::optional<qint64> optionalInteger(QLatin1StringView key);
    double number(QLatin1StringView key);
    std::optional<double> optionalNumber(QLatin1StringView key);
    bool boolean(QLatin1StringView key);
    std::optional<bool> optionalBoolean(QLatin1StringView key);
    QUuid uuid(QLatin1StringView key);
    QDateTime date(QLatin1StringView key);
    std::optional<QDateTime> optionalDate(QLatin1StringView key);
    QByteArray bytes(QLatin1StringView key);
    QJsonArray array(QLatin1StringView key);
    std::optional<QJsonArray> optionalArray(QLatin1StringView key);
    QJsonObject object(QLatin1StringView key);
    std::optional<QJsonObject> optionalObject(QLatin1StringView key);

    // A raw-value enumeration read through its fromRaw; an unknown value fails the read.
    template <typename Enum, typename FromRaw>
    requires std::invocable<FromRaw, QStringView> Enum raw(QLatin1StringView key, FromRaw fromRaw)
    {
        const std::optional<Enum> value = fromRaw(string(key));
        if (!value) {
            fail();
            return Enum{};
        }
        return *value;
    }

    template <typename Enum, typename FromRaw>
    requires std::invocable<FromRaw, QStringView> std::optional<Enum>
    optionalRaw(QLatin1StringView key, FromRaw fromRaw)
    {
        const std::optional<QString> text = optionalString(key);
        if (!text)
            return std::nullopt;
        const std::optional<Enum> value = fromRaw(*text);
        if (!value)
            fail();
        return value;
    }

    // A nested record read through its fromJson(QJsonObject) -> std::optional<Record>.
    template <typename Record> Record record(QLatin1StringView key)
    {
        std::optional<Record> value = Record::fromJson(object(key));
        if (!value) {
            fail();
            return Record{};
        }
        return std::move(*value);
    }

    // An optional nested record: a missing key or null is absent; an undecodable record fails.
    template <typename Record> std::optional<Record> optionalRecord(QLatin1StringView key)
    {
        const std::optional<QJsonObject> object = optionalObject(key);
        if (!object)
            return std::nullopt;
        std::optional<Record> value = Record::fromJson(*object);
        if (!value)
            fail();
        return value;
    }

    bool contains(QLatin1StringView key) const;
    bool ok() const { return !m_failed; }
    void fail() { m_failed = true; }

private:
    // The value of a present, non-null key; absent (and no failure) otherwise.
    std::optional<QJsonValue> present(QLatin1StringView key) const;
    QJsonValue required(QLatin1StringView key);

    QJsonObject m_object;
    bool m_failed = false;
};

// Writes an optional field only when it holds a value.
template <typename T>
void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

} // namespace talmora::json
