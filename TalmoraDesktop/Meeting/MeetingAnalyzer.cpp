/*
 * Turns queued audio into volatile and final text on a detached thread. Callers put blocks in a
 * queue that State shares with that thread; recognise takes them out one at a time, listen decides
 * whether they reach the decoder, and confirm closes an utterance at a pause, at the length limit
 * or at the end. The flags steer the thread: closed input lets it drain the queue and then wait,
 * finalizing lets it finish, and cancelling makes it leave at its next check. Blocks yielded
 * before start are dropped.
 */
#include "Meeting/MeetingAnalyzer.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// Gives the level on a scale where full volume is 1: the samples 16384 and -16384 each square to
// 0.25, and the root of their mean is 0.5. An empty block counts as silence and would otherwise
// divide by zero.
double rootMeanSquare(std::span<const qint16> samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const qint16 sample : samples) {
        const double value = sample / 32768.0;
        sum += value * value;
    }
    return std::sqrt(sum / double(samples.size()));
}

} // namespace

// Shared by the analyzer, the threads that yield input and the recognition thread, which holds
// it, so a released analyzer never waits for that thread.
struct MeetingAnalyzer::State
{
    void run(SpeechRecognizer &recognizer, const QString &locale,
             QPromise<std::optional<SpeechRecognizerError>> ready);
    void recognise(SpeechDecoder &decoder);
    bool listen(SpeechDecoder &decoder, std::vector<qint16> block);
    bool confirm(SpeechDecoder &decoder);
    void report(const Result &result);
    bool isCancelled();

    ResultHandler onResult;
    EndHandler onEnd;

    // Guards the flags and the queue below it. The mutex is not recursive, so isCancelled must not
    // be called while it is held.
    std::mutex lock;
    std::condition_variable inputChanged;
    bool started = false;
    bool inputOpen = false;
    bool finalizing = false;
    bool cancelled = false;
    std::deque<std::vector<qint16>> input;
    QPromise<void> ended;

    // The recognition thread's own: where the input and the current utterance stand.
    qint64 position = 0;
    // Samples given to the decoder for this utterance, the lead-in included. It stays 0 until
    // speech is heard, so silence alone never reaches the length limit.
    qint64 utteranceLength = 0;
    std::optional<qint64> speechStart;
    qint64 silence = 0;
    // The latest silence before any speech of the utterance, oldest first.
    std::deque<std::vector<qint16>> lead;
    qint64 leadLength = 0;
    QString heard;
};

AudioFormat MeetingAnalyzer::bestAvailableAudioFormat()
{
    return {double(SpeechRecognizer::sampleRate), 1};
}

MeetingAnalyzer::MeetingAnalyzer(SpeechRecognizer &recognizer, QString locale)
    : m_recognizer(recognizer), m_locale(std::move(locale)), m_state(std::make_shared<State>())
{
}

MeetingAnalyzer::~MeetingAnalyzer()
{
    {
        const std::lock_guard guard(m_state->lock);
        m_state->cancelled = true;
        m_state->inputOpen = false;
    }
    m_state->inputChanged.notify_all();
}

QCoro::Task<std::expected<void, SpeechRecognizerError>>
MeetingAnalyzer::start(ResultHandler onResult, EndHandler onEnd)
{
    QPromise<std::optional<SpeechRecognizerError>> ready;
    QFuture<std::optional<SpeechRecognizerError>> readyFuture = ready.future();
    {
        const std::lock_guard guard(m_state->lock);
        if (m_state->started || m_state->cancelled)
            co_return std::unexpected(
                SpeechRecognizerError{u"speech recognition was cancelled."_s});
        m_state->started = true;
        m_state->inputOpen = true;
        m_state->onResult = std::move(onResult);
        m_state->onEnd = std::move(onEnd);
        m_state->ended.start();
    }
    // The thread holds its own share of State but only a reference to the recogniser, which must
    // therefore outlive the thread and not just the analyzer.
    std::thread([state = m_state, &recognizer = m_recognizer, locale = m_locale,
                 promise = std::move(ready)]() mutable {
        state->run(recognizer, locale, std::move(promise));
    }).detach();
    if (const std::optional<SpeechRecognizerError> failed = co_await readyFuture)
        co_return std::unexpected(*failed);
    co_return {};
}

void MeetingAnalyzer::yield(const SharedAudioBuffer &buffer)
{
    if (!buffer || buffer->format().channelCount < 1 || buffer->frameLength() == 0)
        return;
    std::vector<qint16> samples = AudioBuffer::toInt16(buffer->channel(0));
    {
        const std::lock_guard guard(m_state->lock);
        if (!m_state->inputOpen || std::ssize(m_state->input) >= inputLimit)
            return;
        m_state->input.push_back(std::move(samples));
    }
    m_state->inputChanged.notify_one();
}

void MeetingAnalyzer::finishInput()
{
    {
        const std::lock_guard guard(m_state->lock);
        m_state->inputOpen = false;
    }
    m_state->inputChanged.notify_all();
}

void MeetingAnalyzer::finalizeAndFinishThroughEndOfInput()
{
    {
        const std::lock_guard guard(m_state->lock);
        m_state->inputOpen = false;
        m_state->finalizing = true;
    }
    m_state->inputChanged.notify_all();
}

QCoro::Task<> MeetingAnalyzer::cancelAndFinishNow()
{
    const std::shared_ptr<State> state = m_state;
    {
        const std::lock_guard guard(state->lock);
        state->cancelled = true;
        state->inputOpen = false;
    }
    state->inputChanged.notify_all();
    const QFuture<void> ended = resultsEnded();
    co_await ended;
}

