/*
 * Forwards speech recognition calls to a recogniser that lives in a separately loaded module. A
 * call first goes through loaded(), which opens the module if needed and fetches the recogniser
 * from its entry point. Calls that return an expected go through onLoaded(), which hands back the
 * load error or the recogniser's own answer; the plain queries fall back to false or an empty
 * list.
 */
#include "linux/ModuleSpeechRecognizer.h"

using namespace Qt::StringLiterals;

namespace talmora {

SpeechRecognizerError ModuleSpeechRecognizer::moduleMissing()
{
    return {u"the speech recogniser could not be loaded."_s};
}

ModuleSpeechRecognizer::ModuleSpeechRecognizer(QString modulePath)
    : m_module(std::move(modulePath), "talmoraSpeechRecognizer")
{
}

std::expected<SpeechRecognizer *, SpeechRecognizerError> ModuleSpeechRecognizer::loaded() const
{
    const auto entry = m_module.entry();
    // The detailed reason is dropped here; LoadableModule has already logged it.
    if (!entry)
        return std::unexpected(moduleMissing());
    // LoadableModule keeps the entry point as a plain void function, so it must be cast back to
    // its declared type before the call.
    return reinterpret_cast<decltype(&talmoraSpeechRecognizer)>(*entry)();
}

bool ModuleSpeechRecognizer::isAvailable() const
{
    // Even this query opens the module.
    const auto recognizer = loaded();
    return recognizer && (*recognizer)->isAvailable();
}

QStringList ModuleSpeechRecognizer::supportedLocales() const
{
    const auto recognizer = loaded();
    return recognizer ? (*recognizer)->supportedLocales() : QStringList();
}

QStringList ModuleSpeechRecognizer::installedLocales() const
{
    const auto recognizer = loaded();
    return recognizer ? (*recognizer)->installedLocales() : QStringList();
}

QStringList ModuleSpeechRecognizer::reservedLocales() const
{
    const auto recognizer = loaded();
    return recognizer ? (*recognizer)->reservedLocales() : QStringList();
}

std::expected<void, SpeechRecognizerError> ModuleSpeechRecognizer::reserve(const QString &locale)
{
    // The lambda runs before onLoaded() returns, so it can capture locale by reference.
    return onLoaded(loaded(),
                    [&](SpeechRecognizer *recognizer) { return recognizer->reserve(locale); });
}

std::expected<bool, SpeechRecognizerError>
ModuleSpeechRecognizer::needsInstallation(const QString &locale)
{
    return onLoaded(loaded(), [&](SpeechRecognizer *recognizer) {
        return recognizer->needsInstallation(locale);
    });
}

std::expected<void, SpeechRecognizerError>
ModuleSpeechRecognizer::installAssets(const QString &locale)
{
    return onLoaded(
        loaded(), [&](SpeechRecognizer *recognizer) { return recognizer->installAssets(locale); });
}

std::expected<std::unique_ptr<SpeechDecoder>, SpeechRecognizerError>
ModuleSpeechRecognizer::makeDecoder(const QString &locale)
{
    return onLoaded(loaded(),
                    [&](SpeechRecognizer *recognizer) { return recognizer->makeDecoder(locale); });
}

} // namespace talmora
