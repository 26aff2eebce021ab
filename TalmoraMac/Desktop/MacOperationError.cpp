/*
 * Gives the words shown for a failed operation: the error's own text, or a fixed sentence when the
 * outcome is unknown.
 */
#include "Desktop/MacOperationError.h"

namespace talmora {

QString message(const MacOperationError &error)
{
    switch (error.kind) {
    case MacOperationError::Kind::message:
        return error.text;
    case MacOperationError::Kind::uncertain:
        break;
    }
    return QStringLiteral("talmora can't tell whether that went in. check before trying again; "
                          "your words are saved here.");
}

} // namespace talmora
