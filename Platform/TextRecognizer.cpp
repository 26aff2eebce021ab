#include "TextRecognizer.h"

#include "linux/TesseractTextRecognizer.h"

#include <QCoreApplication>

#include <atomic>

namespace talmora {

namespace {
std::atomic<TextRecognizer *> installedRecognizer{nullptr};

TesseractTextRecognizer &platformRecognizer()
{
    static TesseractTextRecognizer recognizer;
    // Loaded languages hold word lists from Tesseract's own cache, a static made after this
    // one and so destroyed before it at exit: they go with the application object instead.
    [[maybe_unused]] static const bool releasedWithTheApplication = [] {
        qAddPostRoutine([] { platformRecognizer().releaseEngines(); });
        return true;
    }();
    return recognizer;
}
} // namespace

TextRecognizer &TextRecognizer::shared()
{
    TextRecognizer *recognizer = installedRecognizer.load();
    return recognizer ? *recognizer : platformRecognizer();
}

void TextRecognizer::install(TextRecognizer *recognizer)
{
    installedRecognizer.store(recognizer);
}

} // namespace talmora
