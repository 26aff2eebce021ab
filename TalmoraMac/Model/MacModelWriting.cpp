// The model's writing choices, the per-application choices and the route summaries.
#include "Model/MacModel.h"

#include "Codec/JsonCodec.h"
#include "Defaults.h"
#include "Model/MacModelTexts.h"
#include "Shared/SharedStore.h"

#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// Keeps the writing choices in step with the store, remembers a separate set per application, and
// describes the route a dictation takes. A setter publishes its value and saves it; refreshing
// runs the same setters in the other direction, with a flag that stops them from saving. A set
// saved for the application in front takes precedence over the general choices, and while a
// dictation runs the route summaries prefer what was captured for it. Readiness becomes text here,
// with nullopt for ready, so callers can treat a present value as the reason for a block.
std::optional<QString> MacModel::readinessText(RewriteReadiness readiness)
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

// Writes the mode without the reset that setProcessingMode does for local, which lets the refresh
// use it to publish the stored mode.
void MacModel::setProcessingModeValue(DictationProcessingMode mode)
{
    publish(m_processingMode, mode, &MacModel::processingModeChanged);
    if (!m_refreshingWritingPreferences)
        m_store->setProcessingMode(mode);
}

// The polish level is read from the store without naming a format, so a change needs no refresh of
// the format's preferences.
void MacModel::setPolish(PolishLevel polish)
{
    publish(m_polish, polish, &MacModel::polishChanged);
    if (!m_refreshingWritingPreferences)
        m_store->setPolishLevel(polish);
}

// The refresh after saving reads the choices back, so the model ends up showing what the store
// holds for the current format.
void MacModel::setStyleID(const QString &id)
{
    publish(m_styleID, id, &MacModel::styleIDChanged);
    if (m_refreshingWritingPreferences)
        return;
    m_store->setToneID(id);
    refreshWritingPreferences();
}

// Tone, output language, casing and punctuation are kept per format, so a new shape brings its
// own. Going from a format saved with lowercase to one saved with normal caps also changes
// m_casing, through the refresh.
void MacModel::setShapeID(const QString &id)
{
    publish(m_shapeID, id, &MacModel::shapeIDChanged);
    if (m_refreshingWritingPreferences)
        return;
    m_store->setOutputShapeID(id);
    refreshWritingPreferences();
}

// The format's whole preference record is read, changed in one field and written back, so its
// tone, punctuation and language survive. The record is found by the store's shape id, not by
// m_shapeID.
void MacModel::setCasing(Casing casing)
{
    publish(m_casing, casing, &MacModel::casingChanged);
    if (m_refreshingWritingPreferences)
        return;
    const QString format = m_store->outputShapeID();
    FormatWritingPreferences preferences = m_store->formatPreferences(format);
    preferences.casing = casing;
    m_store->setFormatPreferences(preferences, format);
    refreshWritingPreferences();
}

void MacModel::setPunctuation(PunctuationStyle punctuation)
{
    publish(m_punctuation, punctuation, &MacModel::punctuationChanged);
    if (m_refreshingWritingPreferences)
        return;
    const QString format = m_store->outputShapeID();
    FormatWritingPreferences preferences = m_store->formatPreferences(format);
    preferences.punctuation = punctuation;
    m_store->setFormatPreferences(preferences, format);
    refreshWritingPreferences();
}

// Picking a language sets an override on the current format. From then on the refresh uses it
// instead of the store's default output language for that format.
void MacModel::setTargetLanguage(TargetLanguage language)
{
    publish(m_targetLanguage, language, &MacModel::targetLanguageChanged);
    if (m_refreshingWritingPreferences)
        return;
    const QString format = m_store->outputShapeID();
    FormatWritingPreferences preferences = m_store->formatPreferences(format);
    preferences.outputLanguageOverride = language;
    m_store->setFormatPreferences(preferences, format);
    refreshWritingPreferences();
}

// The refresh does not read the spoken language back, so the value published here stands.
void MacModel::setSpokenLanguage(const SpokenLanguage &language)
{
    publish(m_spokenLanguage, language, &MacModel::spokenLanguageChanged);
    if (m_refreshingWritingPreferences)
        return;
    m_store->setSpokenLanguage(language);
    refreshWritingPreferences();
}

