/*
 * Decides how a screenshot is passed on, by running text recognition on a worker thread and
 * handing the lines to ChatTranscriber. The image's header is checked first, so a file without a
 * usable size never reaches recognition. Recognition runs in a first language, marks text regions
 * it could not read with placeholders, and may run again in the user's language to improve
 * doubtful lines. A failure at any of these steps ends as a readout that sends the image as
 * unreadable.
 */
#include "Screenshot/ScreenshotReader.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QImageIOHandler>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace talmora::ScreenshotReader {

namespace {

Q_LOGGING_CATEGORY(lcReader, "com.kelvanor.talmora.ScreenshotReader")

// The bytes as stored, without applying an orientation, as recognition sees them.
std::expected<QImage, TextRecognizerError> decoded(const QByteArray &bytes)
{
    // The data must be set before the buffer is opened, and the buffer must outlive the reader
    // that uses it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        return std::unexpected(TextRecognizerError{u"QImageReader"_s, long(reader.error())});
    return image;
}

// The part of a language identifier before its region or script; empty for none.
QString languageCode(const QString &language)
{
    // Cuts at the first hyphen or underscore: "pt-BR" and "pt_PT" both give "pt".
    return language.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
}

// The share is measured against the smaller box, so a short line lying wholly inside a large
// region already covers it.
bool isCovered(const QRectF &region, const QList<OCRLine> &lines)
{
    return std::any_of(lines.begin(), lines.end(), [&](const OCRLine &line) {
        return overlapRatio(line.box, region) > regionReadShare;
    });
}

// A candidate must be more confident than the doubtful line and overlap it enough; the most
// confident one wins, the earlier on a tie. The whole line is replaced, box included, and a line
// without such a candidate stays as it was.
void replaceDoubtfulLines(QList<OCRLine> &lines, const QList<qsizetype> &doubtful,
                          const QList<OCRLine> &second)
{
    for (const qsizetype position : doubtful) {
        const OCRLine *best = nullptr;
        for (const OCRLine &candidate : second) {
            if (candidate.confidence <= lines[position].confidence ||
                overlapRatio(candidate.box, lines[position].box) <= replacementShare)
                continue;
            if (!best || candidate.confidence > best->confidence)
                best = &candidate;
        }
        if (best)
            lines[position] = *best;
    }
}

ScreenshotReadout readRecognized(const QByteArray &bytes, ReplyIntent intent,
                                 const SpokenLanguage &language, double aspect)
{
    // A decoding error is carried on as if recognition had failed, so both end in the one log
    // message and result below.
    const std::expected<QImage, TextRecognizerError> image = decoded(bytes);
    std::expected<QList<OCRLine>, TextRecognizerError> lines =
        image ? recognizeLines(*image, language)
              : std::expected<QList<OCRLine>, TextRecognizerError>(std::unexpected(image.error()));
    if (!lines) {
        qCCritical(lcReader, "On-device OCR failed: %s (%ld)", qUtf8Printable(lines.error().domain),
                   lines.error().code);
        return ScreenshotReadout::image(ScreenshotReadout::ImageReason::unreadable);
    }
    return ChatTranscriber::readout(ChatTranscriber::transcribe(*lines, aspect), intent);
}

// Recognition takes a fraction of a second per image: it runs on the worker threads, and the
// answer comes back to the caller's thread.
QFuture<ScreenshotReadout> readOnWorker(QByteArray bytes, ReplyIntent intent,
                                        SpokenLanguage language, double aspect)
{
    // A QPromise cannot be copied; sharing it lets the task be copied and keeps the promise alive
    // until the worker has finished with it.
    auto promise = std::make_shared<QPromise<ScreenshotReadout>>();
    QFuture<ScreenshotReadout> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, bytes = std::move(bytes), intent, language = std::move(language), aspect] {
            // The result has to be added before finish, which completes the future the caller is
            // waiting for.
            promise->addResult(readRecognized(bytes, intent, language, aspect));
            promise->finish();
        });
    return future;
}

} // namespace

