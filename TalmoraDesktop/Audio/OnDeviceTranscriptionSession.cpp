#include "Audio/OnDeviceTranscriptionSession.h"

#include "Audio/AudioCapture.h"
#include "Audio/Resampler.h"
#include "Vocabulary/SpeechEngine.h"
#include "Writing/VoiceRecovery.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

const QString fellBehind = u"local recognition fell behind. review the recovered words."_s;
const QString interrupted = u"local recognition was interrupted."_s;
const QString cancelledText = u"speech recognition was cancelled."_s;
const QString startedTwice = u"this speech session has already been started."_s;

// What the decoding thread ends with: the latest transcript, or why it stopped.
using DecodeOutcome = std::expected<QString, SpeechRecognizerError>;

} // namespace

// Everything the capture thread, the decoding thread and the session's tasks share. The
// decoding thread holds it, not the session, so a released session ends that thread without
// waiting for it.
struct OnDeviceTranscriptionSession::State
{
    explicit State(PartialHandler handler) : onPartial(std::move(handler)) {}

    static void run(const std::shared_ptr<State> &state, SpeechRecognizer &recognizer,
                    const QString &locale, QPromise<std::optional<SpeechRecognizerError>> ready,
                    QPromise<DecodeOutcome> results);
    void feed(const SharedAudioBuffer &buffer);
    void yieldInput(std::vector<qint16> samples);
    DecodeOutcome decode(SpeechDecoder &decoder);
    QString handleResult(const QString &text, bool isFinal);
    DecodeOutcome interrupt(const SpeechRecognizerError &error);
    QString transcript();
    bool isCancelled();
    bool caughtUp();

    const PartialHandler onPartial;

    // Guards the fields below; held only for reads, writes and the join.
    std::mutex lock;
    std::condition_variable inputChanged;
    bool started = false;
    // Open from start until finish, cancel or an overflow ends the input.
    bool inputOpen = false;
    std::deque<std::vector<qint16>> input;
    // The decoder has begun its utterance.
    bool decoding = false;
    bool finalizing = false;
    bool cancelled = false;
    QStringList finalSegments;
    QString volatileText;
    std::optional<QString> failure;
    bool ending = false;
    std::optional<QFuture<DecodeOutcome>> results;

    // Serialises the converter, which only the capture's buffers use.
    std::mutex convertLock;
    std::unique_ptr<Resampler> converter;
};

void OnDeviceTranscriptionSession::State::feed(const SharedAudioBuffer &buffer)
{
    if (!buffer || buffer->frameLength() == 0)
        return;
    {
        const std::lock_guard guard(lock);
        if (!inputOpen)
            return;
    }
    const AudioFormat decoderFormat{SpeechRecognizer::sampleRate, 1};
    if (buffer->format() == decoderFormat) {
        yieldInput(AudioBuffer::toInt16(buffer->channel(0)));
        return;
    }

    std::vector<float> converted;
    {
        const std::lock_guard guard(convertLock);
        if (!converter)
            converter = std::make_unique<Resampler>(
                static_cast<quint32>(buffer->format().sampleRate), SpeechRecognizer::sampleRate);
        if (!converter->isValid())
            return;
        const std::vector<float> mono = buffer->mixedDown();
        converted.reserve(converter->outputCapacity(std::ssize(mono)) + 32);
        converter->process(mono, converted);
    }
    if (!converted.empty())
        yieldInput(AudioBuffer::toInt16(converted));
}

void OnDeviceTranscriptionSession::State::yieldInput(std::vector<qint16> samples)
{
    {
        const std::lock_guard guard(lock);
        if (!inputOpen)
            return;
        if (std::ssize(input) >= inputLimit) {
            // The capture never waits for the decoder: a full queue ends the input instead.
            failure = fellBehind;
            inputOpen = false;
            return;
        }
        input.push_back(std::move(samples));
    }
    inputChanged.notify_one();
}

// The results job: decodes the queued audio as it arrives and ends the utterance once the
// session finalizes.
DecodeOutcome OnDeviceTranscriptionSession::State::decode(SpeechDecoder &decoder)
{
    QString heard;
    for (;;) {
        std::vector<qint16> block;
        {
            std::unique_lock guard(lock);
            inputChanged.wait(guard, [this] { return cancelled || finalizing || !input.empty(); });
            if (cancelled)
                return std::unexpected(SpeechRecognizerError{cancelledText});
            if (input.empty())
                break;
            block = std::move(input.front());
            input.pop_front();
        }
        if (const auto processed = decoder.process(block); !processed)
            return interrupt(processed.error());
        // Partial words cost a search of their own; while audio waits they would be stale at
        // once, so they are asked for only when the decoder has caught up.
        if (!caughtUp())
            continue;
        const QString partial = decoder.partialText();
        if (partial != heard && !isCancelled()) {
            heard = partial;
            handleResult(partial, false);
        }
    }
    const auto final = decoder.endUtterance();
    if (!final)
        return interrupt(final.error());
    if (isCancelled())
        return std::unexpected(SpeechRecognizerError{cancelledText});
    return handleResult(*final, true);
}

