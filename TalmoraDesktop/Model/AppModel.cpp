// The model's state, initialisation, persisted preferences and status line.
#include "Model/AppModel.h"

#include "Audio/AudioCapture.h"
#include "Defaults.h"
#include "Desktop/Feedback.h"
#include "Meeting/MeetingSession.h"
#include "Meter/LevelMeter.h"
#include "Model/AppModelKeys.h"
#include "Model/LiveMeetingSession.h"
#include "Model/OperationController.h"
#include "Service/ProxyClient.h"
#include "Shared/SharedStore.h"
#include "Sounds.h"
#include "Sync/AccountSync.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <future>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

AppModel::Environment AppModel::Environment::live()
{
    Environment environment;
    environment.serviceURL = ProxyClient::serviceBaseURL();
    environment.processID = QCoreApplication::applicationPid();
    // The devices are listed anew on each call, so a microphone plugged in later is found.
    environment.inputDevices = [] { return InputDevice::present(AudioInput::shared()); };
    return environment;
}

QList<AppModel::InputDevice> AppModel::InputDevice::present(AudioInput &input)
{
    QList<InputDevice> devices;
    for (const Microphone &microphone : Microphone::available(input))
        devices.append({Microphone::number(microphone.id), microphone.uid});
    return devices;
}

AppModel::AppModel(QObject *parent) : AppModel(Environment::live(), parent) {}

