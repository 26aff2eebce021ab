// The model's writing choices, the per-application choices and the route summaries.
#include "Model/AppModel.h"

#include "Codec/JsonCodec.h"
#include "Defaults.h"
#include "Model/AppModelTexts.h"
#include "Shared/SharedStore.h"

#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// Gives the line shown for a readiness, or nullopt for ready. The switch has no default, so a
// compiler that warns about unhandled enumerators points here when one is added.
std::optional<QString> AppModel::readinessText(RewriteReadiness readiness)
{
    switch (readiness) {
    case RewriteReadiness::empty:
        return u"say or type something first."_s;
    case RewriteReadiness::signedOut:
        return u"sign in to rewrite."_s;
    case RewriteReadiness::unverified:
        return QString(verifyAccountText);
    case RewriteReadiness::inactive:
        return u"your account is not active. check your account before rewriting."_s;
    case RewriteReadiness::noConsent:
        return u"allow sharing with OpenAI to rewrite."_s;
    case RewriteReadiness::ready:
        break;
    }
    return std::nullopt;
}

// Sets and stores the mode alone; setProcessingMode is the one that also resets choices. As in the
// setters below, the flag keeps values just read from the store from being written back.
void AppModel::setProcessingModeValue(DictationProcessingMode mode)
{
    publish(m_processingMode, mode, &AppModel::processingModeChanged);
    if (!m_refreshingWritingPreferences)
        m_store->setProcessingMode(mode);
}

void AppModel::setPolish(PolishLevel polish)
{
    publish(m_polish, polish, &AppModel::polishChanged);
    if (!m_refreshingWritingPreferences)
        m_store->setPolishLevel(polish);
}

void AppModel::setStyleID(const QString &id)
{
    publish(m_styleID, id, &AppModel::styleIDChanged);
    if (m_refreshingWritingPreferences)
        return;
    m_store->setToneID(id);
    refreshWritingPreferences();
}

// A change of format brings that format's own tone, language, casing and punctuation with it: the
// id is stored first, then refreshWritingPreferences reads the preferences kept under it and
// publishes them.
void AppModel::setShapeID(const QString &id)
{
    publish(m_shapeID, id, &AppModel::shapeIDChanged);
    if (m_refreshingWritingPreferences)
        return;
    m_store->setOutputShapeID(id);
    refreshWritingPreferences();
}

// Casing, punctuation and target language are kept per format, so their setters read the stored
// format's preferences, change one field and write them back. Writing a fresh record instead would
// lose the other fields.
void AppModel::setCasing(Casing casing)
{
    publish(m_casing, casing, &AppModel::casingChanged);
    if (m_refreshingWritingPreferences)
        return;
    const QString format = m_store->outputShapeID();
    FormatWritingPreferences preferences = m_store->formatPreferences(format);
    preferences.casing = casing;
    m_store->setFormatPreferences(preferences, format);
    refreshWritingPreferences();
}

void AppModel::setPunctuation(PunctuationStyle punctuation)
{
    publish(m_punctuation, punctuation, &AppModel::punctuationChanged);
    if (m_refreshingWritingPreferences)
        return;
    const QString format = m_store->outputShapeID();
    FormatWritingPreferences preferences = m_store->formatPreferences(format);
    preferences.punctuation = punctuation;
    m_store->setFormatPreferences(preferences, format);
    refreshWritingPreferences();
}

void AppModel::setTargetLanguage(TargetLanguage language)
{
    publish(m_targetLanguage, language, &AppModel::targetLanguageChanged);
    if (m_refreshingWritingPreferences)
        return;
    const QString format = m_store->outputShapeID();
    FormatWritingPreferences preferences = m_store->formatPreferences(format);
    preferences.outputLanguageOverride = language;
    m_store->setFormatPreferences(preferences, format);
    refreshWritingPreferences();
}

