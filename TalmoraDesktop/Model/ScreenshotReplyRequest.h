#pragma once

#include "Vocabulary/SpokenLanguage.h"
#include "Writing/TransformClient.h"
#include "WritingChoices/ReplyIntent.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talmora {

// What the screenshot reply asks of the core's reply request builder: the screenshot and the
// user's choices in, the one rewrite request out (the conversation as text, or the image).
struct ScreenshotReplyRequest
{
    struct Input
    {
        // The screenshot as JPEG bytes.
        QByteArray image;
        ReplyIntent intent;
        std::optional<QString> gist;
        SpokenLanguage language;
        // Set: the image travels without being read on this device.
        bool skipReading = true;
        QString instructions;
        std::optional<QString> context;
    };

    using Builder = std::function<QCoro::Task<TransformRequest>(Input input)>;
};

} // namespace talmora
