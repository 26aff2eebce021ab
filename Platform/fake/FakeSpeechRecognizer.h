#pragma once

#include "SpeechRecognizer.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace talmora {

// A recogniser that hears whatever the test scripts: each processed block of audio adds the
// next of words to the partial text, and the end of the utterance confirms them all. Set the
// fields before a decoder exists; the counters may be read at any time.
class FakeSpeechRecognizer final : public SpeechRecognizer
{
public:
    bool available = true;
    QStringList supported{QStringLiteral("en-US")};
    QStringList installed{QStringLiteral("en-US")};
    QStringList reserved;
    bool missingAssets = false;
    std::optional<SpeechRecognizerError> reserveError;
    std::optional<SpeechRecognizerError> installError;
    std::optional<SpeechRecognizerError> decoderError;
    std::optional<SpeechRecognizerError> processError;
    QStringList words;

    std::atomic<int> reserveCalls = 0;
    std::atomic<int> installCalls = 0;
    mutable std::atomic<int> installedQueries = 0;
    std::atomic<int> decodersMade = 0;
    std::atomic<int> blocksProcessed = 0;
    std::atomic<int> decodersAlive = 0;

    // A session abandons a decoder that is still working and its thread goes on using this
    // recogniser: the fake lets every decoder go and waits a while for them to end.
    ~FakeSpeechRecognizer() override;

    // While held, a decoder waits inside process: lets a test make it fall behind.
    void hold();
    void release();

    bool isAvailable() const override { return available; }
    QStringList supportedLocales() const override { return supported; }
    QStringList installedLocales() const override;
    QStringList reservedLocales() const override { return reserved; }
    std::expected<void, SpeechRecognizerError> reserve(const QString &locale) override;
    std::expected<bool, SpeechRecognizerError> needsInstallation(const QString &locale) override;
    std::expected<void, SpeechRecognizerError> installAssets(const QString &locale) override;
    std::expected<std::unique_ptr<SpeechDecoder>, SpeechRecognizerError>
    makeDecoder(const QString &locale) override;

private:
    friend class FakeSpeechDecoder;

    void waitWhileHeld();

    std::mutex m_holdLock;
    std::condition_variable m_released;
    bool m_held = false;
};

} // namespace talmora
