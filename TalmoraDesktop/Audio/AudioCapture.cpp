/*
 * Carries recorded buffers from an AudioInput to the attached consumers or into the preroll.
 * handleBuffer copies the sinks and the preroll's state under the state lock, measures and
 * converts outside it, then commits to the preroll and calls the sinks. The generation number
 * voids a commit whose preroll was replaced meanwhile, and the count of commits in flight makes an
 * attaching consumer wait, so that it receives the preroll complete and before live audio.
 */
#include "Audio/AudioCapture.h"

#include "Audio/Resampler.h"

#include <QLoggingCategory>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace talmora {

namespace {

Q_LOGGING_CATEGORY(audioLog, "com.kelvanor.talmora.audio")

const QString captureDomain = QStringLiteral("AudioCapture");

AudioCapture::Error startError(const AudioInput::StartError &error)
{
    switch (error.kind) {
    case AudioInput::StartError::Kind::deviceUnavailable:
        return {captureDomain, 2,
                QStringLiteral("The selected microphone is unavailable. Choose another input.")};
    case AudioInput::StartError::Kind::noInput:
        return {captureDomain, 1, QStringLiteral("No audio input available.")};
    case AudioInput::StartError::Kind::failed:
        break;
    }
    return {QStringLiteral("AudioInput"), error.code, error.description};
}

qint16 toInt16(float sample)
{
    // Clamping first keeps the cast in range, and the factor 32767 lets 1.0 fit: 1.0 gives 32767,
    // -1.0 gives -32767 and 0.5 gives 16384.
    const float scaled = std::round(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
    return static_cast<qint16>(scaled);
}

} // namespace

QList<Microphone> Microphone::available(AudioInput &input)
{
    QList<Microphone> microphones;
    for (const AudioInput::Device &device : input.inputDevices()) {
        if (device.id.isEmpty())
            continue;
        microphones.append({device.id, device.name, QString::fromUtf8(device.id)});
    }
    return microphones;
}

quint32 Microphone::number(QByteArrayView id)
{
    // Stored choices hold this number, so the function must never change.
    quint32 hash = 2166136261u;
    for (const char byte : id) {
        // char may be signed; without the cast, bytes from 0x80 up would be sign-extended and
        // change the number.
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

AudioCapture::AudioCapture(AudioInput &input, QObject *parent) : QObject(parent), m_input(input) {}

AudioCapture::~AudioCapture()
{
    // The recording's thread calls into this object until the recording is gone.
    m_recording.reset();
}

std::expected<void, AudioCapture::Error> AudioCapture::start()
{
    if (m_isRunning)
        return {};
    {
        const std::lock_guard lock(m_stateLock);
        // Audio already kept stays in m_preroll; only commits that were snapshotted before this
        // point become void.
        ++m_prerollGeneration;
    }
    // The loss callback carries this number, so reportLoss can tell a late report of an ended
    // recording from one about the current recording.
    const quint64 run = ++m_run;
    auto recording = m_input.start(
        m_inputDeviceID, tapFrames,
        [this](const SharedAudioBuffer &buffer) { handleBuffer(buffer); },
        [this, run] {
            // Queued, so the report runs from this object's event loop rather than on the thread
            // that noticed the loss, and is dropped if the object is gone by then.
            QMetaObject::invokeMethod(
                this, [this, run] { reportLoss(run); }, Qt::QueuedConnection);
        });
    if (!recording) {
        const Error error = startError(recording.error());
        qCWarning(audioLog) << "capture start failed:" << error.domain << error.code;
        return std::unexpected(error);
    }
    m_recording = std::move(*recording);
    m_isRunning = true;
    return {};
}

void AudioCapture::stop(bool keepPreroll)
{
    // The recording goes first and outside the state lock, which a buffer still being handled
    // needs in order to finish. With it gone, nothing else touches m_converter.
    m_recording.reset();
    m_converter.reset();
    m_isRunning = false;
    const std::lock_guard lock(m_stateLock);
    m_level = 0;
    if (!keepPreroll) {
        ++m_prerollGeneration;
        m_preroll.reset();
    }
}

AudioCapture::StateLock AudioCapture::lockState()
{
    return StateLock(m_stateLock);
}

void AudioCapture::beginPreroll(const StateLock &held, bool needsPCM)
{
    Q_ASSERT(held.owns_lock() && held.mutex() == &m_stateLock);
    // A buffer snapshotted for the previous preroll must not land in this one.
    ++m_prerollGeneration;
    m_preroll = Preroll{needsPCM, {}, 0};
}

void AudioCapture::discardPreroll(const StateLock &held)
{
    Q_ASSERT(held.owns_lock() && held.mutex() == &m_stateLock);
    ++m_prerollGeneration;
    m_preroll.reset();
}

void AudioCapture::waitForCommits(StateLock &lock)
{
    // wait releases the lock while it sleeps, which lets handleBuffer make its commit and bring
    // the count to zero.
    m_stateChanged.wait(lock, [this] { return m_commitsInFlight == 0; });
}

void AudioCapture::attachSink(Sink sink)
{
    StateLock lock(m_stateLock);
    waitForCommits(lock);
    m_sink = std::move(sink);
    // An empty sink is stored as well, and leaves the preroll for a later consumer.
    if (!m_sink || !m_preroll)
        return;
    const Preroll preroll = std::move(*m_preroll);
    // The first consumer to attach takes the preroll; the other kind, attached later, receives
    // live audio only.
    m_preroll.reset();
    QByteArray joined;
    for (const Chunk &chunk : preroll.chunks) {
        if (chunk.pcm)
            joined.append(*chunk.pcm);
    }
    // Holding the lock here makes the next buffer wait at its snapshot, so live audio cannot
    // overtake the preroll.
    if (!joined.isEmpty())
        m_sink(joined);
}

void AudioCapture::attachRawSink(RawSink rawSink)
{
    StateLock lock(m_stateLock);
    waitForCommits(lock);
    m_rawSink = std::move(rawSink);
    if (!m_rawSink || !m_preroll)
        return;
    const Preroll preroll = std::move(*m_preroll);
    m_preroll.reset();
    for (const Chunk &chunk : preroll.chunks)
        m_rawSink(chunk.raw);
}

float AudioCapture::level() const
{
    const std::lock_guard lock(m_stateLock);
    return m_level;
}

void AudioCapture::handleBuffer(const SharedAudioBuffer &buffer)
{
    if (!buffer || buffer->frameLength() == 0)
        return;

    Sink sink;
    RawSink rawSink;
    bool hadPreroll = false;
    bool needsConversion = false;
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_stateLock);
        sink = m_sink;
        rawSink = m_rawSink;
        hadPreroll = m_preroll.has_value();
        generation = m_prerollGeneration;
        if (sink) {
            needsConversion = true;
        } else if (hadPreroll) {
            needsConversion = m_preroll->needsPCM;
        } else if (!rawSink) {
            m_level = 0;
            return;
        }
        // Counted in the same locked step as the snapshot; otherwise a consumer could attach in
        // between and miss this buffer.
        if (hadPreroll)
            ++m_commitsInFlight;
    }

    measureLevel(*buffer);
    std::optional<QByteArray> data;
    if (needsConversion)
        data = convert(*buffer);

    if (hadPreroll) {
        {
            const std::lock_guard lock(m_stateLock);
            if (generation == m_prerollGeneration && m_preroll)
                appendPreroll(buffer, data);
            // Lowered even when the commit was void, or waitForCommits would never return.
            --m_commitsInFlight;
        }
        m_stateChanged.notify_all();
    }

    if (rawSink)
        rawSink(buffer);
    if (sink && data)
        sink(*data);
}

void AudioCapture::appendPreroll(const SharedAudioBuffer &buffer, std::optional<QByteArray> data)
{
    Preroll &preroll = *m_preroll;
    preroll.chunks.push_back({buffer, std::move(data)});
    preroll.frames += buffer->frameLength();
    // In frames at this buffer's rate: 48,000 per second gives 960,000, which holds 468 buffers of
    // 2,048 frames.
    const auto limit = static_cast<qint64>(buffer->format().sampleRate * prerollSeconds);
    // Trims from the oldest chunk; a single chunk longer than the limit goes as well.
    auto kept = preroll.chunks.begin();
    while (preroll.frames > limit && kept != preroll.chunks.end()) {
        preroll.frames -= kept->raw->frameLength();
        ++kept;
    }
    preroll.chunks.erase(preroll.chunks.begin(), kept);
}

std::optional<QByteArray> AudioCapture::convert(const AudioBuffer &buffer)
{
    const AudioFormat &format = buffer.format();
    if (format.sampleRate <= 0 || format.channelCount < 1)
        return std::nullopt;
    const auto inputRate = static_cast<quint32>(std::lround(format.sampleRate));
    // The resampler is kept from buffer to buffer, so that the stream continues across their
    // borders, and is replaced only when the input rate changes.
    if (!m_converter || m_converter->inputRate() != inputRate) {
        m_converter = std::make_unique<Resampler>(inputRate, quint32{transcriptionSampleRate});
        if (!m_converter->isValid())
            return std::nullopt;
    }

    // The expected output plus 32 spare frames: 2,048 frames at 48,000 per second allow 1,024 + 32
    // = 1,056. Anything beyond that is cut.
    const auto capacity = static_cast<qsizetype>(static_cast<double>(buffer.frameLength()) *
                                                 (transcriptionSampleRate / format.sampleRate)) +
                          32;
    m_convertScratch.clear();
    // Only the first channel is converted, and measureLevel reads the same one.
    m_converter->process(buffer.channel(0), m_convertScratch);
    const auto frames = std::min(static_cast<qsizetype>(m_convertScratch.size()), capacity);
    if (frames < 1)
        return std::nullopt;

    QByteArray pcm(frames * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(pcm.data());
    for (qsizetype i = 0; i < frames; ++i)
        qToLittleEndian(toInt16(m_convertScratch[static_cast<std::size_t>(i)]), out + i * 2);
    return pcm;
}

void AudioCapture::measureLevel(const AudioBuffer &buffer)
{
    if (buffer.format().channelCount < 1)
        return;
    const std::span<const float> samples = buffer.channel(0);
    double sum = 0;
    for (const float sample : samples)
        sum += static_cast<double>(sample) * sample;
    // handleBuffer has turned away buffers without frames, so the division has a count to work
    // with.
    const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
    const std::lock_guard lock(m_stateLock);
    // The gain of 4 spreads speech over the scale: an RMS of 0.1 reads 0.4, and 0.25 or more reads
    // 1.
    m_level = std::min(rms * 4.0f, 1.0f);
}

void AudioCapture::reportLoss(quint64 run)
{
    // This runs some time after the loss; by then the owner may have stopped, or even started
    // another recording.
    if (!m_isRunning || run != m_run)
        return;
    qCWarning(audioLog) << "capture device lost";
    Q_EMIT deviceLost();
}

} // namespace talmora
