#include "SpeechRecognizer.h"

#include "linux/PocketSphinxRecognizer.h"

#include <atomic>

namespace talmora {

namespace {
std::atomic<SpeechRecognizer *> installedRecognizer{nullptr};
}

SpeechRecognizer &SpeechRecognizer::shared()
{
    static PocketSphinxRecognizer platformRecognizer;
    SpeechRecognizer *recognizer = installedRecognizer.load();
    return recognizer ? *recognizer : platformRecognizer;
}

void SpeechRecognizer::install(SpeechRecognizer *recognizer)
{
    installedRecognizer.store(recognizer);
}

} // namespace talmora
