#pragma once

#include "WritingChoices/ReplyIntent.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace talmora {

// One line that text recognition found in a screenshot. The box is normalised to the image:
// x and width as fractions of its width, y and height of its height, origin at the top-left.
struct OCRLine
{
    QString text;
    QRectF box;
    // 0 to 1; 0 for a placeholder line.
    float confidence = 0;

    friend bool operator==(const OCRLine &, const OCRLine &) = default;
};

// The conversation rebuilt from a chat screenshot's lines.
struct ChatTranscript
{
    class Speaker
    {
    public:
        enum Value
        {
            me,
            them
        };

        Speaker() = default;
        constexpr Speaker(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        QString toRaw() const;
        static std::optional<Speaker> fromRaw(QStringView text);

    private:
        Value m_value = me;
    };

    struct Message
    {
        Speaker speaker;
        QString text;

        friend bool operator==(const Message &, const Message &) = default;
    };

    // Top to bottom.
    QList<Message> messages;
    // The lowest confidence of the lines that were grouped; 0 when there were none.
    float confidence = 0;
    // Bubbles that could be given to neither side.
    int unplacedCount = 0;

    // One line per message, "me: " or "them: " and its text, joined with "\n".
    QString plainText() const;

    friend bool operator==(const ChatTranscript &, const ChatTranscript &) = default;
};

// What to send for a screenshot: the conversation as text, or the image for a reason.
class ScreenshotReadout
{
public:
    class ImageReason
    {
    public:
        enum Value
        {
            unreadable,
            tooLittleText,
            lowConfidence,
            notAChat,
            profile
        };

        ImageReason() = default;
        constexpr ImageReason(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        QString toRaw() const;
        static std::optional<ImageReason> fromRaw(QStringView text);

    private:
        Value m_value = unreadable;
    };

    static ScreenshotReadout transcript(ChatTranscript transcript);
    static ScreenshotReadout image(ImageReason reason);

    // The transcript to send, or null when the image goes instead.
    const ChatTranscript *chatTranscript() const;
    // The reason the image goes, or none for a transcript.
    std::optional<ImageReason> imageReason() const;

    friend bool operator==(const ScreenshotReadout &, const ScreenshotReadout &) = default;

private:
    explicit ScreenshotReadout(std::variant<ChatTranscript, ImageReason> value);

    std::variant<ChatTranscript, ImageReason> m_value;
};

// Rebuilding a chat from recognised lines, by geometry alone. Pure; any thread.
namespace ChatTranscriber {

// lines in any order; aspect is the image's displayed height divided by its width.
ChatTranscript transcribe(const QList<OCRLine> &lines, double aspect);
// Whether the transcript is worth sending as text instead of the image.
ScreenshotReadout readout(const ChatTranscript &transcript, ReplyIntent intent);

// The steps, exposed for their own tests.
QString lettersAndSpaces(QStringView text);
bool looksLikeKeyboardRow(QStringView text);
double composerCutoff(const QList<OCRLine> &lines);
QList<QList<OCRLine>> groupIntoBubbles(const QList<OCRLine> &sortedLines);
// The line is a time, a date, a delivery status or a service label.
bool isChatNoise(QStringView text);

} // namespace ChatTranscriber

} // namespace talmora
