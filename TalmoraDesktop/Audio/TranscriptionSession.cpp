/*
 * Reduces a recognition error to its text and holds the session's destructor.
 */
#include "Audio/TranscriptionSession.h"

namespace talmora {

QString message(const TranscriptionError &error)
{
    return error.description;
}

TranscriptionSession::~TranscriptionSession() = default;

} // namespace talmora
