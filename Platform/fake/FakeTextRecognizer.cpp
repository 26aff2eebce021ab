#include "fake/FakeTextRecognizer.h"

namespace talmora {

std::expected<QList<RecognizedTextLine>, TextRecognizerError>
FakeTextRecognizer::recognizeText(const QImage &, const QString &language)
{
    {
        const std::lock_guard lock(m_lock);
        m_recognized.append(language);
    }
    if (failure)
        return std::unexpected(*failure);
    return lines.value(language);
}

std::expected<QList<QRectF>, TextRecognizerError>
FakeTextRecognizer::detectTextRegions(const QImage &)
{
    {
        const std::lock_guard lock(m_lock);
        ++m_detections;
    }
    if (failure)
        return std::unexpected(*failure);
    return regions;
}

QStringList FakeTextRecognizer::supportedRecognitionLanguages() const
{
    return languages;
}

QStringList FakeTextRecognizer::recognizedLanguages() const
{
    const std::lock_guard lock(m_lock);
    return m_recognized;
}

int FakeTextRecognizer::detectionCount() const
{
    const std::lock_guard lock(m_lock);
    return m_detections;
}

} // namespace talmora
