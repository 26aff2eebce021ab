#pragma once

#include "SpeechRecognizer.h"
#include "linux/LoadableModule.h"

namespace talmora {

// The speech recogniser in a module of its own, opened on first use: PocketSphinx brings
// LAPACK, BLAS and the Fortran runtime, which would otherwise load at every start. A module
// that cannot be opened makes the recogniser unavailable, and each call fail with moduleMissing().
class ModuleSpeechRecognizer final : public SpeechRecognizer
{
public:
    static SpeechRecognizerError moduleMissing();

    explicit ModuleSpeechRecognizer(QString modulePath);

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
    std::expected<SpeechRecognizer *, SpeechRecognizerError> loaded() const;

    mutable LoadableModule m_module;
};

} // namespace talmora

// The module's entry point: its recogniser, made on the first call and kept until exit.
extern "C" talmora::SpeechRecognizer *talmoraSpeechRecognizer();