// Stored without a format id, unlike the target language, so a change of format does not bring
// another spoken language with it.
void AppModel::setSpokenLanguage(const SpokenLanguage &language)
{
    publish(m_spokenLanguage, language, &AppModel::spokenLanguageChanged);
    if (m_refreshingWritingPreferences)
        return;
    m_store->setSpokenLanguage(language);
    refreshWritingPreferences();
}

// Loads the model from the store through the setters, which publish each value. With the flag up
// they publish and stop there; without it, setters such as setShapeID would store and refresh
// again, calling each other without end.
void AppModel::refreshWritingPreferences()
{
    if (m_refreshingWritingPreferences)
        return;
    m_refreshingWritingPreferences = true;
    const QString format = m_store->outputShapeID();
    const FormatWritingPreferences preferences = m_store->formatPreferences(format);
    setShapeID(format);
    setStyleID(preferences.toneID);
    setTargetLanguage(
        preferences.outputLanguageOverride.value_or(m_store->defaultOutputLanguage()));
    setCasing(preferences.casing);
    setPunctuation(preferences.punctuation);
    setPolish(m_store->polishLevel());
    setProcessingModeValue(m_store->processingMode());
    m_refreshingWritingPreferences = false;
}

// Going local first resets the stored writing choices and publishes them. The mode is set last
// because the refresh publishes whichever mode the store holds.
void AppModel::setProcessingMode(DictationProcessingMode mode)
{
    if (mode == DictationProcessingMode::local) {
        m_store->resetWritingChoices();
        refreshWritingPreferences();
    }
    setProcessingModeValue(mode);
}

// Ignored while the model is busy or capturing. A language other than the default needs both
// consents: with one missing, the language stays as it was and settings open. Choosing the default
// language does not touch the online speech setting.
void AppModel::chooseSpokenLanguage(const SpokenLanguage &language)
{
    if (m_busy || m_captureState != CaptureState::idle)
        return;
    if (language.code != SpokenLanguage::defaultCode) {
        if (!(m_consent && m_cloudAudioConsent)) {
            reportProblem(language.name +
                          " needs online speech and permission to send audio. review voice "
                          "settings."_L1);
            showGeneralSettings();
            return;
        }
        setCloudSpeech(true);
    }
    setSpokenLanguage(language);
}

// The model's own choices, with the style and shape ids looked up as full records.
// frontmostAppWriting returns this as it is, or resolves an application's saved choices against
// it.
DictationWriting AppModel::currentWriting()
{
    return DictationWriting{
        m_processingMode, m_store->mode(m_styleID), m_store->shape(m_shapeID), m_polish, m_casing,
        m_punctuation,    m_spokenLanguage,         m_targetLanguage,          {}};
}

// When this program is itself in front, the remembered application is meant. With process 40 as
// our own and in front, and process 52 remembered, the record for 52 is returned; with none
// remembered, nullopt.
std::optional<RunningApplication> AppModel::applicationInFront() const
{
    std::optional<RunningApplication> front =
        m_environment.frontmostApplication ? m_environment.frontmostApplication() : std::nullopt;
    if (front && front->processIdentifier == m_environment.processID)
        return m_previousApp;
    return front;
}

// The record is replaced on each call, but the signal depends on process id, bundle id and name
// alone. The same application with a different window is therefore kept without a signal.
void AppModel::setPreviousApp(const std::optional<RunningApplication> &app)
{
    const auto shown = [](const std::optional<RunningApplication> &running) {
        return running
                   ? std::optional(std::tuple(running->processIdentifier, running->bundleIdentifier,
                                              running->localizedName))
                   : std::nullopt;
    };
    const bool changed = shown(app) != shown(m_previousApp);
    m_previousApp = app;
    if (changed)
        Q_EMIT previousAppChanged();
}

std::optional<QString> AppModel::frontBundleID() const
{
    const std::optional<RunningApplication> front = applicationInFront();
    if (!front || front->bundleIdentifier.isEmpty())
        return std::nullopt;
    return front->bundleIdentifier;
}