QFuture<void> MeetingAnalyzer::resultsEnded() const
{
    const std::lock_guard guard(m_state->lock);
    // Without a started thread nothing would ever finish the promise, so the caller gets a future
    // that is already finished.
    if (!m_state->started)
        return QtFuture::makeReadyFuture();
    return m_state->ended.future();
}

// The recognition thread: loads or borrows the model, says whether it could begin, recognises
// until finalized, cancelled or failed, gives the model back and ends the results.
void MeetingAnalyzer::State::run(SpeechRecognizer &recognizer, const QString &locale,
                                 QPromise<std::optional<SpeechRecognizerError>> ready)
{
    ready.start();
    auto made = recognizer.makeDecoder(locale);
    std::optional<SpeechRecognizerError> failure;
    if (!made)
        failure = made.error();
    else if (const auto began = (*made)->beginUtterance(); !began)
        failure = began.error();
    // Answers start before recognition begins, so its caller goes on while this thread keeps
    // listening. A decoder that was made but could not begin an utterance counts as a failure too.
    ready.addResult(failure);
    ready.finish();
    if (!failure)
        recognise(**made);
    // The decoder is released before the end is announced, so whoever waits for resultsEnded finds
    // it given back. The end is announced after a failed start as well.
    if (made)
        made->reset();
    if (onEnd)
        onEnd();
    ended.finish();
}

void MeetingAnalyzer::State::recognise(SpeechDecoder &decoder)
{
    for (;;) {
        std::vector<qint16> block;
        bool caughtUp = false;
        {
            std::unique_lock guard(lock);
            inputChanged.wait(
                guard, [this] { return cancelled || finalizing || !inputOpen || !input.empty(); });
            if (cancelled)
                return;
            // finalizing is looked at only once the queue is empty, so the blocks that still wait
            // are recognised first.
            if (input.empty()) {
                if (finalizing)
                    break;
                // The input ended without a request to finalize: wait for one.
                inputChanged.wait(guard, [this] { return cancelled || finalizing; });
                // Goes back to the top, where cancelled returns and finalizing breaks out; the
                // queue stays empty because yield refuses blocks once the input is closed.
                continue;
            }
            block = std::move(input.front());
            input.pop_front();
            caughtUp = input.empty();
        }
        if (!listen(decoder, std::move(block)))
            return;
        // Partial text is asked for only when no block was left waiting, so a backlog is worked
        // off without it.
        if (caughtUp && speechStart && !isCancelled()) {
            const QString partial = decoder.partialText().trimmed();
            if (partial != heard && !partial.isEmpty()) {
                heard = partial;
                report({partial, double(*speechStart) / SpeechRecognizer::sampleRate, false});
            }
        }
        // Silence is counted in samples: with blocks of 0.1 seconds, the eighth quiet block in a
        // row after speech ends the utterance.
        const bool paused =
            speechStart && silence >= qint64(pauseSeconds * SpeechRecognizer::sampleRate);
        const bool tooLong =
            utteranceLength >= qint64(longestUtterance * SpeechRecognizer::sampleRate);
        // confirm closes the decoder's utterance, so a new one is opened at once for the next
        // block; if either step fails, recognition ends.
        if ((paused || tooLong) && (!confirm(decoder) || !decoder.beginUtterance()))
            return;
    }
    if (speechStart)
        confirm(decoder);
}

// Follows whether the utterance holds speech. Until it does, blocks are only kept as a short
// lead-in, so the decoder hears speech with a little silence before it and never decodes a
// long stretch of silence.
bool MeetingAnalyzer::State::listen(SpeechDecoder &decoder, std::vector<qint16> block)
{
    const auto length = std::ssize(block);
    const bool speech = rootMeanSquare(block) >= speechLevel;
    if (!speechStart && !speech) {
        lead.push_back(std::move(block));
        leadLength += length;
        // Drops the oldest block while the others still cover the lead time. With blocks of 0.1
        // seconds, a fourth makes the first go, as three still give 0.3 seconds. A block on its
        // own is never dropped, however long it is.
        while (leadLength - std::ssize(lead.front()) >=
               qint64(leadSeconds * SpeechRecognizer::sampleRate)) {
            leadLength -= std::ssize(lead.front());
            lead.pop_front();
        }
        position += length;
        return true;
    }
    if (!speechStart) {
        // The start is that of the first loud block; the lead-in is decoded but does not move the
        // reported time earlier.
        speechStart = position;
        for (const std::vector<qint16> &kept : lead) {
            if (!decoder.process(kept))
                return false;
            utteranceLength += std::ssize(kept);
        }
        lead.clear();
        leadLength = 0;
    }
    if (!decoder.process(block))
        return false;
    silence = speech ? 0 : silence + length;
    position += length;
    utteranceLength += length;
    return true;
}

// Ends the utterance and reports its words as final; an utterance without speech or words
// reports nothing.
bool MeetingAnalyzer::State::confirm(SpeechDecoder &decoder)
{
    const auto words = decoder.endUtterance();
    if (!words)
        return false;
    const qint64 start = speechStart.value_or(position);
    const QString text = words->trimmed();
    // Empty text is still reported as final, which lets the recorder clear its unfinished words.
    if (!isCancelled())
        report({text, double(start) / SpeechRecognizer::sampleRate, true});
    utteranceLength = 0;
    speechStart.reset();
    silence = 0;
    heard.clear();
    return true;
}

void MeetingAnalyzer::State::report(const Result &result)
{
    if (onResult)
        onResult(result);
}

bool MeetingAnalyzer::State::isCancelled()
{
    const std::lock_guard guard(lock);
    return cancelled;
}

} // namespace talmora
