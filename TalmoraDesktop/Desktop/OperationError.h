#pragma once

#include <QString>

namespace talmora {

// The operation pipeline's own error: a message for the user, or `uncertain` when a paste was
// sent and never showed up, so nobody can tell whether the text went in.
struct OperationError
{
    enum class Kind
    {
        message,
        uncertain
    };

    Kind kind = Kind::uncertain;
    QString text;

    friend bool operator==(const OperationError &, const OperationError &) = default;
};

QString message(const OperationError &error);

} // namespace talmora
