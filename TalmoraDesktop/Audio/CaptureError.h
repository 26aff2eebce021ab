#pragma once

#include <QString>

namespace talmora {

// A failure of recording or recognising speech, carrying the sentence the user sees.
struct CaptureError
{
    QString message;

    QString description() const { return message; }

    friend bool operator==(const CaptureError &, const CaptureError &) = default;
};

} // namespace talmora
