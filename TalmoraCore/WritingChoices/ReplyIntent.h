#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// What a reply drafted from a chat screenshot should do; written in JSON as its raw value.
class ReplyIntent
{
public:
    enum Value
    {
        reply,
        flirt,
        opener,
        negotiate,
        decline,
        agree,
        apologize,
        ask
    };

    ReplyIntent() = default;
    constexpr ReplyIntent(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static constexpr Value defaultIntent = reply;

    QString toRaw() const;
    static std::optional<ReplyIntent> fromRaw(QStringView text);
    static QList<ReplyIntent> allCases();

private:
    Value m_value = reply;
};

} // namespace talmora
