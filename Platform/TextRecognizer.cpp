/*
 * Chooses between an installed recogniser and the platform's own, looking at the installed pointer
 * on each call.
 */
#include "TextRecognizer.h"

#include "linux/ModuleTextRecognizer.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<TextRecognizer *> installedRecognizer{nullptr};

// Kept in its own function so that the module recogniser is not constructed while a fake is
// installed.
TextRecognizer &platformRecognizer()
{
    static ModuleTextRecognizer recognizer(QStringLiteral(TALMORA_TEXT_MODULE));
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
