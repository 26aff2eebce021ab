#include "SpeechRecognizer.h"

#include "linux/PocketSphinxRecognizer.h"

#include <atomic>

namespace talmora {

namespace {

std::atomic<SpeechRecognizer *> installedRecognizer{nullptr};

// A development build can narrow what the recogniser hears to a JSGF grammar, so that the
// words of a test's own sentences come back exactly.
QList<PocketSphinxRecognizer::Model> platformModels()
{
    QList<PocketSphinxRecognizer::Model> models = PocketSphinxRecognizer::systemModels();
#ifdef TALMORA_DEVELOPMENT_BUILD
    const QString grammar = qEnvironmentVariable("TALMORA_SPEECH_GRAMMAR");
    if (!grammar.isEmpty()) {
        for (PocketSphinxRecognizer::Model &model : models)
            model.grammar = grammar;
    }
#endif
    return models;
}

} // namespace

SpeechRecognizer &SpeechRecognizer::shared()
{
    static PocketSphinxRecognizer platformRecognizer(platformModels());
    SpeechRecognizer *recognizer = installedRecognizer.load();
    return recognizer ? *recognizer : platformRecognizer;
}

void SpeechRecognizer::install(SpeechRecognizer *recognizer)
{
    installedRecognizer.store(recognizer);
}

} // namespace talmora
