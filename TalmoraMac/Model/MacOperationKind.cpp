/*
 * Converts operation kinds to and from their text through one table indexed by the enum value, so
 * a new case needs its entry at the same position. Matching is exact and case-sensitive; unknown
 * text gives nullopt.
 */
#include "Model/MacOperationKind.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kOperationKindRawValues[] = {u"dictation", u"transform", u"command",
                                                   u"screenshotReply"};

} // namespace

QString MacOperationKind::toRaw() const
{
    return kOperationKindRawValues[m_value].toString();
}

std::optional<MacOperationKind> MacOperationKind::fromRaw(QStringView text)
{
    for (const Value value : {dictation, transform, command, screenshotReply}) {
        if (kOperationKindRawValues[value] == text)
            return MacOperationKind(value);
    }
    return std::nullopt;
}

} // namespace talmora