// The flag does two jobs: it turns away a nested refresh, and it keeps the setters below from
// saving. Without it, setShapeID would store the id it was just given and start another refresh
// from inside this one.
void MacModel::refreshWritingPreferences()
{
    if (m_refreshingWritingPreferences)
        return;
    m_refreshingWritingPreferences = true;
    const QString format = m_store->outputShapeID();
    const FormatWritingPreferences preferences = m_store->formatPreferences(format);
    setShapeID(format);
    setStyleID(preferences.toneID);
    // A format without an override follows the store's default output language.
    setTargetLanguage(
        preferences.outputLanguageOverride.value_or(m_store->defaultOutputLanguage()));
    setCasing(preferences.casing);
    setPunctuation(preferences.punctuation);
    setPolish(m_store->polishLevel());
    setProcessingModeValue(m_store->processingMode());
    // Has to be reached on every path once the flag is set. An early return above would leave the
    // setters publishing values without saving them.
    m_refreshingWritingPreferences = false;
}

// Choosing local also resets the stored writing choices. The mode is set last because the refresh
// publishes whatever mode the store holds, and the requested one must win.
void MacModel::setProcessingMode(DictationProcessingMode mode)
{
    if (mode == DictationProcessingMode::local) {
        m_store->resetWritingChoices();
        refreshWritingPreferences();
    }
    setProcessingModeValue(mode);
}

// A language other than the default needs both consents and switches cloud speech on before it is
// set. If a consent is missing, the language stays as it was and the settings open. Going back to
// the default language leaves cloud speech as it is.
void MacModel::chooseSpokenLanguage(const SpokenLanguage &language)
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

MacDictationWriting MacModel::currentWriting()
{
    return MacDictationWriting{
        m_processingMode, m_store->mode(m_styleID), m_store->shape(m_shapeID), m_polish, m_casing,
        m_punctuation,    m_spokenLanguage,         m_targetLanguage,          {}};
}

// When this process is itself in front, the previously used application is meant. Otherwise,
// bringing up our own window would make the per-application choices refer to ourselves.
std::optional<RunningApplication> MacModel::applicationInFront() const
{
    std::optional<RunningApplication> front =
        m_environment.frontmostApplication ? m_environment.frontmostApplication() : std::nullopt;
    if (front && front->processIdentifier == m_environment.processID)
        return m_previousApp;
    return front;
}

// The signal depends on process id, bundle id and name alone. The new value is stored either way,
// so a difference in another field is kept without a signal; going from none to none is no change.
void MacModel::setPreviousApp(const std::optional<RunningApplication> &app)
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

// An application without a bundle id counts as none, because the saved choices are keyed by that
// id.
std::optional<QString> MacModel::frontBundleID() const
{
    const std::optional<RunningApplication> front = applicationInFront();
    if (!front || front->bundleIdentifier.isEmpty())
        return std::nullopt;
    return front->bundleIdentifier;
}

// The owner part keeps one owner's choices apart from another's. A bundle id of "com.example/a"
// ends the key as "com.example%2Fa"; the encoded form is plain ASCII, so reading it as Latin-1
// loses nothing.
QString MacModel::writingChoicesKey(const QString &bundleID) const
{
    // The id is the other application's own text: encoded, so it cannot reshape the key.
    return "mac.writing."_L1 + ownerKeyPart() + u'.' +
           QString::fromLatin1(QUrl::toPercentEncoding(bundleID));
}

