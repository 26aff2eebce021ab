/*
 * Runs one dictation at a time, from the microphone through on-device recognition to the
 * callbacks. start opens the recognition and then the recording that feeds it; finish lets the
 * recording go and waits for the final words, with a timer racing the recognition. cancel drops
 * everything and replaces m_run, the id that queued callbacks carry, so whatever an earlier run
 * left behind is ignored when it arrives.
 */
#include "Audio/SpeechCapture.h"

#include "Audio/OnDeviceTranscriptionSession.h"
#include "Meter/LevelMeter.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

const QString unavailableHere =
    u"English speech recognition is unavailable on this computer. install "
    u"Apple's English speech resources or use typed text. audio was "
    u"not sent to cloud speech."_s;
const QString unavailableNow =
    u"English speech recognition is unavailable right now. try again, or type your draft."_s;
const QString microphoneUnavailable =
    u"the selected microphone is unavailable. choose another input."_s;
const QString noMicrophone = u"no microphone is available. connect one and try again."_s;
const QString notFinalized =
    u"recognition did not finalize in time. review the recovered words before inserting."_s;
const QString cancelledText = u"speech recognition was cancelled."_s;
const QString englishLocale = u"en-US"_s;

} // namespace

SpeechCapture::SpeechCapture(AudioInput &input, SpeechRecognizer &recognizer, QObject *parent)
    : QObject(parent), m_input(input), m_recognizer(recognizer)
{
    m_finishTimer.setSingleShot(true);
    m_finishTimer.setInterval(finalWait);
}

SpeechCapture::~SpeechCapture()
{
    cancel();
}

QCoro::Task<std::expected<void, CaptureError>> SpeechCapture::start()
{
    // Ends a run in progress even if the checks below refuse the new one, and sets the fresh id
    // copied next.
    cancel();
    const QUuid runID = m_run;
    QPointer<SpeechCapture> self(this);

    // The desktop asks no permission for the microphone or for speech recognition; a refused
    // recording shows up when it starts.
    if (!m_recognizer.supportedLocales().contains(englishLocale) ||
        !m_recognizer.installedLocales().contains(englishLocale))
        co_return std::unexpected(CaptureError{unavailableHere});
    if (!m_recognizer.isAvailable())
        co_return std::unexpected(CaptureError{unavailableNow});

    // The last words survive cancel so that onFinish can still deliver them, so a new run has to
    // clear them here.
    m_lastText.clear();
    auto recognition = std::make_shared<OnDeviceTranscriptionSession>(
        SpokenLanguage::english(), false,
        [self, runID](const QString &text) {
            QMetaObject::invokeMethod(
                self,
                [self, runID, text] {
                    if (self)
                        self->handleResult(text, false, std::nullopt, runID);
                },
                Qt::QueuedConnection);
        },
        m_recognizer);
    m_recognition = recognition;
    const auto started = co_await recognition->start();
    // The object may be gone, or another start or cancel may have changed the run, during the
    // wait. self is tested first because m_run belongs to it. cancel is not called here, since it
    // would end the newer run.
    if (!self || m_run != runID)
        co_return std::unexpected(CaptureError{cancelledText});
    if (!started) {
        cancel();
        co_return std::unexpected(CaptureError{started.error().description});
    }

    // The recording's thread feeds the recognition directly; the level hops to this thread.
    auto recording = m_input.start(
        deviceID, 1024,
        [self, runID, recognition](const SharedAudioBuffer &buffer) {
            // The captured pointer keeps the session alive for this callback even after cancel
            // clears m_recognition.
            recognition->feed(buffer);
            const float value = LevelMeter::level(*buffer);
            QMetaObject::invokeMethod(
                self,
                [self, runID, value] {
                    // Tested on delivery, not on posting, because the run may end while the call
                    // is queued.
                    if (self && self->m_run == runID && self->onLevel)
                        self->onLevel(value);
                },
                Qt::QueuedConnection);
        },
        [self, runID] {
            QMetaObject::invokeMethod(
                self,
                [self, runID] {
                    if (self && self->m_run == runID)
                        Q_EMIT self->deviceLost();
                },
                Qt::QueuedConnection);
        });
    // The recognition is already running at this point, so a failed recording has to cancel it
    // too.
    if (!recording) {
        cancel();
        switch (recording.error().kind) {
        case AudioInput::StartError::Kind::deviceUnavailable:
            co_return std::unexpected(CaptureError{microphoneUnavailable});
        case AudioInput::StartError::Kind::noInput:
            co_return std::unexpected(CaptureError{noMicrophone});
        case AudioInput::StartError::Kind::failed:
            co_return std::unexpected(CaptureError{recording.error().description});
        }
    }
    m_engine = std::move(*recording);
    co_return {};
}

void SpeechCapture::finish()
{
    m_engine.reset();
    const QUuid runID = m_run;
    // A second finish in the same run doesn't ask for the final words again, but it does restart
    // the timer below.
    if (m_recognition && !m_finishing) {
        m_finishing = true;
        awaitFinal(runID);
    }
    // Removes the connection of an earlier finish, so handlers don't pile up on the reused timer.
    m_finishTimer.disconnect(this);
    connect(&m_finishTimer, &QTimer::timeout, this, [this, runID] { finishTimedOut(runID); });
    m_finishTimer.start();
}

// Ends the recognition's input and hands its final words to handleResult, as the platform's
// recognition callback does; the two-second wait of finish races it.
QCoro::Task<> SpeechCapture::awaitFinal(QUuid runID)
{
    QPointer<SpeechCapture> self(this);
    // A copy of its own, because cancel may clear m_recognition while this waits.
    const std::shared_ptr<OnDeviceTranscriptionSession> recognition = m_recognition;
    // The minute is far longer than the timer's wait, so normally the timer decides how long the
    // user waits.
    const auto finished = co_await recognition->finish(std::chrono::minutes(1));
    // The words may be ready before finish returns; they still arrive later, as a callback.
    QMetaObject::invokeMethod(
        self,
        [self, runID, finished] {
            if (!self)
                return;
            if (finished)
                self->handleResult(finished->text, true, std::nullopt, runID);
            else
                self->handleResult(std::nullopt, true, finished.error().description, runID);
        },
        Qt::QueuedConnection);
}

void SpeechCapture::handleResult(const std::optional<QString> &text, bool done,
                                 const std::optional<QString> &problem, QUuid runID)
{
    if (m_run != runID)
        return;
    // A missing or empty result keeps the earlier words: after the partial "hello wor" and then an
    // error, onFinish gets "hello wor" together with the problem.
    if (text && !text->isEmpty()) {
        m_lastText = *text;
        if (onPartial)
            onPartial(m_lastText);
    }
    if (done) {
        // Comes before onFinish, so the timer can't report this run again and a new run started
        // inside the callback isn't cancelled.
        cancel();
        if (onFinish)
            onFinish(m_lastText, problem);
    }
}

void SpeechCapture::finishTimedOut(QUuid runID)
{
    if (m_run != runID)
        return;
    cancel();
    if (onFinish)
        onFinish(m_lastText, notFinalized);
}

void SpeechCapture::cancel()
{
    // From here on, results, levels and timeouts that carry the old id no longer match.
    m_run = QUuid::createUuid();
    m_finishTimer.stop();
    m_engine.reset();
    m_finishing = false;
    // The member is emptied first, so a repeated cancel finds no session. The empty callback holds
    // the session until its own cancel completes.
    if (const std::shared_ptr<OnDeviceTranscriptionSession> recognition =
            std::exchange(m_recognition, nullptr))
        QCoro::connect(recognition->cancel(), this, [recognition] {});
}

} // namespace talmora
