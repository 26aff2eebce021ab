/*
 * Turns an operation error into text for the user: a message error gives its own text, an
 * uncertain one a fixed warning.
 */
#include "Desktop/OperationError.h"

namespace talmora {

QString message(const OperationError &error)
{
    switch (error.kind) {
    case OperationError::Kind::message:
        return error.text;
    case OperationError::Kind::uncertain:
        break;
    }
    return QStringLiteral("talmora can't tell whether that went in. check before trying again; "
                          "your words are saved here.");
}

} // namespace talmora
