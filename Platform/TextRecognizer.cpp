#include "TextRecognizer.h"

#include "linux/TesseractTextRecognizer.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<TextRecognizer *> installedRecognizer{nullptr};
}

TextRecognizer &TextRecognizer::shared()
{
    static TesseractTextRecognizer platformRecognizer;
    TextRecognizer *recognizer = installedRecognizer.load();
    return recognizer ? *recognizer : platformRecognizer;
}

void TextRecognizer::install(TextRecognizer *recognizer)
{
    installedRecognizer.store(recognizer);
}

} // namespace talmora
