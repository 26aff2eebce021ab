/*
 * Records one meeting: microphone and machine audio go through a mixer into an analyzer, whose
 * results are gathered as segments. start builds that chain from the recogniser outwards to the
 * sources, and stopAndTake takes it down from the sources inwards for stopCapture, finish and
 * cancel alike. Results arrive on the recognition thread, so m_lock guards the segments, the
 * unfinished words, the flags and the pointers to the mixer and analyzer. Once m_ending is set
 * nothing here clears it, so a recorder serves a single run.
 */
#include "Meeting/MeetingRecorder.h"

#include "Audio/OnDeviceTranscriptionSession.h"

#include <QFutureWatcher>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <cmath>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

MeetingFailure speechUnavailable()
{
    return MeetingFailure::failure(u"speech is unavailable on this computer."_s);
}

// True when the time-out came first.
QCoro::Task<bool> timedOut(QFuture<void> results, std::chrono::milliseconds timeout)
{
    if (results.isFinished())
        co_return false;
    QFutureWatcher<void> watcher;
    watcher.setFuture(results);
    // The results may have ended since the first check, and then there is nothing left to wait
    // for.
    if (watcher.isFinished())
        co_return false;
    const auto won = co_await qCoro(&watcher, &QFutureWatcherBase::finished, timeout);
    co_return !won.has_value();
}

} // namespace

MeetingRecorder::Environment MeetingRecorder::Environment::live()
{
    return {
        .startMicrophone = [](AudioCapture &capture) { return capture.start(); },
        .startSystemAudio = [](SystemAudioTap &tap,
                               SystemAudioTap::Sink sink) { return tap.start(std::move(sink)); },
        .audioInput = &AudioInput::shared(),
        .systemAudio = &SystemAudio::shared(),
        .recognizer = &SpeechRecognizer::shared(),
    };
}

std::shared_ptr<MeetingRecorder> MeetingRecorder::make(Environment environment,
                                                       UpdateHandler onUpdate, EndHandler onEnded)
{
    // start takes a weak pointer to the recorder, which works only when a shared pointer owns it.
    return std::shared_ptr<MeetingRecorder>(
        new MeetingRecorder(std::move(environment), std::move(onUpdate), std::move(onEnded)));
}

// The two sources are built from m_environment after it has taken over the argument, so that
// member has to be declared before them. Both pointers are dereferenced and must not be null.
MeetingRecorder::MeetingRecorder(Environment environment, UpdateHandler onUpdate,
                                 EndHandler onEnded)
    : m_environment(std::move(environment)), m_onUpdate(std::move(onUpdate)),
      m_onEnded(std::move(onEnded)), m_microphone(*m_environment.audioInput),
      m_systemAudio(*m_environment.systemAudio)
{
}

// A recorder given up without finish or cancel still leaves no source running.
MeetingRecorder::~MeetingRecorder()
{
    m_microphone.attachRawSink({});
    m_microphone.stop(false);
    m_systemAudio.stop();
}

bool MeetingRecorder::hearsSystemAudio() const
{
    std::shared_ptr<MeetingMixer> mixer;
    {
        const std::lock_guard guard(m_lock);
        mixer = m_mixer;
    }
    return mixer && mixer->heard();
}

bool MeetingRecorder::isEnding() const
{
    const std::lock_guard guard(m_lock);
    return m_ending;
}

