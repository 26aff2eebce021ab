// The speech recogniser's loadable module: its entry point.
#include "linux/ModuleSpeechRecognizer.h"
#include "linux/PocketSphinxRecognizer.h"

namespace {

// A development build can narrow what the recogniser hears to a JSGF grammar, so that the
// words of a test's own sentences come back exactly.
QList<talmora::PocketSphinxRecognizer::Model> platformModels()
{
    QList<talmora::PocketSphinxRecognizer::Model> models =
        talmora::PocketSphinxRecognizer::systemModels();
#ifdef TALMORA_DEVELOPMENT_BUILD
    const QString grammar = qEnvironmentVariable("TALMORA_SPEECH_GRAMMAR");
    if (!grammar.isEmpty()) {
        for (talmora::PocketSphinxRecognizer::Model &model : models)
            model.grammar = grammar;
    }
#endif
    return models;
}

} // namespace

extern "C" Q_DECL_EXPORT talmora::SpeechRecognizer *talmoraSpeechRecognizer()
{
    static talmora::PocketSphinxRecognizer recognizer(platformModels());
    return &recognizer;
}
