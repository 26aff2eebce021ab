#pragma once

#include "Screenshot/ChatTranscript.h"
#include "TextRecognizer.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/ReplyIntent.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <expected>
#include <optional>

namespace talmora {

// Reads a chat screenshot on the device and says whether to send it as a transcript or as the
// image. Stateless; the recognition runs on a worker thread.
namespace ScreenshotReader {

enum class Layout
{
    phoneChat,
    desktop
};

// Recognition reads in this language first.
inline constexpr QStringView firstLanguage = u"en";
// Lines below this confidence are doubtful.
constexpr float lowConfidence = 0.5F;
// A text region counts as read when a line covers more than this share of it.
constexpr double regionReadShare = 0.3;
// A second-pass line replaces a doubtful one that it overlaps by more than this share.
constexpr double replacementShare = 0.5;
// The line that stands for a region no line covers.
inline constexpr QStringView placeholderText = u"?";

// The transcript, or the image with its reason. Never fails: an unreadable image or a failed
// recognition is the reason unreadable. With skipReading nothing is recognised.
QCoro::Task<ScreenshotReadout> read(QByteArray bytes, ReplyIntent intent, SpokenLanguage language,
                                    bool skipReading);

// The steps, exposed for their own tests.

// The displayed height divided by the displayed width, from the image's header; none when it
// cannot be read.
std::optional<double> imageAspect(const QByteArray &bytes);
std::expected<QList<OCRLine>, TextRecognizerError> recognizeText(const QImage &image,
                                                                 const QString &language);
std::expected<QList<QRectF>, TextRecognizerError> detectTextRegions(const QImage &image);
bool supportsLanguage(const QString &language);
// The first pass in English, placeholders for unread regions, and a second pass in the spoken
// language for the doubtful lines when that language is not English and can be read.
std::expected<QList<OCRLine>, TextRecognizerError> recognizeLines(const QImage &image,
                                                                  const SpokenLanguage &language);
// The shared area of a and b divided by the smaller of their areas; 0 when they do not meet.
double overlapRatio(const QRectF &a, const QRectF &b);

} // namespace ScreenshotReader

} // namespace talmora
