#include "fake/FakeSpeechRecognizer.h"

#include <chrono>
#include <thread>

namespace talmora {

class FakeSpeechDecoder final : public SpeechDecoder
{
public:
    explicit FakeSpeechDecoder(FakeSpeechRecognizer &owner) : m_owner(owner)
    {
        ++m_owner.decodersAlive;
    }
    ~FakeSpeechDecoder() override { --m_owner.decodersAlive; }

    std::expected<void, SpeechRecognizerError> beginUtterance() override
    {
        m_heard.clear();
        return {};
    }

    std::expected<void, SpeechRecognizerError> process(std::span<const qint16>) override
    {
        m_owner.waitWhileHeld();
        if (m_owner.processError)
            return std::unexpected(*m_owner.processError);
        ++m_owner.blocksProcessed;
        if (m_heard.size() < m_owner.words.size())
            m_heard.append(m_owner.words.at(m_heard.size()));
        return {};
    }

    QString partialText() override { return m_heard.join(u' '); }

    std::expected<QString, SpeechRecognizerError> endUtterance() override
    {
        return m_heard.join(u' ');
    }

private:
    FakeSpeechRecognizer &m_owner;
    QStringList m_heard;
};

FakeSpeechRecognizer::~FakeSpeechRecognizer()
{
    release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (decodersAlive > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void FakeSpeechRecognizer::hold()
{
    const std::lock_guard guard(m_holdLock);
    m_held = true;
}

void FakeSpeechRecognizer::release()
{
    {
        const std::lock_guard guard(m_holdLock);
        m_held = false;
    }
    m_released.notify_all();
}

void FakeSpeechRecognizer::waitWhileHeld()
{
    std::unique_lock guard(m_holdLock);
    m_released.wait(guard, [this] { return !m_held; });
}

QStringList FakeSpeechRecognizer::installedLocales() const
{
    ++installedQueries;
    return installed;
}

std::expected<void, SpeechRecognizerError> FakeSpeechRecognizer::reserve(const QString &locale)
{
    ++reserveCalls;
    if (reserveError)
        return std::unexpected(*reserveError);
    reserved.append(locale);
    return {};
}

std::expected<bool, SpeechRecognizerError> FakeSpeechRecognizer::needsInstallation(const QString &)
{
    return missingAssets;
}

std::expected<void, SpeechRecognizerError> FakeSpeechRecognizer::installAssets(const QString &)
{
    ++installCalls;
    if (installError)
        return std::unexpected(*installError);
    missingAssets = false;
    return {};
}

std::expected<std::unique_ptr<SpeechDecoder>, SpeechRecognizerError>
FakeSpeechRecognizer::makeDecoder(const QString &)
{
    if (decoderError)
        return std::unexpected(*decoderError);
    ++decodersMade;
    return std::make_unique<FakeSpeechDecoder>(*this);
}

} // namespace talmora