// The network session and the operations are in place before initialize(), which builds the sync
// on that session. The operation handlers are connected last, so no operation reports into a model
// that is only half set up.
AppModel::AppModel(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_meter(new LevelMeter(this)),
      m_feedback(std::make_unique<Feedback>(m_environment.sounds ? *m_environment.sounds
                                                                 : Sounds::shared()))
{
    // A network session passed in stays the caller's; only one made here is owned and destroyed by
    // the model.
    if (m_environment.session) {
        m_httpSession = m_environment.session;
    } else {
        m_ownHttpSession = std::make_unique<QNetworkAccessManager>();
        m_httpSession = m_ownHttpSession.get();
    }
    if (!m_environment.operations)
        m_environment.operations = new OperationController(this);
    initialize();
    connectOperations();
}

// The sync goes before the store it works on: closing the network session ends its request, and
// the run that resumes then must find no sync to report to rather than a store that is gone.
AppModel::~AppModel()
{
    delete std::exchange(m_sync, nullptr);
}

// Built on first use. An entry already in the environment is left alone, so a session supplied
// there is not replaced by the one made here.
MeetingSession &AppModel::meeting()
{
    if (!m_meeting) {
        m_meeting = m_environment.makeMeeting ? m_environment.makeMeeting(*this)
                                              : LiveMeetingSession::make(*this);
        if (!m_environment.meeting)
            m_environment.meeting = m_meeting.get();
    }
    return *m_meeting;
}

// The order matters: the settings come first because reading the session asks them whether the
// user signed out, the store and the session come before the sync, and the account is loaded
// before the preferences are applied.
void AppModel::initialize()
{
    m_defaults = Defaults::open(QString(localSuite));
    // The suite name is fixed and valid; without the user's folders nothing can work.
    if (!m_defaults)
        qFatal("the local settings suite cannot be opened");
    std::future<std::optional<AuthSession>> stored = readStoredSession();
    m_store = SharedStore::create(QString(localSuite));
    if (!m_store)
        qFatal("the local settings suite cannot be opened");
    m_consent = m_store->hasAISharingConsent();
    m_hintDismissed = m_defaults->boolean(QString(hintDismissedKey)).value_or(false);
    refreshWritingPreferences();

    // Waits for the keyring read to end. The session must be set before any account key is built,
    // since ownerKeyPart() takes the user id from it and would otherwise give the guest's key.
    setSession(stored.get());

    m_sync = new AccountSync(m_store->accountData(), *m_httpSession, this);
    // The guarded pointer keeps a late report from reaching a model that is gone.
    m_sync->setOnAccountDeleted([self = QPointer<AppModel>(this)] {
        if (self)
            self->handleAccountDeleted();
    });
    loadAccount();
    refreshAccount();

    setSpokenLanguage(m_store->spokenLanguage());
    applyStoredPreferences();
    explainRewriteOnce();
}

// Opening the keyring's encrypted session takes a key exchange with its daemon: the read runs on a
// thread of its own while the local store opens, and nothing sees the session before it ends.
// After signing out the keyring is not asked at all, so a locked one asks for no password.
std::future<std::optional<AuthSession>> AppModel::readStoredSession() const
{
    if (m_defaults->boolean(QString(signedOutKey)).value_or(false)) {
        // A future that is ready at once lets initialize() treat both cases alike.
        std::promise<std::optional<AuthSession>> signedOut;
        signedOut.set_value(std::nullopt);
        return signedOut.get_future();
    }
    return std::async(std::launch::async, &AuthSessionStore::loadStoredSession);
}

// The setters write each value back, so the defaults used on a first start are stored as well.
void AppModel::applyStoredPreferences()
{
    setAutomaticInsertion(m_defaults->boolean(QString(autoInsertKey)).value_or(true));
    setSounds(m_defaults->boolean(QString(soundsKey)).value_or(true));
    const qint64 microphone = m_defaults->integer(QString(microphoneKey)).value_or(0);
    // Below 1, or beyond a device id's range, is the system default.
    const bool inRange = microphone >= 1 && microphone <= qint64(UINT32_MAX);
    // The range is checked before the conversion because quint32 wraps: 4294967297 would turn into
    // 1 and pick some other device.
    setMicrophoneID(inRange ? quint32(microphone) : 0);
}

// Explains rewriting once to someone who has used the app before, judged by a dismissed hint or an
// existing history. The flags are set in either case, so a new user does not get the explanation
// on a later start.
void AppModel::explainRewriteOnce()
{
    if (m_defaults->boolean(QString(rewriteExplainedKey)).value_or(false))
        return;
    if (m_hintDismissed || !m_store->history().isEmpty()) {
        const DictationWriting writing = currentWriting();
        // Settings in conflict count as rewriting too, even if the processing mode itself is not
        // the AI one.
        const bool rewrites =
            writing.processing == DictationProcessingMode::ai || writing.conflict().has_value();
        setMessage(rewrites
                       ? u"talmora types where your cursor is. rewriting uses your chosen "
                         "style when you are signed in and sharing is on."_s
                       : u"clean dictation finishes on this computer. choose a tone, format or "
                         "translation when you want a rewrite."_s);
    }
    m_defaults->setValue(QString(rewriteExplainedKey), true);
    m_defaults->setValue(QString(insertionExplainedKey), true);
}

QString AppModel::ownerKeyPart() const
{
    const QString owner = m_session && m_session->userId ? *m_session->userId : u"guest"_s;
    // The id comes from the service: encoded, and without dots, so that it cannot reshape a
    // key or run into the part after it.
    return QString::fromLatin1(QUrl::toPercentEncoding(owner, {}, "."));
}

QString AppModel::accountDefaultsKey(QStringView name) const
{
    // For a guest, the name "cloud" gives "mac.cloud.guest".
    return "mac."_L1 + name.toString() + u'.' + ownerKeyPart();
}

void AppModel::setAutomaticInsertion(bool value)
{
    publish(m_automaticInsertion, value, &AppModel::automaticInsertionChanged);
    m_defaults->setValue(QString(autoInsertKey), value);
}

void AppModel::setSounds(bool value)
{
    publish(m_sounds, value, &AppModel::soundsChanged);
    m_defaults->setValue(QString(soundsKey), value);
    // Turning sounds off also silences one that is still playing.
    if (!value)
        m_feedback->stopAll();
}

// Stored under the current owner's key, so the session must already be the right one when this is
// called.
void AppModel::setCleanup(bool value)
{
    publish(m_cleanup, value, &AppModel::cleanupChanged);
    m_defaults->setValue(accountDefaultsKey(u"rewriteDictation"), value);
}

void AppModel::setCloudSpeech(bool value)
{
    publish(m_cloudSpeech, value, &AppModel::cloudSpeechChanged);
    m_defaults->setValue(accountDefaultsKey(u"cloud"), value);
}

void AppModel::setCloudAudioConsent(bool value)
{
    // Read before publish() changes the member. Only the step from true to false cancels a running
    // operation; setting false again, as when loading a stored value, cancels nothing.
    const bool previous = m_cloudAudioConsent;
    publish(m_cloudAudioConsent, value, &AppModel::cloudAudioConsentChanged);
    m_defaults->setValue(accountDefaultsKey(u"cloudConsent"), value);
    if (previous && !value) {
        cancelOperation(false);
        setBusy(false);
    }
}

// Stores the number and, if the device is present, its uid, which chosenMicrophone() prefers. An
// id that is not in the list leaves the stored uid alone, so starting with the microphone
// unplugged does not lose the choice. 0 means the system default and removes the uid.
void AppModel::setMicrophoneID(quint32 value)
{
    publish(m_microphoneID, value, &AppModel::microphoneIDChanged);
    m_defaults->setValue(QString(microphoneKey), qint64(value));
    if (value == 0) {
        m_defaults->remove(QString(microphoneUIDKey));
        return;
    }
    const QList<InputDevice> devices = inputDevices();
    const auto device = std::ranges::find(devices, value, &InputDevice::id);
    if (device != devices.end())
        m_defaults->setValue(QString(microphoneUIDKey), device->uid);
}

QList<AppModel::InputDevice> AppModel::inputDevices() const
{
    return m_environment.inputDevices ? m_environment.inputDevices() : QList<InputDevice>();
}

// Has three results: a device, an empty optional for the system default, or an error text. The
// stored uid decides before the number, so a microphone saved as number 7 and now listed as 12 is
// still found.
std::expected<std::optional<AppModel::InputDevice>, QString>
AppModel::chosenMicrophone(const QList<InputDevice> &devices) const
{
    if (const std::optional<QString> uid = m_defaults->text(QString(microphoneUIDKey))) {
        const auto device = std::ranges::find(devices, *uid, &InputDevice::uid);
        // A chosen microphone that is missing is an error; recording does not move to another
        // input unnoticed.
        if (device == devices.end())
            return std::unexpected(
                u"the selected microphone is disconnected. choose an available input in settings."_s);
        return *device;
    }
    if (m_microphoneID == 0)
        return std::nullopt;
    if (const auto device = std::ranges::find(devices, m_microphoneID, &InputDevice::id);
        device != devices.end())
        return *device;
    return std::unexpected(
        u"the selected microphone is unavailable. choose an input in settings."_s);
}

std::expected<std::optional<quint32>, QString> AppModel::resolveMicrophone() const
{
    const auto chosen = chosenMicrophone(inputDevices());
    if (!chosen)
        return std::unexpected(chosen.error());
    // The outer value tells success from error, the inner one a chosen device from the system
    // default.
    if (!*chosen)
        return std::nullopt;
    return (*chosen)->id;
}

// Makes the same choice as resolveMicrophone(), but names the device by its uid.
std::expected<std::optional<QByteArray>, QString> AppModel::microphoneSource() const
{
    const auto chosen = chosenMicrophone(inputDevices());
    if (!chosen)
        return std::unexpected(chosen.error());
    if (!*chosen)
        return std::nullopt;
    return (*chosen)->uid.toUtf8();
}

void AppModel::setHintDismissed(bool value)
{
    publish(m_hintDismissed, value, &AppModel::hintDismissedChanged);
}

void AppModel::setDictationHeld(bool value)
{
    publish(m_dictationHeld, value, &AppModel::dictationHeldChanged);
}

void AppModel::setMessage(const std::optional<QString> &message)
{
    publish(m_message, message, &AppModel::messageChanged);
    messageDidChange();
}

void AppModel::messageDidChange()
{
    // A passing message loses its mark as soon as something else is shown; otherwise a later
    // message could be taken for it and overwritten.
    if (m_message != m_passingMessage)
        m_passingMessage.reset();
}

void AppModel::showPassingMessage(const QString &text)
{
    // A passing message may replace nothing or another passing one, but not a lasting message such
    // as a reported problem.
    if (m_message && m_message != m_passingMessage)
        return;
    // Set before the message, so that messageDidChange(), called within setMessage(), finds the
    // two equal and keeps the mark.
    m_passingMessage = text;
    setMessage(text);
}

void AppModel::reportProblem(const QString &text)
{
    setMessage(text);
    setOutcome(Outcome::Kind::failed, text);
    handleFeedback(FeedbackCue::failure);
}

void AppModel::setOutcome(Outcome::Kind kind, const QString &text)
{
    // The new id tells apart two outcomes in a row with the same kind and text.
    publish(m_outcome, Outcome{QUuid::createUuid(), kind, text}, &AppModel::outcomeChanged);
}

void AppModel::setShowingTransform(bool showing)
{
    publish(m_showingTransform, showing, &AppModel::showingTransformChanged);
}

void AppModel::setTransformOperationID(const std::optional<QUuid> &id)
{
    publish(m_transformOperationID, id, &AppModel::transformChanged);
}

void AppModel::setScreenshotData(const std::optional<QByteArray> &data)
{
    publish(m_screenshotData, data, &AppModel::screenshotDataChanged);
}

void AppModel::setShowingScreenshot(bool showing)
{
    publish(m_showingScreenshot, showing, &AppModel::showingScreenshotChanged);
}

void AppModel::setSigningOut(bool signingOut)
{
    publish(m_signingOut, signingOut, &AppModel::signingOutChanged);
}

void AppModel::setBusy(bool busy)
{
    publish(m_busy, busy, &AppModel::busyChanged);
}

void AppModel::setCaptureState(CaptureState state)
{
    publish(m_captureState, state, &AppModel::captureStateChanged);
}

// Each handler holds a guarded pointer because the operations can come from the environment and
// may outlive the model.
void AppModel::connectOperations()
{
    const QPointer<AppModel> self(this);
    Operations::Handlers handlers;
    handlers.partial = [self](const QString &text) {
        if (self)
            self->handlePartial(text);
    };
    handlers.finalWords = [self](const QString &text) {
        if (self)
            self->handleFinalWords(text);
    };
    handlers.level = [self](float level) {
        if (self)
            self->handleLevel(level);
    };
    handlers.problem = [self](const QString &text) {
        if (self)
            self->handleProblem(text);
    };
    handlers.result = [self](const Operations::Result &result) {
        if (self)
            self->handleResult(result);
    };
    // Unlike the others, this handler does not check the pointer: it has to return a value, so
    // keepResultDurably() receives the pointer, which may be null, together with the callback.
    handlers.keep = [self](const Operations::Result &result, std::function<void()> durable) {
        return keepResultDurably(self, result, std::move(durable));
    };
    handlers.feedback = [self](FeedbackCue cue) {
        if (self)
            self->handleFeedback(cue);
    };
    handlers.stateChanged = [self](Operations::Phase phase) {
        if (self)
            self->operationStateChanged(phase);
    };
    m_environment.operations->setHandlers(std::move(handlers));
}

void AppModel::prepareSoundCues()
{
    m_feedback->prepareSounds();
}

void AppModel::cancelOperation(bool quiet)
{
    if (m_environment.operations)
        m_environment.operations->cancel(quiet);
}

void AppModel::cancelRunningOperation()
{
    // At rest the busy state is left as it is, since something other than an operation may have
    // set it.
    if (operationsAtRest())
        return;
    cancelOperation(false);
    setBusy(false);
}

bool AppModel::operationsAtRest() const
{
    // A model without operations counts as being at rest.
    return !m_environment.operations || m_environment.operations->isAtRest();
}

} // namespace talmora
