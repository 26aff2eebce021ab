#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <expected>
#include <memory>
#include <span>

namespace talmora {

// A failure of the platform's speech recogniser, with a sentence the user can read.
struct SpeechRecognizerError
{
    QString description;

    friend bool operator==(const SpeechRecognizerError &, const SpeechRecognizerError &) = default;
};

// One recognition stream on a loaded model: an utterance at a time, fed from one thread at a
// time. Destroying it gives the model back to its recogniser for the next dictation.
class SpeechDecoder
{
public:
    virtual ~SpeechDecoder() = default;

    virtual std::expected<void, SpeechRecognizerError> beginUtterance() = 0;
    // Samples in the recogniser's audio format (16-bit, sampleRate, one channel).
    virtual std::expected<void, SpeechRecognizerError> process(std::span<const qint16> samples) = 0;
    // The best words for the audio so far; they may still change. "" before any.
    virtual QString partialText() = 0;
    // Ends the utterance and returns its final words ("" for silence).
    virtual std::expected<QString, SpeechRecognizerError> endUtterance() = 0;
};

// The device's own speech recogniser: which locales it can serve, whether their models are
// installed, and decoders for them. Locales are BCP-47 identifiers ("en-US"). Every call may
// come from any thread.
class SpeechRecognizer
{
public:
    // The one audio format every decoder takes: 16-bit samples, one channel.
    static constexpr int sampleRate = 16000;

    virtual ~SpeechRecognizer() = default;

    // False when the recogniser cannot run on this machine at all.
    virtual bool isAvailable() const = 0;
    // The locales it knows, in its own order, installed or not.
    virtual QStringList supportedLocales() const = 0;
    // The locales whose models are on disk.
    virtual QStringList installedLocales() const = 0;
    // The locales this process has reserved for on-device use.
    virtual QStringList reservedLocales() const = 0;
    virtual std::expected<void, SpeechRecognizerError> reserve(const QString &locale) = 0;
    // Whether the locale's model is missing and has to be installed before it can decode.
    virtual std::expected<bool, SpeechRecognizerError> needsInstallation(const QString &locale) = 0;
    // Makes sure the locale's model is installed.
    virtual std::expected<void, SpeechRecognizerError> installAssets(const QString &locale) = 0;
    // A decoder for the locale. Loads the model on first use, which takes a while: call it off
    // the main thread. Later calls reuse a loaded model that no other decoder holds.
    virtual std::expected<std::unique_ptr<SpeechDecoder>, SpeechRecognizerError>
    makeDecoder(const QString &locale) = 0;

    // The installed seam, or the platform's own recogniser when none is installed.
    static SpeechRecognizer &shared();
    // Replaces the process's seam (tests install a fake; nullptr restores the platform's
    // own); the caller keeps ownership.
    static void install(SpeechRecognizer *recognizer);
};

} // namespace talmora
