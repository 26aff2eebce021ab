#pragma once

#include "Desktop/OperationError.h"

#include <QString>

#include <variant>

namespace talmora {

// Why text could not go into another application; each case carries the sentence the user
// sees.
struct InsertionFailure
{
    enum class Kind
    {
        permission,
        noField,
        secure,
        unsupported,
        stale,
        clipboard,            // the clipboard holds more than a lease sets aside
        clipboardUnavailable, // the clipboard could not be read, or could not take our text
    };

    Kind kind = Kind::noField;

    friend bool operator==(const InsertionFailure &, const InsertionFailure &) = default;
};

QString message(const InsertionFailure &failure);

// The caller cancelled the insertion before anything was typed.
struct InsertionCancelled
{
    friend bool operator==(const InsertionCancelled &, const InsertionCancelled &) = default;
};

// What an insertion can end with instead of its result.
using InsertError = std::variant<InsertionFailure, OperationError, InsertionCancelled>;

QString message(const InsertError &error);

} // namespace talmora
