// The text recogniser's loadable module: its entry point.
#include "linux/ModuleTextRecognizer.h"
#include "linux/TesseractTextRecognizer.h"

#include <QCoreApplication>

extern "C" Q_DECL_EXPORT talmora::TextRecognizer *talmoraTextRecognizer()
{
    static talmora::TesseractTextRecognizer recognizer;
    // Loaded languages hold word lists from Tesseract's own cache, a static made after this one
    // and so destroyed before it at exit: they go with the application object instead.
    [[maybe_unused]] static const bool releasedWithTheApplication = [] {
        qAddPostRoutine([] { recognizer.releaseEngines(); });
        return true;
    }();
    return &recognizer;
}
