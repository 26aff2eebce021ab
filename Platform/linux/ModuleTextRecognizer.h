#pragma once

#include "TextRecognizer.h"
#include "linux/LoadableModule.h"

namespace talmora {

// The text recogniser in a module of its own, opened on the first reading: Tesseract brings
// some thirty libraries (OpenMP, Leptonica, curl...) that would otherwise load at every start.
// A module that cannot be opened fails each call with moduleMissing in kModuleDomain.
class ModuleTextRecognizer final : public TextRecognizer
{
public:
    static const QString kModuleDomain;
    static constexpr long moduleMissing = 1;

    explicit ModuleTextRecognizer(QString modulePath);

    std::expected<QList<RecognizedTextLine>, TextRecognizerError>
    recognizeText(const QImage &image, const QString &language) override;
    std::expected<QList<QRectF>, TextRecognizerError>
    detectTextRegions(const QImage &image) override;
    QStringList supportedRecognitionLanguages() const override;

private:
    std::expected<TextRecognizer *, TextRecognizerError> loaded() const;

    mutable LoadableModule m_module;
};

} // namespace talmora

// The module's entry point: its recogniser, made on the first call and kept until exit.
extern "C" talmora::TextRecognizer *talmoraTextRecognizer();
