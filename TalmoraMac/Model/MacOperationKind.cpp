#include "Model/MacOperationKind.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kRawValues[] = {u"dictation", u"transform", u"command", u"screenshotReply"};

} // namespace

QString MacOperationKind::toRaw() const
{
    return kRawValues[m_value].toString();
}

std::optional<MacOperationKind> MacOperationKind::fromRaw(QStringView text)
{
    for (const Value value : {dictation, transform, command, screenshotReply}) {
        if (kRawValues[value] == text)
            return MacOperationKind(value);
    }
    return std::nullopt;
}

} // namespace talmora