QCoro::Task<std::expected<void, MeetingFailure>>
MeetingRecorder::start(SpokenLanguage language, std::optional<QByteArray> microphone)
{
    SpeechRecognizer &recognizer = *m_environment.recognizer;

    const std::optional<QString> locale =
        co_await OnDeviceTranscriptionSession::locale(language, recognizer);
    if (!locale)
        co_return std::unexpected(MeetingFailure::failure(
            u"meeting notes use this computer's own speech recognition, which it does not have for "_s +
            language.name + u"."_s));
    // finish or cancel can run during a wait, so m_ending is asked for again after it. Without
    // that the sources could be started after they had been stopped.
    if (isEnding())
        co_return std::unexpected(MeetingFailure::cancellation());

    if (const auto assets =
            co_await OnDeviceTranscriptionSession::ensureAssets(*locale, recognizer);
        !assets)
        co_return std::unexpected(MeetingFailure::failure(assets.error().description));
    if (isEnding())
        co_return std::unexpected(MeetingFailure::cancellation());

    auto analyzer = std::make_shared<MeetingAnalyzer>(recognizer, *locale);
    std::shared_ptr<MeetingMixer> mixer =
        MeetingMixer::make(MeetingAnalyzer::bestAvailableAudioFormat());
    if (!mixer)
        co_return std::unexpected(speechUnavailable());
    if (isEnding())
        co_return std::unexpected(MeetingFailure::cancellation());

    {
        // Stored before the wait for the analyzer to start, so a cancel during that wait finds it
        // and can end it.
        const std::lock_guard guard(m_lock);
        m_mixer = mixer;
        m_analyzer = analyzer;
        m_input = true;
    }
    // The handlers are named before the wait: GCC 12 destroys temporaries of a co_await
    // operand twice.
    const std::weak_ptr<MeetingRecorder> weak = weak_from_this();
    // The analyzer keeps the handlers and the recorder keeps the analyzer, so a strong pointer
    // here would form a cycle and neither would be released.
    MeetingAnalyzer::ResultHandler onResult = [weak](const MeetingAnalyzer::Result &result) {
        if (const auto recorder = weak.lock())
            recorder->handleResult(result);
    };
    MeetingAnalyzer::EndHandler onEnd = [weak] {
        if (const auto recorder = weak.lock())
            recorder->resultsEnded();
    };
    const auto started = co_await analyzer->start(std::move(onResult), std::move(onEnd));
    if (!started)
        co_return std::unexpected(MeetingFailure::failure(started.error().description));
    if (isEnding())
        co_return std::unexpected(MeetingFailure::cancellation());

    // Without the machine's audio the meeting goes on with the microphone alone.
    (void)m_environment.startSystemAudio(
        m_systemAudio, [mixer](const SharedAudioBuffer &buffer) { mixer->appendSystem(buffer); });

    m_microphone.setInputDeviceID(std::move(microphone));
    m_microphone.attachRawSink([mixer, analyzer](const SharedAudioBuffer &buffer) {
        if (const SharedAudioBuffer mixed = mixer->mix(buffer))
            analyzer->yield(mixed);
    });
    if (const auto recording = m_environment.startMicrophone(m_microphone); !recording) {
        // Stops the machine audio and ends recognition before the error is returned. It also sets
        // m_ending, so resultsEnded stays silent about this end.
        co_await cancel();
        co_return std::unexpected(MeetingFailure::failure(recording.error().description));
    }
    co_return {};
}

void MeetingRecorder::stopCapture()
{
    stopAndTake();
}

std::shared_ptr<MeetingAnalyzer> MeetingRecorder::stopAndTake()
{
    // The sources stop before the input is closed, because yield drops whatever comes after that.
    m_microphone.attachRawSink({});
    m_microphone.stop(false);
    m_systemAudio.stop();
    const std::lock_guard guard(m_lock);
    // Set before the input is closed, so resultsEnded takes the end that follows for an intended
    // one. finishInput takes the analyzer's lock while m_lock is held, so the analyzer must not
    // call handleResult with its own lock held.
    m_ending = true;
    if (m_input && m_analyzer)
        m_analyzer->finishInput();
    m_input = false;
    return m_analyzer;
}

QCoro::Task<QList<MeetingSegment>> MeetingRecorder::finish()
{
    if (const std::shared_ptr<MeetingAnalyzer> analyzer = stopAndTake()) {
        analyzer->finalizeAndFinishThroughEndOfInput();
        const QFuture<void> results = analyzer->resultsEnded();
        // Slow recognition is cut off after finishBound. Either way the results have ended before
        // the segments are copied.
        if (co_await timedOut(results, m_environment.finishBound))
            co_await analyzer->cancelAndFinishNow();
    }
    QList<MeetingSegment> answer;
    {
        const std::lock_guard guard(m_lock);
        answer = m_segments;
        // Words that were never confirmed, as after a time-out, are kept as a last segment.
        if (!m_volatile.text.isEmpty())
            answer.append(m_volatile);
    }
    co_return answer;
}

QCoro::Task<> MeetingRecorder::cancel()
{
    if (const std::shared_ptr<MeetingAnalyzer> analyzer = stopAndTake())
        co_await analyzer->cancelAndFinishNow();
}

void MeetingRecorder::handleResult(const MeetingAnalyzer::Result &result)
{
    const QString text = result.text.trimmed();
    QList<MeetingSegment> segments;
    QString volatileText;
    {
        const std::lock_guard guard(m_lock);
        double start = result.start;
        // A start that is not a finite number takes that of the last confirmed segment, or 0 when
        // there is none.
        if (!std::isfinite(start))
            start = m_segments.isEmpty() ? 0.0 : m_segments.back().start;
        if (result.isFinal) {
            if (!text.isEmpty())
                m_segments.append({start, text});
            // An empty final result adds no segment but still clears the unfinished words.
            m_volatile.text.clear();
        } else {
            m_volatile = {start, text};
            volatileText = text;
        }
        segments = m_segments;
    }
    // Called with copies and without m_lock, so the handler may ask hearsSystemAudio or isEnding,
    // which take that lock.
    if (m_onUpdate)
        m_onUpdate(segments, volatileText);
}

// The results ended: on their own while recording, the meeting has lost its recognition.
void MeetingRecorder::resultsEnded()
{
    if (!isEnding() && m_onEnded)
        m_onEnded();
}

} // namespace talmora
