/*
 * Maps reply intents to and from their raw strings through one table indexed by the intent's
 * value, so the table must hold one entry per case, in case order.
 */
#include "Writing/ReplyIntent.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kRawValues[] = {
    u"reply", u"flirt", u"opener", u"negotiate", u"decline", u"agree", u"apologize", u"ask",
};

} // namespace

QString ReplyIntent::toRaw() const
{
    return kRawValues[m_value].toString();
}

std::optional<ReplyIntent> ReplyIntent::fromRaw(QStringView text)
{
    for (const ReplyIntent intent : allCases()) {
        // Matching is exact: "reply" is found, "Reply" and an empty text are not.
        if (kRawValues[intent] == text)
            return intent;
    }
    return std::nullopt;
}

QList<ReplyIntent> ReplyIntent::allCases()
{
    QList<ReplyIntent> cases;
    for (qsizetype index = 0; index < qsizetype(std::size(kRawValues)); ++index)
        cases.append(Value(index));
    return cases;
}

} // namespace talmora
