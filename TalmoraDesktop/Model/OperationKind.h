#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// What an operation does. The raw values are stored and compared as exact text.
class OperationKind
{
public:
    enum Value
    {
        dictation,
        transform,
        command,
        screenshotReply
    };

    OperationKind() = default;
    constexpr OperationKind(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    // Case-sensitive: any other text is no kind.
    static std::optional<OperationKind> fromRaw(QStringView text);

private:
    Value m_value = dictation;
};

inline size_t qHash(OperationKind kind, size_t seed = 0)
{
    return qHash(kind.toRaw(), seed);
}

} // namespace talmora