QString OnDeviceTranscriptionSession::State::handleResult(const QString &text, bool isFinal)
{
    QString current;
    {
        const std::lock_guard guard(lock);
        if (isFinal) {
            finalSegments.append(text);
            volatileText.clear();
        } else {
            volatileText = text;
        }
        current = joinSegments(finalSegments, volatileText);
    }
    if (onPartial)
        onPartial(current);
    return current;
}

DecodeOutcome OnDeviceTranscriptionSession::State::interrupt(const SpeechRecognizerError &error)
{
    const std::lock_guard guard(lock);
    failure = interrupted;
    return std::unexpected(error);
}

// Words decoded after a cancel are neither kept nor delivered.
bool OnDeviceTranscriptionSession::State::isCancelled()
{
    const std::lock_guard guard(lock);
    return cancelled;
}

bool OnDeviceTranscriptionSession::State::caughtUp()
{
    const std::lock_guard guard(lock);
    return input.empty();
}

QString OnDeviceTranscriptionSession::State::transcript()
{
    const std::lock_guard guard(lock);
    return joinSegments(finalSegments, volatileText);
}

// The decoding thread: loads or borrows the model, reports whether it could begin, decodes
// until the session finalizes or cancels, and gives the model back before the results are
// known, so the next dictation can have it at once.
void OnDeviceTranscriptionSession::State::run(const std::shared_ptr<State> &state,
                                              SpeechRecognizer &recognizer, const QString &locale,
                                              QPromise<std::optional<SpeechRecognizerError>> ready,
                                              QPromise<DecodeOutcome> results)
{
    ready.start();
    results.start();
    std::unique_ptr<SpeechDecoder> decoder;
    auto made = recognizer.makeDecoder(locale);
    std::expected<void, SpeechRecognizerError> began = std::unexpected(SpeechRecognizerError{});
    if (made) {
        decoder = std::move(*made);
        began = decoder->beginUtterance();
    } else {
        began = std::unexpected(made.error());
    }
    if (!began) {
        decoder.reset();
        ready.addResult(began.error());
        ready.finish();
        results.addResult(DecodeOutcome(std::unexpected(began.error())));
        results.finish();
        return;
    }
    {
        const std::lock_guard guard(state->lock);
        state->decoding = true;
    }
    ready.addResult(std::nullopt);
    ready.finish();
    DecodeOutcome outcome = state->decode(*decoder);
    decoder.reset();
    results.addResult(std::move(outcome));
    results.finish();
}

OnDeviceTranscriptionSession::OnDeviceTranscriptionSession(SpokenLanguage language,
                                                           bool strictCompletion,
                                                           PartialHandler onPartial,
                                                           SpeechRecognizer &recognizer)
    : m_engineName(u"on-device"_s), m_language(std::move(language)),
      m_strictCompletion(strictCompletion), m_recognizer(recognizer),
      m_state(std::make_shared<State>(std::move(onPartial)))
{
}

// A released session stops its decoding thread after the block it is decoding.
OnDeviceTranscriptionSession::~OnDeviceTranscriptionSession()
{
    {
        const std::lock_guard guard(m_state->lock);
        m_state->cancelled = true;
        m_state->inputOpen = false;
    }
    m_state->inputChanged.notify_all();
}

QString OnDeviceTranscriptionSession::engineName() const
{
    return m_engineName;
}

std::optional<QString> OnDeviceTranscriptionSession::usageAdmissionId() const
{
    return std::nullopt;
}

QCoro::Task<std::optional<double>> OnDeviceTranscriptionSession::providerAudioSeconds()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OnDeviceTranscriptionSession::failureDescription()
{
    // A copy: QCoro's co_return moves from any non-const lvalue, which would empty the field.
    std::optional<QString> failure;
    {
        const std::lock_guard guard(m_state->lock);
        failure = m_state->failure;
    }
    co_return failure;
}