// Nullopt means there is no usable set, and callers then fall back to the general choices. One
// value that is not a string rejects the whole set rather than applying part of it. A decoded
// object with no entries still counts as a set.
std::optional<MacDictationWriting::SavedChoices>
MacModel::savedWritingChoices(const std::optional<QString> &bundleID) const
{
    if (!bundleID || bundleID->isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> data = m_defaults->data(writingChoicesKey(*bundleID));
    const std::optional<QJsonObject> object = data ? json::decodeObject(*data) : std::nullopt;
    if (!object)
        return std::nullopt;
    MacDictationWriting::SavedChoices choices;
    for (auto entry = object->begin(); entry != object->end(); ++entry) {
        if (!entry.value().isString())
            return std::nullopt;
        choices.insert(entry.key(), entry.value().toString());
    }
    return choices;
}

// Values are written as strings, which is the form savedWritingChoices insists on when reading
// them back.
void MacModel::storeWritingChoices(const QString &bundleID,
                                   const MacDictationWriting::SavedChoices &choices)
{
    QJsonObject object;
    for (auto entry = choices.begin(); entry != choices.end(); ++entry)
        object.insert(entry.key(), entry.value());
    m_defaults->setValue(writingChoicesKey(bundleID), json::encode(QJsonValue(object)));
}

// The general choices are the fallback without a saved set, and are also passed to the resolution
// of a saved one.
MacDictationWriting MacModel::frontmostAppWriting()
{
    const std::optional<MacDictationWriting::SavedChoices> saved =
        savedWritingChoices(frontBundleID());
    if (!saved)
        return currentWriting();
    return MacDictationWriting::resolve(*saved, currentWriting(), m_store->modes(),
                                        m_store->shapes());
}

// Records the model's general choices as they are now, replacing an earlier set for the same
// application. The spoken language is not part of the set.
void MacModel::saveWritingChoicesForApp()
{
    const std::optional<RunningApplication> front = applicationInFront();
    const std::optional<QString> bundleID = frontBundleID();
    if (!bundleID)
        return;
    Q_EMIT changed();
    storeWritingChoices(
        *bundleID, {
                       {MacDictationWriting::processingKey,
                        m_processingMode == DictationProcessingMode::ai ? u"ai"_s : u"local"_s},
                       {MacDictationWriting::styleKey, m_styleID},
                       {MacDictationWriting::shapeKey, m_shapeID},
                       {MacDictationWriting::languageKey, m_targetLanguage.toRaw()},
                       {MacDictationWriting::polishKey, m_polish.toRaw()},
                       {MacDictationWriting::casingKey, m_casing.toRaw()},
                       {MacDictationWriting::punctuationKey,
                        m_punctuation == PunctuationStyle::minimal ? u"minimal"_s : u"standard"_s},
                   });
    showPassingMessage("writing choices saved for "_L1 +
                       front->localizedName.value_or(u"this app"_s) + u'.');
}

// With the key gone, savedWritingChoices finds nothing and frontmostAppWriting returns the general
// choices again.
void MacModel::clearWritingChoicesForApp()
{
    const std::optional<QString> bundleID = frontBundleID();
    if (!bundleID)
        return;
    Q_EMIT changed();
    m_defaults->remove(writingChoicesKey(*bundleID));
    showPassingMessage(u"this app will use your default writing choices."_s);
}

// Without a saved set, the general mode goes local, which resets the stored choices. With one,
// just that application's set is edited and the general choices stay untouched.
void MacModel::useLocalProcessing()
{
    if (!operationsAtRest())
        return;
    const std::optional<QString> bundleID = frontBundleID();
    std::optional<MacDictationWriting::SavedChoices> saved = savedWritingChoices(bundleID);
    if (!saved) {
        setProcessingMode(DictationProcessingMode::local);
        return;
    }
    // Entries not named here, such as casing and punctuation, keep their saved values. The bundle
    // id can be dereferenced below because a set is never returned without one.
    saved->insert(MacDictationWriting::processingKey, u"local"_s);
    saved->insert(MacDictationWriting::styleKey, WritingMode::defaultID.toString());
    saved->insert(MacDictationWriting::shapeKey, OutputShape::defaultID.toString());
    saved->insert(MacDictationWriting::polishKey, u"light"_s);
    saved->insert(MacDictationWriting::languageKey, u"asTranscribed"_s);
    Q_EMIT changed();
    storeWritingChoices(*bundleID, *saved);
}

// In a saved set, just the processing entry changes. After useLocalProcessing has set polish to
// "light", switching back to AI leaves it at "light"; the earlier choices are not restored.
void MacModel::useAIRewrite()
{
    if (!operationsAtRest())
        return;
    const std::optional<QString> bundleID = frontBundleID();
    std::optional<MacDictationWriting::SavedChoices> saved = savedWritingChoices(bundleID);
    if (!saved) {
        setProcessingMode(DictationProcessingMode::ai);
        return;
    }
    saved->insert(MacDictationWriting::processingKey, u"ai"_s);
    Q_EMIT changed();
    storeWritingChoices(*bundleID, *saved);
}

// A name is returned just when the application has a usable saved set, so its presence also tells
// that the general choices are overridden.
std::optional<QString> MacModel::writingChoicesAppName()
{
    const std::optional<RunningApplication> front = applicationInFront();
    if (!front || !savedWritingChoices(front->bundleIdentifier))
        return std::nullopt;
    return front->localizedName.value_or(u"this app"_s);
}

// Describes the general choices, not those saved for the application in front. The default style
// with lowercase and standard punctuation reads "natural · lowercase · standard punctuation".
QString MacModel::writingSummary()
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

// The four values belong to one dictation and are replaced together. The summaries below consult
// them while a dictation runs and ignore them otherwise, so stale values do no harm between
// dictations.
void MacModel::setCapturedRoute(std::optional<DictationRoute> route, std::optional<QString> format,
                                std::optional<QString> speech, std::optional<QString> destination)
{
    m_capturedDictationRoute = std::move(route);
    m_capturedFormatSummary = std::move(format);
    m_capturedSpeechRouteSummary = std::move(speech);
    m_capturedRouteDestination = std::move(destination);
}

namespace {

bool dictationRuns(const MacOperations *operations)
{
    return operations && operations->runsDictation();
}

} // namespace

// The captured text keeps the summary steady if another application comes to the front during a
// dictation. If none was captured, the live choices are used even then.
QString MacModel::formatSummary()
{
    if (dictationRuns(m_environment.operations) && m_capturedFormatSummary)
        return *m_capturedFormatSummary;
    const MacDictationWriting writing = frontmostAppWriting();
    return writing.shape.chipLabel() + u" · "_s + writing.target.title(writing.spoken);
}

QString MacModel::speechRouteSummary() const
{
    if (dictationRuns(m_environment.operations) && m_capturedSpeechRouteSummary)
        return *m_capturedSpeechRouteSummary;
    return m_cloudSpeech ? u"Speech: OpenAI · audio uploaded · network wait"_s
                         : u"Speech: on this computer · no network wait"_s;
}

DictationRoute MacModel::dictationRoute()
{
    if (dictationRuns(m_environment.operations) && m_capturedDictationRoute)
        return *m_capturedDictationRoute;
    return frontmostAppWriting().route();
}

// Unlike the summaries above, an absent captured name is returned as it is during a dictation,
// with no fallback to the application now in front.
std::optional<QString> MacModel::routeDestinationName()
{
    if (dictationRuns(m_environment.operations))
        return m_capturedRouteDestination;
    return writingChoicesAppName();
}

// Asks the resolved route rather than the chosen mode. A route that does not use AI is ready even
// when signed out, since the account is never consulted.
MacModel::RewriteReadiness MacModel::rewriteReadiness(const MacDictationWriting &writing)
{
    if (writing.route().processing != DictationProcessingMode::ai)
        return RewriteReadiness::ready;
    return accountReadiness();
}

// The first failing check decides the answer, so the order matters: an inactive account without
// consent yields inactive, and noConsent shows up once the account is active. Consent has to be
// given both in the model and in the store.
MacModel::RewriteReadiness MacModel::accountReadiness() const
{
    if (!m_session)
        return RewriteReadiness::signedOut;
    if (!m_session->userId)
        return RewriteReadiness::unverified;
    if (m_session->status != AccountStatus::active)
        return RewriteReadiness::inactive;
    if (!m_consent || !m_store->hasAISharingConsent())
        return RewriteReadiness::noConsent;
    return RewriteReadiness::ready;
}

// During a dictation, the captured route's conflict is the whole answer and account state is left
// out. Otherwise a conflict between the choices is reported ahead of an account problem.
std::optional<QString> MacModel::rewriteBlockedReason()
{
    if (dictationRuns(m_environment.operations))
        return m_capturedDictationRoute ? m_capturedDictationRoute->conflict : std::nullopt;
    const MacDictationWriting writing = frontmostAppWriting();
    if (std::optional<QString> conflict = writing.conflict())
        return conflict;
    return readinessText(rewriteReadiness(writing));
}

// Judges the general choices, whatever the application in front has saved and whether or not a
// dictation runs.
std::optional<QString> MacModel::writingRouteProblem()
{
    const MacDictationWriting writing = currentWriting();
    if (std::optional<QString> conflict = writing.route().conflict)
        return conflict;
    return readinessText(rewriteReadiness(writing));
}

// The ids and their order come from the built-in list, the contents from the store, so stored
// edits show. A built-in that the store lacks is skipped.
QList<OutputShape> MacModel::builtInFormats()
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

// The complement of builtInFormats, in the store's order. With built-ins a and b and stored
// formats b, x, a, that method gives a, b and this one gives x.
QList<OutputShape> MacModel::formatChoices()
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
