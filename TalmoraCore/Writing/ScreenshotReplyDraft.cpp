/*
 * Reads the screenshot first, then fills one request from the outcome: a transcript goes into the
 * message text, while without one the message is built from gist and intent alone and the image is
 * attached.
 */
#include "Writing/ScreenshotReplyDraft.h"

#include "Screenshot/ScreenshotReader.h"
#include "WritingChoices/Prompts.h"

namespace talmora::ScreenshotReplyDraft {

QCoro::Task<TransformRequest> request(QByteArray image, ReplyIntent intent,
                                      std::optional<QString> gist, SpokenLanguage language,
                                      bool skipReading, QString instructions,
                                      std::optional<QString> context)
{
    const ScreenshotReadout readout =
        co_await ScreenshotReader::read(image, intent, std::move(language), skipReading);
    TransformRequest request;
    request.instructions = std::move(instructions);
    request.context = std::move(context);
    request.screenshot = true;
    if (const ChatTranscript *transcript = readout.chatTranscript()) {
        request.text = Prompts::replyMessage(gist, intent, transcript->plainText());
    } else {
        request.text = Prompts::replyMessage(gist, intent, std::nullopt);
        // The reader took the image by name and has finished, so its bytes can be moved out here.
        request.jpeg = std::move(image);
    }
    co_return request;
}

} // namespace talmora::ScreenshotReplyDraft
