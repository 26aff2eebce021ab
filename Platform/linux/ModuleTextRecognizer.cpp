/*
 * Forwards text recognition to a recogniser in a separately loaded module. loaded() opens the
 * module on demand and gets the recogniser from its entry point; recognizeText() and
 * detectTextRegions() return its error when that fails, while the language query gives an empty
 * list.
 */
#include "linux/ModuleTextRecognizer.h"

using namespace Qt::StringLiterals;

namespace talmora {

const QString ModuleTextRecognizer::kModuleDomain = u"com.kelvanor.talmora.mac.modules"_s;

ModuleTextRecognizer::ModuleTextRecognizer(QString modulePath)
    : m_module(std::move(modulePath), "talmoraTextRecognizer")
{
}

std::expected<TextRecognizer *, TextRecognizerError> ModuleTextRecognizer::loaded() const
{
    const auto entry = m_module.entry();
    if (!entry)
        return std::unexpected(TextRecognizerError{kModuleDomain, moduleMissing});
    // The cast restores the type the header declares for the entry point; the name given to
    // m_module must stay that function's name.
    return reinterpret_cast<decltype(&talmoraTextRecognizer)>(*entry)();
}

std::expected<QList<RecognizedTextLine>, TextRecognizerError>
ModuleTextRecognizer::recognizeText(const QImage &image, const QString &language)
{
    return onLoaded(loaded(), [&](TextRecognizer *recognizer) {
        return recognizer->recognizeText(image, language);
    });
}

std::expected<QList<QRectF>, TextRecognizerError>
ModuleTextRecognizer::detectTextRegions(const QImage &image)
{
    return onLoaded(
        loaded(), [&](TextRecognizer *recognizer) { return recognizer->detectTextRegions(image); });
}

QStringList ModuleTextRecognizer::supportedRecognitionLanguages() const
{
    const auto recognizer = loaded();
    return recognizer ? (*recognizer)->supportedRecognitionLanguages() : QStringList();
}

} // namespace talmora
