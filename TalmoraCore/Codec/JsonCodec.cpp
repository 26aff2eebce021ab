#include "Codec/JsonCodec.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace talmora::json {

QByteArray encode(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only objects and arrays: wrap the scalar and cut the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonValue> decode(QByteArrayView text)
{
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() != 1)
        return std::nullopt;
    return array.first();
}

std::optional<QJsonObject> decodeObject(QByteArrayView text)
{
    const std::optional<QJsonValue> value = decode(text);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> dateFromText(QStringView text)
{
    // Internet date-time with whole seconds only, as the payload encoder writes it.
    if (text.size() < 20 || text[10] != u'T')
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text.toString(), Qt::ISODate);
    if (!date.isValid() || text.contains(u'.'))
        return std::nullopt;
    return date.toUTC();
}

std::optional<QByteArray> bytesFromValue(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

ObjectReader::ObjectReader(const QJsonObject &object) : m_object(object) {}

bool ObjectReader::contains(QLatin1StringView key) const
{
    return m_object.contains(key);
}

std::optional<QJsonValue> ObjectReader::present(QLatin1StringView key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

QJsonValue ObjectReader::required(QLatin1StringView key)
{
    std::optional<QJsonValue> value = present(key);
    if (!value) {
        fail();
        return {};
    }
    return *value;
}

QString ObjectReader::string(QLatin1StringView key)
{
    const QJsonValue value = required(key);
    if (!value.isString()) {
        fail();
        return {};
    }
    return value.toString();
}

std::optional<QString> ObjectReader::optionalString(QLatin1StringView key)
{
    if (!present(key))
        return std::nullopt;
    const QString value = string(key);
    return ok() ? std::optional(value) : std::nullopt;
}

qint64 ObjectReader::integer(QLatin1StringView key)
{
    const QJsonValue value = required(key);
    if (!value.isDouble()) {
        fail();
        return 0;
    }
    // A fraction or a number beyond 64 bits is not an integer, as a strict decoder sees it.
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 9.3e18) {
        fail();
        return 0;
    }
    return value.toInteger();
}

std::optional<qint64> ObjectReader::optionalInteger(QLatin1StringView key)
{
    if (!present(key))
        return std::nullopt;
    const qint64 value = integer(key);
    return ok() ? std::optional(value) : std::nullopt;
}

double ObjectReader::number(QLatin1StringView key)
{
    const QJsonValue value = required(key);
    if (!value.isDouble()) {
        fail();
        return 0;
    }
    return value.toDouble();
}

std::optional<double> ObjectReader::optionalNumber(QLatin1StringView key)
{
    if (!present(key))
        return std::nullopt;
    const double value = number(key);
    return ok() ? std::optional(value) : std::nullopt;
}

bool ObjectReader::boolean(QLatin1StringView key)
{
    const QJsonValue value = required(key);
    if (!value.isBool()) {
        fail();
        return false;
    }
    return value.toBool();
}

std::optional<bool> ObjectReader::optionalBoolean(QLatin1StringView key)
{
    if (!present(key))
        return std::nullopt;
    const bool value = boolean(key);
    return ok() ? std::optional(value) : std::nullopt;
}

QUuid ObjectReader::uuid(QLatin1StringView key)
{
    const QString text = string(key);
    const QUuid value = QUuid::fromString(text);
    // Only the bare 36-character form is a UUID here; braces are not accepted.
    if (text.size() != 36 || value.isNull()) {
        fail();
        return {};
    }
    return value;
}

std::optional<QUuid> ObjectReader::optionalUuid(QLatin1StringView key)
{
    if (!present(key))
        return std::nullopt;
    const QUuid value = uuid(key);
    return ok() ? std::optional(value) : std::nullopt;
}

QDateTime ObjectReader::date(QLatin1StringView key)
{
    const std::optional<QDateTime> value = dateFromText(string(key));
    if (!value) {
        fail();
        return {};
    }
    return *value;
}

std::optional<QDateTime> ObjectReader::optionalDate(QLatin1StringView key)
{
    if (!present(key))
        return std::nullopt;
    const QDateTime value = date(key);
    return ok() ? std::optional(value) : std::nullopt;
}

QByteArray ObjectReader::bytes(QLatin1StringView key)
{
    std::optional<QByteArray> value = bytesFromValue(required(key));
    if (!value) {
        fail();
        return {};
    }
    return std::move(*value);
}

QJsonArray ObjectReader::array(QLatin1StringView key)
{
    const QJsonValue value = required(key);
    if (!value.isArray()) {
        fail();
        return {};
    }
    return value.toArray();
}

std::optional<QJsonArray> ObjectReader::optionalArray(QLatin1StringView key)
{
    if (!present(key))
        return std::nullopt;
    const QJsonArray value = array(key);
    return ok() ? std::optional(value) : std::nullopt;
}

QJsonObject ObjectReader::object(QLatin1StringView key)
{
    const QJsonValue value = required(key);
    if (!value.isObject()) {
        fail();
        return {};
    }
    return value.toObject();
}

std::optional<QJsonObject> ObjectReader::optionalObject(QLatin1StringView key)
{
    if (!present(key))
        return std::nullopt;
    const QJsonObject value = object(key);
    return ok() ? std::optional(value) : std::nullopt;
}

} // namespace talmora::json
