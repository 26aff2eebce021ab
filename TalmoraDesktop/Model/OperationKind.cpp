/*
 * Converts kinds to and from their raw texts through one table indexed by the enum value.
 */
#include "Model/OperationKind.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kOperationKindRawValues[] = {u"dictation", u"transform", u"command",
                                                   u"screenshotReply"};

} // namespace

QString OperationKind::toRaw() const
{
    return kOperationKindRawValues[m_value].toString();
}

std::optional<OperationKind> OperationKind::fromRaw(QStringView text)
{
    // A new kind has to be added here as well as to the table, or its text reads back as no kind.
    for (const Value value : {dictation, transform, command, screenshotReply}) {
        if (kOperationKindRawValues[value] == text)
            return OperationKind(value);
    }
    return std::nullopt;
}

} // namespace talmora
