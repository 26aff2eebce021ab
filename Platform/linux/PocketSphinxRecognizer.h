#pragma once

#include "SpeechRecognizer.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>

namespace talmora {

// The recogniser on PocketSphinx. Each locale has one model on disk; a loaded model is kept
// and lent to one decoder at a time, so a dictation after the first does not load it again.
class PocketSphinxRecognizer final : public SpeechRecognizer
{
public:
    struct Model
    {
        // BCP-47, as the recogniser reports it.
        QString locale;
        // Folder of the acoustic model.
        QString acousticModel;
        QString dictionary;
        // A statistical language model (.lm or .lm.bin); ignored when grammar is set.
        QString languageModel;
        // A JSGF grammar that limits what can be heard, in place of the language model.
        QString grammar;
        // The Debian package that installs the model, named when it is missing.
        QString package;
    };

    // The models Debian ships (pocketsphinx-en-us).
    static QList<Model> systemModels();

    explicit PocketSphinxRecognizer(QList<Model> models = systemModels());
    ~PocketSphinxRecognizer() override;

    bool isAvailable() const override;
    QStringList supportedLocales() const override;
    QStringList installedLocales() const override;
    QStringList reservedLocales() const override;
    std::expected<void, SpeechRecognizerError> reserve(const QString &locale) override;
    std::expected<bool, SpeechRecognizerError> needsInstallation(const QString &locale) override;
    std::expected<void, SpeechRecognizerError> installAssets(const QString &locale) override;
    std::expected<std::unique_ptr<SpeechDecoder>, SpeechRecognizerError>
    makeDecoder(const QString &locale) override;

private:
    struct Pool;

    const Model *model(const QString &locale) const;

    const QList<Model> m_models;
    std::shared_ptr<Pool> m_pool;
    mutable std::mutex m_reservedLock;
    QSet<QString> m_reserved;
};

} // namespace talmora
