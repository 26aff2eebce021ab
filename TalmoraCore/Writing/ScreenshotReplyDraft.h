#pragma once

#include "Vocabulary/SpokenLanguage.h"
#include "Writing/TransformClient.h"
#include "WritingChoices/ReplyIntent.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace talmora {

// The rewrite request of a screenshot reply: the conversation as text when it can be read on
// the device, otherwise the image itself.
namespace ScreenshotReplyDraft {

// image is the screenshot as JPEG; language is the recognition-language preference handed to
// the reader; instructions the reply system prompt. Never fails: a screenshot that cannot be
// read travels as an image. The request's screenshot flag is always set.
QCoro::Task<TransformRequest> request(QByteArray image, ReplyIntent intent,
                                      std::optional<QString> gist, SpokenLanguage language,
                                      bool skipReading, QString instructions,
                                      std::optional<QString> context);

} // namespace ScreenshotReplyDraft

} // namespace talmora
