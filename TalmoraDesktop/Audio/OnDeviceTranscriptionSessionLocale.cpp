/*
 * Chooses which of the recogniser's locales serves a spoken language and keeps the process-wide
 * record of languages whose model is installed. Identifiers are compared only in normalised form,
 * since the same locale may be spelt with "_" or "-" and in different case. An asynchronous
 * install picks a locale, reserves it, installs what is missing and then records the language
 * code. The readiness check reads only that record, so it stays false until an install or a
 * refresh has filled it.
 */
#include "Audio/OnDeviceTranscriptionSession.h"

#include "Vocabulary/SpeechEngine.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// A locale identifier in BCP-47 form: "en_in" and "en-IN" both read "en-IN", a script subtag
// is title-cased.
QString bcp47(const QString &identifier)
{
    // Splits on either separator and drops empty parts, so "zh_hant_tw" becomes "zh-Hant-TW" and
    // "es_419" becomes "es-419". An empty identifier gives an empty string.
    QStringList parts = identifier.split(QRegularExpression(u"[-_]"_s), Qt::SkipEmptyParts);
    for (qsizetype index = 0; index < parts.size(); ++index) {
        QString &part = parts[index];
        if (index == 0)
            part = part.toLower();
        else if (part.size() == 4)
            part = part.left(1).toUpper() + part.mid(1).toLower();
        else if (part.size() == 2 || (part.size() == 3 && part.front().isDigit()))
            part = part.toUpper();
        else
            part = part.toLower();
    }
    return parts.join(u'-');
}

QString languageCode(const QString &identifier)
{
    return bcp47(identifier).section(u'-', 0, 0);
}

QString currentLanguageCode()
{
    return QLocale::languageToCode(QLocale().language()).toLower();
}

// Spellings to look for, best first. For code "hi" they are hi_IN, hi, en_IN and en_US; the
// English ones can win here, but locale() then refuses them for a language other than English.
QStringList candidates(const SpokenLanguage &language)
{
    if (language.code == u"en"_s)
        return {u"en_IN"_s, u"en_US"_s, u"en_GB"_s};
    return {language.code + u"_IN"_s, language.code, u"en_IN"_s, u"en_US"_s};
}

QString pick(const SpokenLanguage &language, const QStringList &supported)
{
    // The candidates form the outer loop, so their order decides and not the order of the
    // supported list. The recogniser's own spelling is returned, not the candidate's.
    for (const QString &candidate : candidates(language)) {
        for (const QString &locale : supported) {
            if (bcp47(locale) == bcp47(candidate))
                return locale;
        }
    }
    // With no candidate supported, the choice falls to a locale in the application's current
    // language, then to the first supported one, then to the current locale itself. Callers must
    // therefore check the language of the result.
    for (const QString &locale : supported) {
        if (languageCode(locale) == currentLanguageCode())
            return locale;
    }
    if (!supported.isEmpty())
        return supported.front();
    return QLocale().bcp47Name();
}

TranscriptionError toTranscriptionError(const SpeechRecognizerError &error)
{
    return {error.description};
}

} // namespace

bool OnDeviceTranscriptionSession::InstalledLanguages::contains(const QString &code) const
{
    const std::lock_guard guard(m_lock);
    return m_codes.contains(code);
}

void OnDeviceTranscriptionSession::InstalledLanguages::insert(const QString &code)
{
    const std::lock_guard guard(m_lock);
    if (!m_codes.contains(code))
        m_codes.append(code);
}

OnDeviceTranscriptionSession::InstalledLanguages &OnDeviceTranscriptionSession::installedLanguages()
{
    // Built on first use, which the language makes thread-safe; later access is guarded by the
    // record's own lock.
    static InstalledLanguages record;
    return record;
}

QCoro::Task<std::optional<QString>>
OnDeviceTranscriptionSession::locale(const SpokenLanguage &language, SpeechRecognizer &recognizer)
{
    if (!recognizer.isAvailable())
        co_return std::nullopt;
    const QString picked = pick(language, recognizer.supportedLocales());
    // An English candidate may have matched for another language: that language is then not
    // served on the device at all.
    if (languageCode(picked) != language.code)
        co_return std::nullopt;
    co_return picked;
}

QCoro::Task<> OnDeviceTranscriptionSession::refreshInstalled(const SpokenLanguage &language,
                                                             SpeechRecognizer &recognizer)
{
    // Codes are never removed, so a recorded language needs no second look at the recogniser.
    if (installedLanguages().contains(language.code))
        co_return;
    const std::optional<QString> chosen = co_await locale(language, recognizer);
    if (!chosen)
        co_return;
    const QStringList installed = recognizer.installedLocales();
    const bool found = std::ranges::any_of(
        installed, [&](const QString &locale) { return bcp47(locale) == bcp47(*chosen); });
    if (found)
        installedLanguages().insert(language.code);
}

QCoro::Task<std::expected<void, TranscriptionError>>
OnDeviceTranscriptionSession::installAssets(const SpokenLanguage &language,
                                            SpeechRecognizer &recognizer)
{
    const std::optional<QString> chosen = co_await locale(language, recognizer);
    if (!chosen)
        co_return std::unexpected(
            TranscriptionError{SpeechUnavailableError{language.name}.description()});
    co_return co_await ensureAssets(*chosen, recognizer);
}

QCoro::Task<std::expected<void, TranscriptionError>>
OnDeviceTranscriptionSession::ensureAssets(const QString &locale, SpeechRecognizer &recognizer)
{
    // The steps run in the order reserve, check, install, and the first error ends them, so a
    // language is recorded only after all of them succeeded.
    const QStringList reserved = recognizer.reservedLocales();
    const bool isReserved = std::ranges::any_of(
        reserved, [&](const QString &candidate) { return bcp47(candidate) == bcp47(locale); });
    if (!isReserved) {
        if (const auto reservation = recognizer.reserve(locale); !reservation)
            co_return std::unexpected(toTranscriptionError(reservation.error()));
    }
    const auto missing = recognizer.needsInstallation(locale);
    if (!missing)
        co_return std::unexpected(toTranscriptionError(missing.error()));
    if (*missing) {
        if (const auto installed = recognizer.installAssets(locale); !installed)
            co_return std::unexpected(toTranscriptionError(installed.error()));
    }
    // The code comes from the locale, yet it matches the language's own code that assetsReady
    // looks up, because locale() accepts only a pick whose language part equals it.
    if (const QString code = languageCode(locale); !code.isEmpty())
        installedLanguages().insert(code);
    co_return {};
}

bool OnDeviceTranscriptionSession::assetsReady(const SpokenLanguage &language,
                                               const SpeechRecognizer &recognizer)
{
    return recognizer.isAvailable() && installedLanguages().contains(language.code);
}

} // namespace talmora