// For the bundle id "a/b c" the last part is "a%2Fb%20c". Reading, storing and clearing all build
// their key here, since a key made another way would miss the saved choices.
QString AppModel::writingChoicesKey(const QString &bundleID) const
{
    // The id is the other application's own text: encoded, so it cannot reshape the key.
    return "mac.writing."_L1 + ownerKeyPart() + u'.' +
           QString::fromLatin1(QUrl::toPercentEncoding(bundleID));
}

// Gives nullopt for a missing or empty bundle id, for no data, for data that does not decode to an
// object, and for an object with a value that is not a string: one such value rejects the whole
// set. An empty object still counts as saved and gives an empty set.
std::optional<DictationWriting::SavedChoices>
AppModel::savedWritingChoices(const std::optional<QString> &bundleID) const
{
    if (!bundleID || bundleID->isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> data = m_defaults->data(writingChoicesKey(*bundleID));
    const std::optional<QJsonObject> object = data ? json::decodeObject(*data) : std::nullopt;
    if (!object)
        return std::nullopt;
    DictationWriting::SavedChoices choices;
    for (auto entry = object->begin(); entry != object->end(); ++entry) {
        if (!entry.value().isString())
            return std::nullopt;
        choices.insert(entry.key(), entry.value().toString());
    }
    return choices;
}

// Replaces whatever was stored for the application, so callers pass the whole set. That is why
// useAIRewrite reads the old set before changing one key.
void AppModel::storeWritingChoices(const QString &bundleID,
                                   const DictationWriting::SavedChoices &choices)
{
    QJsonObject object;
    for (auto entry = choices.begin(); entry != choices.end(); ++entry)
        object.insert(entry.key(), entry.value());
    m_defaults->setValue(writingChoicesKey(bundleID), json::encode(QJsonValue(object)));
}

// Choices saved for the application in front are resolved against the model's own; with none
// saved, the model's own are used.
DictationWriting AppModel::frontmostAppWriting()
{
    const std::optional<DictationWriting::SavedChoices> saved =
        savedWritingChoices(frontBundleID());
    if (!saved)
        return currentWriting();
    return DictationWriting::resolve(*saved, currentWriting(), m_store->modes(), m_store->shapes());
}

void AppModel::saveWritingChoicesForApp()
{
    const std::optional<RunningApplication> front = applicationInFront();
    const std::optional<QString> bundleID = frontBundleID();
    if (!bundleID)
        return;
    Q_EMIT changed();
    // Values go in as their raw text because savedWritingChoices accepts strings only. The spoken
    // language is not among the seven keys, so it stays the model's own whichever application is
    // in front.
    storeWritingChoices(
        *bundleID, {
                       {DictationWriting::processingKey,
                        m_processingMode == DictationProcessingMode::ai ? u"ai"_s : u"local"_s},
                       {DictationWriting::styleKey, m_styleID},
                       {DictationWriting::shapeKey, m_shapeID},
                       {DictationWriting::languageKey, m_targetLanguage.toRaw()},
                       {DictationWriting::polishKey, m_polish.toRaw()},
                       {DictationWriting::casingKey, m_casing.toRaw()},
                       {DictationWriting::punctuationKey,
                        m_punctuation == PunctuationStyle::minimal ? u"minimal"_s : u"standard"_s},
                   });
    showPassingMessage("writing choices saved for "_L1 +
                       front->localizedName.value_or(u"this app"_s) + u'.');
}

void AppModel::clearWritingChoicesForApp()
{
    const std::optional<QString> bundleID = frontBundleID();
    if (!bundleID)
        return;
    Q_EMIT changed();
    m_defaults->remove(writingChoicesKey(*bundleID));
    showPassingMessage(u"this app will use your default writing choices."_s);
}

// Changes the saved set of the application in front if it has one, leaving the model's own choices
// alone. Without a saved set, the model itself goes local.
void AppModel::useLocalProcessing()
{
    if (!operationsAtRest())
        return;
    const std::optional<QString> bundleID = frontBundleID();
    std::optional<DictationWriting::SavedChoices> saved = savedWritingChoices(bundleID);
    if (!saved) {
        setProcessingMode(DictationProcessingMode::local);
        return;
    }
    // Besides the mode, the set goes back to the default style and shape, light polish and the
    // language as transcribed. Its saved casing and punctuation are kept.
    saved->insert(DictationWriting::processingKey, u"local"_s);
    saved->insert(DictationWriting::styleKey, WritingMode::defaultID.toString());
    saved->insert(DictationWriting::shapeKey, OutputShape::defaultID.toString());
    saved->insert(DictationWriting::polishKey, u"light"_s);
    saved->insert(DictationWriting::languageKey, u"asTranscribed"_s);
    Q_EMIT changed();
    // bundleID holds a value here, because savedWritingChoices gives nullopt without one and the
    // method has then already returned.
    storeWritingChoices(*bundleID, *saved);
}

// In a saved set only the processing key changes, so local with style x becomes ai with style x.
// The choices useLocalProcessing resets are not brought back.
void AppModel::useAIRewrite()
{
    if (!operationsAtRest())
        return;
    const std::optional<QString> bundleID = frontBundleID();
    std::optional<DictationWriting::SavedChoices> saved = savedWritingChoices(bundleID);
    if (!saved) {
        setProcessingMode(DictationProcessingMode::ai);
        return;
    }
    saved->insert(DictationWriting::processingKey, u"ai"_s);
    Q_EMIT changed();
    storeWritingChoices(*bundleID, *saved);
}

// Names the application in front only if it has a saved set, so a name here means that set is in
// use and not the model's own choices.
std::optional<QString> AppModel::writingChoicesAppName()
{
    const std::optional<RunningApplication> front = applicationInFront();
    if (!front || !savedWritingChoices(front->bundleIdentifier))
        return std::nullopt;
    return front->localizedName.value_or(u"this app"_s);
}

// The default style, normal casing and standard punctuation read as "natural · normal caps ·
// standard punctuation". The default style is called natural whatever name the store gives it.
QString AppModel::writingSummary()
{
    const QString tone =
        m_styleID == WritingMode::defaultID ? u"natural"_s : m_store->mode(m_styleID).name;
    QString casing;
    switch (m_casing) {
    case Casing::normal:
        casing = u"normal caps"_s;
        break;
    case Casing::lowercase:
        casing = u"lowercase"_s;
        break;
    case Casing::uppercase:
        casing = u"uppercase"_s;
        break;
    }
    const QString punctuation =
        m_punctuation == PunctuationStyle::minimal ? u"minimal"_s : u"standard"_s;
    return tone + u" · "_s + casing + u" · "_s + punctuation + " punctuation"_L1;
}

// Keeps one route's details for the getters below, which prefer them while a dictation runs.
// Switching to another application midway then does not change what they report.
void AppModel::setCapturedRoute(std::optional<DictationRoute> route, std::optional<QString> format,
                                std::optional<QString> speech, std::optional<QString> destination)
{
    m_capturedDictationRoute = std::move(route);
    m_capturedFormatSummary = std::move(format);
    m_capturedSpeechRouteSummary = std::move(speech);
    m_capturedRouteDestination = std::move(destination);
}

namespace {

// No operations object counts as no dictation running.
bool dictationRuns(const Operations *operations)
{
    return operations && operations->runsDictation();
}

} // namespace

// Outside a dictation, or with no summary captured, this describes the application in front,
// including its saved choices.
QString AppModel::formatSummary()
{
    if (dictationRuns(m_environment.operations) && m_capturedFormatSummary)
        return *m_capturedFormatSummary;
    const DictationWriting writing = frontmostAppWriting();
    return writing.shape.chipLabel() + u" · "_s + writing.target.title(writing.spoken);
}

QString AppModel::speechRouteSummary() const
{
    if (dictationRuns(m_environment.operations) && m_capturedSpeechRouteSummary)
        return *m_capturedSpeechRouteSummary;
    return m_cloudSpeech ? u"Speech: OpenAI · audio uploaded · network wait"_s
                         : u"Speech: on this computer · no network wait"_s;
}

DictationRoute AppModel::dictationRoute()
{
    if (dictationRuns(m_environment.operations) && m_capturedDictationRoute)
        return *m_capturedDictationRoute;
    return frontmostAppWriting().route();
}

// During a dictation a missing captured destination is returned as missing. Unlike the summaries
// above, it is not filled in from the application now in front.
std::optional<QString> AppModel::routeDestinationName()
{
    if (dictationRuns(m_environment.operations))
        return m_capturedRouteDestination;
    return writingChoicesAppName();
}

// A route that does not use AI needs no account, so it is ready even when signed out.
AppModel::RewriteReadiness AppModel::rewriteReadiness(const DictationWriting &writing)
{
    if (writing.route().processing != DictationProcessingMode::ai)
        return RewriteReadiness::ready;
    return accountReadiness();
}

// The first failing check decides, so a signed-out user is told to sign in before consent comes
// up. The session is tested before its fields are read.
AppModel::RewriteReadiness AppModel::accountReadiness() const
{
    if (!m_session)
        return RewriteReadiness::signedOut;
    if (!m_session->userId)
        return RewriteReadiness::unverified;
    if (m_session->status != AccountStatus::active)
        return RewriteReadiness::inactive;
    // Consent has to be held by both the model and the store; either one alone still gives
    // noConsent.
    if (!m_consent || !m_store->hasAISharingConsent())
        return RewriteReadiness::noConsent;
    return RewriteReadiness::ready;
}

// While a dictation runs, only the conflict in its captured route counts and the account is not
// looked at. Otherwise a conflict between the choices is reported ahead of an account problem.
std::optional<QString> AppModel::rewriteBlockedReason()
{
    if (dictationRuns(m_environment.operations))
        return m_capturedDictationRoute ? m_capturedDictationRoute->conflict : std::nullopt;
    const DictationWriting writing = frontmostAppWriting();
    if (std::optional<QString> conflict = writing.conflict())
        return conflict;
    return readinessText(rewriteReadiness(writing));
}

// Judges the model's own choices, even if the application in front has a saved set or a dictation
// is running; rewriteBlockedReason takes both into account.
std::optional<QString> AppModel::writingRouteProblem()
{
    const DictationWriting writing = currentWriting();
    if (std::optional<QString> conflict = writing.route().conflict)
        return conflict;
    return readinessText(rewriteReadiness(writing));
}

// Gives the store's copy of each built-in format, in the built-ins' order. With built-ins a and b
// and stored formats b, x, a, the result is a, b. A built-in the store lacks is left out.
QList<OutputShape> AppModel::builtInFormats()
{
    const QList<OutputShape> stored = m_store->shapes();
    QList<OutputShape> formats;
    for (const OutputShape &builtIn : OutputShape::builtIns()) {
        const auto found = std::ranges::find(stored, builtIn.id, &OutputShape::id);
        if (found != stored.end())
            formats.append(*found);
    }
    return formats;
}

// Gives the stored formats that builtInFormats does not: those whose id matches no built-in, in
// stored order. From b, x, a with built-ins a and b, only x is left.
QList<OutputShape> AppModel::formatChoices()
{
    QList<OutputShape> formats = m_store->shapes();
    formats.removeIf([](const OutputShape &format) {
        return std::ranges::any_of(OutputShape::builtIns(), [&](const OutputShape &builtIn) {
            return builtIn.id == format.id;
        });
    });
    return formats;
}

} // namespace talmora
