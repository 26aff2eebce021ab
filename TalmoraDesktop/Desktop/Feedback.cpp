/*
 * Synthesises the cues as WAV data and plays them one at a time. The constructor starts renderAll
 * on another thread; the first play or prepareSounds waits for its result and turns each WAV into
 * a sound object kept for reuse. m_lastCue and m_lastPlayed carry the throttling from one play to
 * the next.
 */
#include "Desktop/Feedback.h"

#include <QtEndian>

#include <cmath>
#include <ctime>

namespace talmora {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

double bootClock()
{
    // Unlike the monotonic clock, the boot clock keeps counting while the system is suspended.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void appendLittle32(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendLittle16(QByteArray &bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

std::map<FeedbackCue, QByteArray> renderAll()
{
    std::map<FeedbackCue, QByteArray> wavs;
    for (const FeedbackCue cue : allFeedbackCues)
        wavs.emplace(cue, Feedback::wavData(cue));
    return wavs;
}

} // namespace

// Rendering the sweeps takes several milliseconds of sines and powers: off the program's start.
Feedback::Feedback(Sounds &sounds, std::function<double()> now)
    : m_soundFactory(sounds), m_rendered(std::async(std::launch::async, renderAll).share()),
      m_now(now ? std::move(now) : bootClock)
{
}

Feedback::CueParameters Feedback::parameters(FeedbackCue cue)
{
    switch (cue) {
    case FeedbackCue::start:
        return {0.085, 660, 880, 0.095};
    case FeedbackCue::stop:
        return {0.065, 620, 470, 0.075};
    case FeedbackCue::success:
        return {0.065, 780, 1040, 0.115};
    case FeedbackCue::failure:
        return {0.08, 390, 310, 0.18};
    }
    return {};
}

std::vector<qint16> Feedback::renderCue(FeedbackCue cue)
{
    const CueParameters cueParameters = parameters(cue);
    const double g = cueParameters.gain;
    const double f0 = cueParameters.startFrequency;
    const double f1 = cueParameters.endFrequency;
    const double d = cueParameters.duration;
    // Truncated to whole samples: 44100 × 0.095 s gives 4189 for the start cue.
    const auto n = static_cast<int>(sampleRate * d);
    std::vector<qint16> samples;
    samples.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double p = double(i) / double(n - 1);
        // The squared sine is zero at both ends, so the cue starts and stops without a click; the
        // exponential lets it fade.
        const double envelope = std::pow(std::sin(pi * p), 2) * std::exp(-2.4 * p);
        const double t = double(i) / sampleRate;
        // The integral of a frequency moving linearly from f0 to f1. Multiplying the momentary
        // frequency by t would overshoot f1.
        const double phase = twoPi * (f0 * t + (f1 - f0) * t * t / (2 * d));
        // Dividing by 1.12 keeps the tone plus its overtone within ±1, so with gains below 1 the
        // sample fits 16 bits.
        const double value =
            (std::sin(phase) + 0.12 * std::sin(2 * phase)) / 1.12 * envelope * g * 32767;
        samples.push_back(static_cast<qint16>(std::round(value)));
    }
    return samples;
}

QByteArray Feedback::wavData(FeedbackCue cue)
{
    const std::vector<qint16> samples = renderCue(cue);
    const auto dataSize = quint32(2 * samples.size());
    QByteArray wav;
    wav.reserve(44 + qsizetype(dataSize));
    wav.append("RIFF");
    // The size counts what follows this field: 44 header bytes less 8, plus the data. For 4189
    // samples that is 36 + 8378 = 8414.
    appendLittle32(wav, 36 + dataSize);
    wav.append("WAVEfmt ");
    appendLittle32(wav, 16);
    appendLittle16(wav, 1);
    appendLittle16(wav, 1);
    appendLittle32(wav, sampleRate);
    appendLittle32(wav, 2 * sampleRate);
    appendLittle16(wav, 2);
    appendLittle16(wav, 16);
    wav.append("data");
    appendLittle32(wav, dataSize);
    for (const qint16 sample : samples)
        appendLittle16(wav, quint16(sample));
    return wav;
}

void Feedback::prepareSounds()
{
    if (!m_sounds.empty())
        return;
    // Blocks until rendering is done. A sound that cannot be made is left out, and its cue stays
    // silent.
    for (const auto &[cue, wav] : m_rendered.get()) {
        if (std::unique_ptr<Sounds::Sound> sound = m_soundFactory.make(wav))
            m_sounds.emplace(cue, std::move(sound));
    }
}

// Time runs from the last cue that was let through. After a failure at 0 s, one at 0.3 s is
// dropped and one at 0.4 s plays.
bool Feedback::throttled(FeedbackCue cue, double now) const
{
    if (!m_lastPlayed)
        return false;
    const double elapsed = now - *m_lastPlayed;
    // A success right after the stop sound would step on it; repeated failures sound once.
    if (cue == FeedbackCue::success && m_lastCue == FeedbackCue::stop && elapsed < 0.25)
        return true;
    return cue == FeedbackCue::failure && m_lastCue == FeedbackCue::failure && elapsed < 0.35;
}

void Feedback::play(FeedbackCue cue)
{
    prepareSounds();
    const double now = m_now();
    if (throttled(cue, now))
        return;
    for (const auto &[_, sound] : m_sounds)
        sound->stop();
    if (const auto found = m_sounds.find(cue); found != m_sounds.end())
        found->second->play();
    m_lastCue = cue;
    m_lastPlayed = now;
}

void Feedback::stopAll()
{
    for (const auto &[_, sound] : m_sounds)
        sound->stop();
    // Forgetting the last cue lets the next one play without throttling.
    m_lastCue.reset();
    m_lastPlayed.reset();
}

} // namespace talmora