// The parameters are taken by value because the coroutine may outlive the caller's arguments while
// it is suspended.
QCoro::Task<ScreenshotReadout> read(QByteArray bytes, ReplyIntent intent, SpokenLanguage language,
                                    bool skipReading)
{
    // Comes before the skipReading check, so a broken image is reported as unreadable even when
    // reading is skipped.
    const std::optional<double> aspect = imageAspect(bytes);
    if (!aspect)
        co_return ScreenshotReadout::image(ScreenshotReadout::ImageReason::unreadable);
    if (skipReading)
        co_return ScreenshotReadout::image(ScreenshotReadout::ImageReason::notAChat);
    co_return co_await readOnWorker(std::move(bytes), intent, std::move(language), *aspect);
}

// Takes the size from the reader without decoding the pixels and returns height divided by width
// as displayed. A file stored as 4032 x 3024 with a quarter turn gives 4032 / 3024 = 1.33, not
// 0.75.
std::optional<double> imageAspect(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    // Orientations 5 to 8 turn the picture by a quarter.
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        return double(size.width()) / double(size.height());
    return double(size.height()) / double(size.width());
}

std::expected<QList<OCRLine>, TextRecognizerError> recognizeText(const QImage &image,
                                                                 const QString &language)
{
    const std::expected<QList<RecognizedTextLine>, TextRecognizerError> recognized =
        TextRecognizer::shared().recognizeText(image, language);
    if (!recognized)
        return std::unexpected(recognized.error());
    QList<OCRLine> lines;
    lines.reserve(recognized->size());
    for (const RecognizedTextLine &line : *recognized)
        lines.append({line.text, line.box, line.confidence});
    return lines;
}

std::expected<QList<QRectF>, TextRecognizerError> detectTextRegions(const QImage &image)
{
    return TextRecognizer::shared().detectTextRegions(image);
}

// Compares the language part only, so a supported "pt-BR" also answers for "pt-PT".
bool supportsLanguage(const QString &language)
{
    const QString code = languageCode(language);
    const QStringList supported = TextRecognizer::shared().supportedRecognitionLanguages();
    return std::any_of(supported.begin(), supported.end(),
                       [&](const QString &other) { return languageCode(other) == code; });
}

// An error in any pass, the second one included, discards the lines found so far and is returned
// instead.
std::expected<QList<OCRLine>, TextRecognizerError> recognizeLines(const QImage &image,
                                                                  const SpokenLanguage &language)
{
    std::expected<QList<OCRLine>, TextRecognizerError> lines =
        recognizeText(image, firstLanguage.toString());
    if (!lines)
        return lines;
    const std::expected<QList<QRectF>, TextRecognizerError> regions = detectTextRegions(image);
    if (!regions)
        return std::unexpected(regions.error());
    // A placeholder has confidence 0, so one that stays in the chat pulls the transcript's minimum
    // to 0, and readout cannot choose text over text that was missed. Added placeholders count as
    // lines for later regions, so overlapping regions need not each add one.
    for (const QRectF &region : *regions) {
        if (!isCovered(region, *lines))
            lines->append({placeholderText.toString(), region, 0.0F});
    }

    // Holds positions in the list, so nothing may be inserted or removed until
    // replaceDoubtfulLines has used them.
    QList<qsizetype> doubtful;
    for (qsizetype position = 0; position < lines->size(); ++position) {
        if (lines->at(position).confidence < lowConfidence)
            doubtful.append(position);
    }
    // The second pass costs another full recognition; it is skipped when no line needs it, when it
    // would repeat the first language, or when the recogniser lacks the language.
    if (doubtful.isEmpty() || language.code == firstLanguage || !supportsLanguage(language.code))
        return lines;

    const std::expected<QList<OCRLine>, TextRecognizerError> second =
        recognizeText(image, language.code);
    if (!second)
        return std::unexpected(second.error());
    replaceDoubtfulLines(*lines, doubtful, *second);
    return lines;
}

// The shared area divided by the smaller box's area. Boxes of 0.4 x 0.1 and 0.2 x 0.1 that share
// 0.1 x 0.1 give 0.01 / 0.02 = 0.5.
double overlapRatio(const QRectF &a, const QRectF &b)
{
    const double width = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double height = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    // Boxes apart in both directions have two negative extents, whose product would look like a
    // real overlap.
    if (width < 0 || height < 0)
        return 0;
    const double smaller = std::min(a.width() * a.height(), b.width() * b.height());
    // The tiny lower bound avoids dividing zero by zero for a box without area; the result is then
    // 0.
    return width * height / std::max(smaller, std::numeric_limits<double>::denorm_min());
}

} // namespace talmora::ScreenshotReader
