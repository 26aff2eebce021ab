#include "Codec/JsonCodec.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace talmora::json {

namespace {

// Where a literal starts and ends in a text.
struct Span
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// Qt's parser reads a negative integer literal below the smallest qint64 as that smallest
// value instead of refusing or keeping it as a fraction, so the value read would not be the
// value sent. Such literals, outside strings, in order.
QList<Span> clampedIntegers(QByteArrayView text)
{
    constexpr QByteArrayView smallestMagnitude{"9223372036854775808"};
    QList<Span> found;
    bool inString = false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (inString) {
            if (c == '\\')
                ++index;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-')
            continue;
        qsizetype end = index + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        const bool fractionOrExponent =
            end < text.size() && (text[end] == '.' || text[end] == 'e' || text[end] == 'E');
        const QByteArrayView digits = text.sliced(index + 1, end - index - 1);
        const bool beyond =
            digits.size() > smallestMagnitude.size() ||
            (digits.size() == smallestMagnitude.size() && digits.compare(smallestMagnitude) > 0);
        if (!fractionOrExponent && beyond)
            found.append({index, end});
        index = end - 1;
    }
    return found;
}

// The same number with an exponent, which the parser keeps as the double it is:
// "-9223372036854776000" becomes "-9.223372036854776e18".
QByteArray withExponent(QByteArrayView negativeInteger)
{
    const QByteArrayView digits = negativeInteger.sliced(1);
    QByteArrayView significant = digits;
    while (significant.size() > 1 && significant.endsWith('0'))
        significant.chop(1);
    QByteArray written = "-" + significant.first(1).toByteArray();
    if (significant.size() > 1)
        written += '.' + significant.sliced(1).toByteArray();
    return written + 'e' + QByteArray::number(digits.size() - 1);
}

// Qt's writer puts some numbers beyond the smallest qint64 as plain digits, which the reader
// refuses, and U+FEFF as it is, which Qt's parser drops at the start of a string: both are
// written in a form that reads back as the value written.
QByteArray readable(QByteArray text)
{
    const QList<Span> clamped = clampedIntegers(text);
    for (auto span = clamped.crbegin(); span != clamped.crend(); ++span) {
        const qsizetype length = span->end - span->start;
        text.replace(span->start, length,
                     withExponent(QByteArrayView(text).sliced(span->start, length)));
    }
    return text.replace("\xEF\xBB\xBF", "\\ufeff");
}

} // namespace

QByteArray encode(const QJsonValue &value)
{
    if (value.isObject())
        return encode(value.toObject());
    if (value.isArray())
        return readable(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // QJsonDocument holds only objects and arrays: wrap the scalar and cut the brackets.
    const QByteArray wrapped =
        readable(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray encode(const QJsonObject &object)
{
    return readable(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

namespace {

// Two digits at the position, or -1.
int twoDigits(QStringView text, qsizetype at)
{
    const QChar high = text[at];
    const QChar low = text[at + 1];
    if (high < u'0' || high > u'9' || low < u'0' || low > u'9')
        return -1;
    return (high.unicode() - u'0') * 10 + (low.unicode() - u'0');
}

} // namespace

std::optional<QJsonValue> decode(QByteArrayView text)
{
    if (!clampedIntegers(text).isEmpty())
        return std::nullopt;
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
    // Exactly "YYYY-MM-DDTHH:MM:SS" followed by "Z" or by an offset "+HH:MM" or "-HH:MM":
    // one text, one instant.
    const bool utc = text.size() == 20 && text[19] == u'Z';
    const bool offset =
        text.size() == 25 && (text[19] == u'+' || text[19] == u'-') && text[22] == u':';
    if ((!utc && !offset) || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
        text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int century = twoDigits(text, 0);
    const int year = twoDigits(text, 2);
    const int month = twoDigits(text, 5);
    const int day = twoDigits(text, 8);
    const int hour = twoDigits(text, 11);
    const int minute = twoDigits(text, 14);
    const int second = twoDigits(text, 17);
    const int offsetHours = offset ? twoDigits(text, 20) : 0;
    const int offsetMinutes = offset ? twoDigits(text, 23) : 0;
    if (std::min({century, year, month, day, hour, minute, second, offsetHours, offsetMinutes}) <
            0 ||
        offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const QDate date(century * 100 + year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const int offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (text[19] == u'-' ? -1 : 1);
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds).toUTC();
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
    // Qt's parser keeps every literal that is an exact integer within 64 bits as an integer;
    // a fraction, or a number beyond 64 bits, arrives as a double and is no integer. A double
    // made in memory counts while it is an integer that a double holds exactly.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    constexpr double exactLimit = 9007199254740992.0;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > exactLimit) {
        fail();
        return 0;
    }
    return qint64(number);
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