QCoro::Task<std::expected<void, TranscriptionError>> OnDeviceTranscriptionSession::start()
{
    {
        // A session decodes one dictation; a second start would run a second decoder on the
        // same input.
        const std::lock_guard guard(m_state->lock);
        if (m_state->started)
            co_return std::unexpected(TranscriptionError{startedTwice});
        m_state->started = true;
    }

    const std::optional<QString> chosen = co_await locale(m_language, m_recognizer);
    if (!chosen)
        co_return std::unexpected(
            TranscriptionError{SpeechUnavailableError{m_language.name}.description()});

    if (const auto assets = co_await ensureAssets(*chosen, m_recognizer); !assets)
        co_return std::unexpected(assets.error());

    QPromise<std::optional<SpeechRecognizerError>> ready;
    QFuture<std::optional<SpeechRecognizerError>> readyFuture = ready.future();
    QPromise<DecodeOutcome> results;
    {
        const std::lock_guard guard(m_state->lock);
        // A cancel while the model was being chosen leaves nobody to stop a decoder started
        // now.
        if (m_state->ending)
            co_return std::unexpected(TranscriptionError{cancelledText});
        m_state->inputOpen = true;
        m_state->results = results.future();
    }
    std::thread(&State::run, m_state, std::ref(m_recognizer), *chosen, std::move(ready),
                std::move(results))
        .detach();

    if (const std::optional<SpeechRecognizerError> failed = co_await readyFuture)
        co_return std::unexpected(TranscriptionError{failed->description});
    co_return {};
}

void OnDeviceTranscriptionSession::attach(AudioCapture &capture)
{
    capture.attachRawSink([weak = std::weak_ptr<State>(m_state)](const SharedAudioBuffer &buffer) {
        if (const auto state = weak.lock())
            state->feed(buffer);
    });
}

void OnDeviceTranscriptionSession::detach(AudioCapture &capture)
{
    capture.attachRawSink({});
}

void OnDeviceTranscriptionSession::feed(const SharedAudioBuffer &buffer)
{
    m_state->feed(buffer);
}

QCoro::Task<std::expected<TranscriptFinish, TranscriptionError>>
OnDeviceTranscriptionSession::finish(std::chrono::duration<double> timeout)
{
    const std::shared_ptr<State> state = m_state;
    bool decoding = false;
    std::optional<QFuture<DecodeOutcome>> results;
    {
        const std::lock_guard guard(state->lock);
        state->ending = true;
        state->inputOpen = false;
        decoding = state->decoding;
        results = state->results;
    }

    QString text;
    bool completed = false;
    if (!results || !decoding) {
        text = state->transcript();
    } else {
        {
            const std::lock_guard guard(state->lock);
            state->finalizing = true;
        }
        state->inputChanged.notify_all();
        if (co_await raceResults(timeout)) {
            co_await cancel();
            text = state->transcript();
        } else {
            const DecodeOutcome outcome = results->result();
            if (!outcome)
                co_return std::unexpected(TranscriptionError{outcome.error().description});
            text = outcome->isEmpty() ? state->transcript() : *outcome;
            const std::lock_guard guard(state->lock);
            completed = !state->failure;
        }
    }

    if (auto kept = TranscriptRecovery::finish(text, completed, m_strictCompletion))
        co_return std::move(*kept);
    co_return std::unexpected(TranscriptionError{message(TranscriptionTimeoutError{})});
}

// True when the time-out came first. Neither side is stopped here; the caller decides.
QCoro::Task<bool> OnDeviceTranscriptionSession::raceResults(std::chrono::duration<double> timeout)
{
    std::optional<QFuture<DecodeOutcome>> results;
    {
        const std::lock_guard guard(m_state->lock);
        results = m_state->results;
    }
    if (!results || results->isFinished())
        co_return false;
    QFutureWatcher<DecodeOutcome> watcher;
    watcher.setFuture(*results);
    const auto won = co_await qCoro(&watcher, &QFutureWatcherBase::finished,
                                    std::chrono::ceil<std::chrono::milliseconds>(timeout));
    co_return !won.has_value();
}

QCoro::Task<> OnDeviceTranscriptionSession::cancel()
{
    const std::shared_ptr<State> state = m_state;
    std::optional<QFuture<DecodeOutcome>> results;
    {
        const std::lock_guard guard(state->lock);
        state->ending = true;
        state->inputOpen = false;
        state->cancelled = true;
        results = state->results;
    }
    state->inputChanged.notify_all();
    // Returning only once the decoding thread is done means nothing is delivered after cancel.
    if (results)
        co_await *results;
}

QString OnDeviceTranscriptionSession::joinSegments(const QStringList &segments,
                                                   const QString &volatileText)
{
    QStringList kept;
    for (const QString &segment : segments + QStringList{volatileText}) {
        const QString trimmed = segment.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(u' ');
}

} // namespace talmora
