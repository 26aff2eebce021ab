#include "Writing/VoiceRecovery.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString message(const EmptyDraftError &)
{
    return u"nothing came back. try again."_s;
}

QString message(const TranscriptionTimeoutError &)
{
    return u"speech recognition timed out. try again."_s;
}

namespace VoiceRecovery {

std::expected<QString, EmptyDraftError> nonEmpty(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(EmptyDraftError{});
    return trimmed;
}

} // namespace VoiceRecovery

} // namespace talmora
