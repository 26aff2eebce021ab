#pragma once

#include "TextRecognizer.h"

#include <QHash>

#include <mutex>
#include <optional>

namespace talmora {

// Text recognition that answers what the test set up, and remembers the languages it was
// asked to read. Set it up before use; the calls may then come from any thread.
class FakeTextRecognizer final : public TextRecognizer
{
public:
    // What recognizeText answers per language; a language not set reads nothing.
    QHash<QString, QList<RecognizedTextLine>> lines;
    QList<QRectF> regions;
    QStringList languages{QStringLiteral("en")};
    // When set, every recognition and detection fails with it.
    std::optional<TextRecognizerError> failure;

    std::expected<QList<RecognizedTextLine>, TextRecognizerError>
    recognizeText(const QImage &image, const QString &language) override;
    std::expected<QList<QRectF>, TextRecognizerError>
    detectTextRegions(const QImage &image) override;
    QStringList supportedRecognitionLanguages() const override;

    // The languages recognizeText was called with, in order.
    QStringList recognizedLanguages() const;
    int detectionCount() const;

private:
    mutable std::mutex m_lock;
    QStringList m_recognized;
    int m_detections = 0;
};

} // namespace talmora
