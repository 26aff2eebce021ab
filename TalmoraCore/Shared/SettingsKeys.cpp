/*
 * Reads a key's fallback as one type: each accessor asserts that the variant holds that
 * alternative and, where asserts are compiled out, gives an empty text, 0 or false instead.
 */
#include "Shared/SettingsKeys.h"

namespace talmora {

QString SettingsKey::fallbackText() const
{
    const auto *text = std::get_if<QLatin1StringView>(&fallback);
    Q_ASSERT_X(text, "SettingsKey::fallbackText", "the key's fallback is no text");
    return text ? QString(*text) : QString();
}

qint64 SettingsKey::fallbackInteger() const
{
    const auto *integer = std::get_if<qint64>(&fallback);
    Q_ASSERT_X(integer, "SettingsKey::fallbackInteger", "the key's fallback is no integer");
    return integer ? *integer : 0;
}

bool SettingsKey::fallbackBoolean() const
{
    const auto *boolean = std::get_if<bool>(&fallback);
    Q_ASSERT_X(boolean, "SettingsKey::fallbackBoolean", "the key's fallback is no Boolean");
    return boolean && *boolean;
}

QDateTime SettingsKey::distantPast()
{
    // Year 1 in UTC lies before any present-day date it is compared with.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace talmora
