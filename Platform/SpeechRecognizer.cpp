/*
 * Chooses between an installed recogniser and the platform's own, which is loaded by module name.
 */
#include "SpeechRecognizer.h"

#include "linux/ModuleSpeechRecognizer.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<SpeechRecognizer *> installedRecognizer{nullptr};
} // namespace

SpeechRecognizer &SpeechRecognizer::shared()
{
    // Built on the first call even when a fake is installed; the choice comes afterwards.
    static ModuleSpeechRecognizer platformRecognizer(QStringLiteral(TALMORA_SPEECH_MODULE));
    SpeechRecognizer *recognizer = installedRecognizer.load();
    return recognizer ? *recognizer : platformRecognizer;
}

void SpeechRecognizer::install(SpeechRecognizer *recognizer)
{
    installedRecognizer.store(recognizer);
}

} // namespace talmora
