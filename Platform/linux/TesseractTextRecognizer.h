#pragma once

#include "TextRecognizer.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace talmora {

// Text recognition with Tesseract and the language data the system's packages install
// (tesseract-ocr-eng and its siblings). A loaded language is kept and lent to one call at a
// time, so only the first call per language and thread pays for loading it.
class TesseractTextRecognizer final : public TextRecognizer
{
public:
    TesseractTextRecognizer();
    ~TesseractTextRecognizer() override;

    std::expected<QList<RecognizedTextLine>, TextRecognizerError>
    recognizeText(const QImage &image, const QString &language) override;
    std::expected<QList<QRectF>, TextRecognizerError>
    detectTextRegions(const QImage &image) override;
    QStringList supportedRecognitionLanguages() const override;

    // Frees the loaded languages; the next call loads its language again.
    void releaseEngines();

    // Tesseract's name for the language data of a BCP-47 language ("en" is "eng").
    static QString dataName(const QString &language);

private:
    struct Engine;
    class Loan;

    std::expected<Loan, TextRecognizerError> borrow(const QString &dataName) const;

    mutable std::mutex m_lock;
    mutable std::vector<std::unique_ptr<Engine>> m_idle;
};

} // namespace talmora
