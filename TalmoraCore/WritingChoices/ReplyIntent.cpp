/*
 * Converts reply intents to and from their raw texts through one table whose row positions are the
 * enum values.
 */
#include "WritingChoices/ReplyIntent.h"

#include "Vocabulary/RawValue.h"

namespace talmora {

namespace {

// In case order.
constexpr QStringView kReplyIntentRawValues[] = {
    u"reply", u"flirt", u"opener", u"negotiate", u"decline", u"agree", u"apologize", u"ask",
};

} // namespace

QString ReplyIntent::toRaw() const
{
    return kReplyIntentRawValues[m_value].toString();
}

std::optional<ReplyIntent> ReplyIntent::fromRaw(QStringView text)
{
    // Comparison is exact, so "flirt" gives the case at index 1 while "Flirt" gives nullopt.
    for (const ReplyIntent intent : allCases()) {
        if (kReplyIntentRawValues[intent] == text)
            return intent;
    }
    return std::nullopt;
}

QList<ReplyIntent> ReplyIntent::allCases()
{
    return raw::allCases<ReplyIntent, std::size(kReplyIntentRawValues)>();
}

} // namespace talmora
