/*
 * Gives typed access to one settings suite, along with the pending screenshots and the account
 * database that belong to it. An accessor names a SettingsKey, key() or ownerKey() turns it into
 * the stored name, and m_defaults reads or writes it; structured values pass through ownedValue()
 * and setOwnedValue(). The owner prefix is worked out again on each call from the database's
 * current account, so the same accessor reaches other values after a switch. Changes of consent,
 * typing preferences and a newly confirmed keyboard check are also announced on the DarwinBus,
 * after the store has been written.
 */
#include "Shared/SharedStore.h"

#include "Codec/JsonCodec.h"
#include "Paths.h"
#include "Shared/CommandSlot.h"
#include "Shared/TalmoraConstants.h"
#include "Vocabulary/DarwinBus.h"

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr QLatin1StringView databaseName{"account-data.sqlite"};
// Compared for equality, so raising it makes earlier reviews count as not done.
constexpr qint64 reviewedPrivacyVersion = 2;
// Used only to derive the onboarding answer, apart from AISharingConsent::currentVersion, so a
// change of that constant does not alter the derivation.
constexpr qint64 givenConsentVersion = 2;

// From one date to a later one; negative when the second lies before the first.
std::chrono::duration<double> timeBetween(const QDateTime &from, const QDateTime &to)
{
    // Whole milliseconds convert to fractional seconds here: 1500 ms becomes 1.5 s. If either date
    // is invalid, msecsTo() gives 0.
    return std::chrono::milliseconds(from.msecsTo(to));
}

// The bare 36-character form only, as the UUID text is written.
std::optional<QUuid> uuidFromText(const QString &text)
{
    const QUuid uuid = QUuid::fromString(text);
    // QUuid::fromString() also accepts the form in braces, which is 38 characters long, so the
    // length has to be checked apart. Text it cannot parse comes back as the null UUID.
    if (text.size() != 36 || uuid.isNull())
        return std::nullopt;
    return uuid;
}

} // namespace

QByteArray SharedStore::JsonEncoder::encode(const QJsonValue &value) const
{
    return json::encode(value);
}

std::optional<QJsonValue> SharedStore::JsonDecoder::decode(QByteArrayView data) const
{
    return json::decode(data);
}

// The suite name decides where the files live: the group's container for the app group,
// application support for a name ending in ".local", the temporary directory for the rest. A suite
// "x.local" thus keeps its database at x.local/account-data.sqlite under application support. The
// result is null when the settings cannot be opened or the group has no container.
std::shared_ptr<SharedStore> SharedStore::create(const QString &suiteName)
{
    std::shared_ptr<Defaults> defaults = Defaults::open(suiteName);
    if (!defaults)
        return nullptr;
    const Paths &paths = Paths::shared();
    QString root;
    if (suiteName == TalmoraConstants::appGroup) {
        const std::optional<QString> container = paths.appGroupContainer(suiteName);
        if (!container)
            return nullptr;
        root = *container;
    } else if (suiteName.endsWith(".local"_L1, Qt::CaseSensitive)) {
        root = paths.applicationSupport() + u'/' + suiteName;
    } else {
        root = paths.temporaryDirectory() + u'/' + suiteName;
    }
    return std::shared_ptr<SharedStore>(new SharedStore(std::move(defaults), root));
}

// Activates no account, unlike the throw-away constructor below; owner keys follow whatever
// account the database reports.
SharedStore::SharedStore(std::shared_ptr<Defaults> defaults, const QString &root)
    : m_defaults(std::move(defaults)), m_pendingImages(root),
      m_accountData(std::make_unique<AccountDataStore>(root + u'/' + databaseName))
{
}

// The images and the database get separate random names in the temporary directory, so two
// throw-away stores do not meet in the same files.
SharedStore::SharedStore(std::shared_ptr<Defaults> defaults)
    : m_defaults(std::move(defaults)),
      m_pendingImages(Paths::shared().temporaryDirectory() + "/talmora-images-"_L1 +
                      json::uuidText(QUuid::createUuid())),
      m_accountData(
          std::make_unique<AccountDataStore>(Paths::shared().temporaryDirectory() + "/talmora-"_L1 +
                                             json::uuidText(QUuid::createUuid()) + ".sqlite"_L1))
{
    // Owner-scoped keys and records of a throw-away store belong to the guest from the start.
    m_accountData->activate(u"guest"_s);
}

// Pairs a random suite name with a clearing of the suite, so the store starts without settings of
// its own. Gives null when the suite cannot be opened.
std::shared_ptr<SharedStore> SharedStore::ephemeral()
{
    const QString suiteName = "talmora.ephemeral."_L1 + json::uuidText(QUuid::createUuid());
    std::shared_ptr<Defaults> defaults = Defaults::open(suiteName);
    if (!defaults)
        return nullptr;
    defaults->removeAll();
    return std::make_shared<SharedStore>(std::move(defaults));
}

const SharedStore::JsonEncoder &SharedStore::jsonEncoder()
{
    // Built on the first call, once even if threads race for it, and the reference stays valid for
    // later callers.
    static const JsonEncoder encoder;
    return encoder;
}

const SharedStore::JsonDecoder &SharedStore::jsonDecoder()
{
    static const JsonDecoder decoder;
    return decoder;
}

// Base64 has no dot in its alphabet, so the dot after it marks the end of the owner part whatever
// the account contains. The account "guest" gives "owner.Z3Vlc3Q=."; with no account, the word
// "locked" is encoded in its place.
QString SharedStore::ownerPrefix(const std::optional<QString> &account)
{
    const QByteArray owner = account ? account->toUtf8() : "locked"_ba;
    return "owner."_L1 + QString::fromLatin1(owner.toBase64()) + u'.';
}

// Do not keep the result across a switch of account: it names the value of the account that was
// current at the call.
QString SharedStore::ownerKey(QAnyStringView name) const
{
    return ownerPrefix(m_accountData->currentContext().account) + name.toString();
}

// Keeps "nothing stored" apart from a stored false, so that a caller can apply its own fallback to
// the first alone.
std::optional<bool> SharedStore::storedBoolean(const SettingsKey &key) const
{
    // The parameter hides the method of the same name, hence the explicit this.
    const std::optional<Defaults::Value> stored = m_defaults->value(this->key(key));
    if (!stored)
        return std::nullopt;
    if (const bool *boolean = std::get_if<bool>(&*stored))
        return *boolean;
    // Accepts a flag stored as a number: 0 is false, and 1 or 2 is true.
    if (const qint64 *integer = std::get_if<qint64>(&*stored))
        return *integer != 0;
    // A value of another type, such as a text, reads as false and not as absent.
    return false;
}

QString SharedStore::key(const SettingsKey &key) const
{
    if (key.scope == SettingsKey::Scope::owner)
        return ownerKey(key.name);
    return key.name;
}

// Treats an empty text as absent, in step with setOwnedText(), which removes the key instead of
// storing one.
std::optional<QString> SharedStore::ownedText(QAnyStringView name) const
{
    const std::optional<QString> text = m_defaults->text(ownerKey(name));
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

void SharedStore::setOwnedText(const std::optional<QString> &text, QAnyStringView name)
{
    if (!text || text->isEmpty()) {
        m_defaults->remove(ownerKey(name));
        return;
    }
    m_defaults->setValue(ownerKey(name), *text);
}

std::optional<QString> SharedStore::storedText(const SettingsKey &key) const
{
    return m_defaults->text(this->key(key));
}

// Only nullopt removes the key; an empty text is stored as a value, unlike in setOwnedText().
void SharedStore::setStoredText(const std::optional<QString> &text, const SettingsKey &key)
{
    if (!text) {
        m_defaults->remove(this->key(key));
        return;
    }
    m_defaults->setValue(this->key(key), *text);
}

qint64 SharedStore::consentVersion(const SettingsKey &key) const
{
    // value_or() evaluates its argument even when a version is stored, so the key must have an
    // integer fallback or fallbackInteger() asserts.
    return m_defaults->integer(this->key(key)).value_or(key.fallbackInteger());
}

bool SharedStore::hasAISharingConsent() const
{
    // An exact match is needed: consent stored for another version, older or newer, does not
    // count.
    return consentVersion(SettingsKeys::openAIConsentVersion) == AISharingConsent::currentVersion;
}

void SharedStore::setAISharingConsent(bool allowed)
{
    m_defaults->setValue(key(SettingsKeys::openAIConsentVersion),
                         allowed ? qint64{AISharingConsent::currentVersion} : qint64{0});
    // Screenshot consent rests on the sharing consent. If it stayed stored, allowing sharing again
    // later would revive it without a new question.
    if (!allowed) {
        m_defaults->remove(key(SettingsKeys::screenshotConsentVersion));
        clearArmedScreenshotReply();
    }
    // Posted last, so a listener that reads the store on this note finds the consent and the armed
    // reply already settled.
    DarwinBus::post(DarwinNote::privacyChanged);
}

bool SharedStore::hasScreenshotConsent() const
{
    return hasAISharingConsent() && consentVersion(SettingsKeys::screenshotConsentVersion) ==
                                        AISharingConsent::currentVersion;
}

void SharedStore::setScreenshotConsent(bool allowed)
{
    // Screenshot consent cannot be stored ahead of the sharing consent: without that, even allowed
    // = true writes 0.
    const bool granted = allowed && hasAISharingConsent();
    m_defaults->setValue(key(SettingsKeys::screenshotConsentVersion),
                         granted ? qint64{AISharingConsent::currentVersion} : qint64{0});
    // Asks the store again rather than the local flag, so the reply is disarmed whenever what is
    // stored does not amount to consent.
    if (!hasScreenshotConsent())
        clearArmedScreenshotReply();
    DarwinBus::post(DarwinNote::privacyChanged);
}

void SharedStore::clearArmedScreenshotReply()
{
    // The path must be read before the next step removes it, or the file to delete would no longer
    // be known.
    const std::optional<QString> path = armedReplyPath();
    setArmedReplyPath(std::nullopt);
    setArmedReplyIntent(ReplyIntent::reply);
    // Any process of the group can write the path, so it is never trusted as a file name:
    // remove() deletes only a pending screenshot of the folder and ignores any other value.
    // A file that cannot be deleted now is left to the pending images' purge.
    if (path)
        static_cast<void>(m_pendingImages.remove(*path));
}

// Reports the first consent that is missing, sharing before screenshot. A caller with neither gets
// sharingRequired, and screenshotRequired only once sharing is allowed.
std::expected<void, AIConsentError> SharedStore::requireAIConsent(bool screenshot) const
{
    if (!hasAISharingConsent())
        return std::unexpected(AIConsentError{AIConsentError::Kind::sharingRequired});
    if (!screenshot || hasScreenshotConsent())
        return {};
    return std::unexpected(AIConsentError{AIConsentError::Kind::screenshotRequired});
}

bool SharedStore::hasReviewedPrivacy() const
{
    const SettingsKey &reviewed = SettingsKeys::reviewedVersion;
    return m_defaults->integer(key(reviewed)).value_or(reviewed.fallbackInteger()) ==
           reviewedPrivacyVersion;
}

void SharedStore::setHasReviewedPrivacy(bool reviewed)
{
    m_defaults->setValue(key(SettingsKeys::reviewedVersion),
                         reviewed ? reviewedPrivacyVersion : qint64{0});
}

QDateTime SharedStore::keyboardAcknowledgedStateAt() const
{
    return m_defaults->date(key(SettingsKeys::acknowledgedStateAt))
        .value_or(SettingsKey::distantPast());
}

std::optional<QString> SharedStore::keyboardAcknowledgedCommandID() const
{
    return storedText(SettingsKeys::acknowledgedCommandID);
}

void SharedStore::setKeyboardAcknowledgedCommandID(const std::optional<QString> &id)
{
    setStoredText(id, SettingsKeys::acknowledgedCommandID);
}

// Gives nothing both when no ID is stored and when the stored text is not a bare UUID.
std::optional<QUuid> SharedStore::lastInsertedDocumentID() const
{
    const std::optional<QString> text = storedText(SettingsKeys::lastInsertedDocumentID);
    if (!text)
        return std::nullopt;
    return uuidFromText(*text);
}

void SharedStore::setLastInsertedDocumentID(const std::optional<QUuid> &id)
{
    setStoredText(id ? std::optional(json::uuidText(*id)) : std::nullopt,
                  SettingsKeys::lastInsertedDocumentID);
}

std::optional<QDateTime> SharedStore::engineHeartbeat() const
{
    return m_defaults->date(key(SettingsKeys::engineHeartbeat));
}

void SharedStore::setEngineHeartbeat(const std::optional<QDateTime> &date)
{
    if (!date) {
        m_defaults->remove(key(SettingsKeys::engineHeartbeat));
        return;
    }
    m_defaults->setValue(key(SettingsKeys::engineHeartbeat), *date);
}

bool SharedStore::isEngineAlive(const QDateTime &now) const
{
    const std::optional<QDateTime> heartbeat = engineHeartbeat();
    // The age must stay below the limit; one exactly at it counts as dead. A heartbeat dated after
    // now has a negative age and counts as alive.
    return heartbeat && timeBetween(*heartbeat, now) < TalmoraConstants::engineHeartbeatFreshness;
}

EngineState SharedStore::engineState() const
{
    // With no stored state the engine reads as idle, so callers have no absent case to handle.
    return ownedValue<EngineState>(SettingsKeys::engineState.name).value_or(EngineState::idle());
}

void SharedStore::setEngineState(const EngineState &state)
{
    setOwnedValue(std::optional(state), SettingsKeys::engineState.name);
}

std::optional<KeyboardTextTarget> SharedStore::pendingTarget() const
{
    return ownedValue<KeyboardTextTarget>(SettingsKeys::pendingTarget.name);
}

void SharedStore::setPendingTarget(const std::optional<KeyboardTextTarget> &target)
{
    setOwnedValue(target, SettingsKeys::pendingTarget.name);
}

std::optional<DictationCommand> SharedStore::command() const
{
    return ownedValue<DictationCommand>(SettingsKeys::command.name);
}

void SharedStore::setCommand(const std::optional<DictationCommand> &command)
{
    setOwnedValue(command, SettingsKeys::command.name);
}

// CommandSlot::canReplace() weighs the command in the slot against the new one, the time and the
// force flag. False means the slot was left as it was and the new command was not stored.
bool SharedStore::issueCommand(const DictationCommand &command, const QDateTime &now, bool force)
{
    if (!CommandSlot::canReplace(this->command(), command, now, force))
        return false;
    setCommand(command);
    return true;
}

void SharedStore::clearCommand()
{
    m_defaults->remove(ownerKey(SettingsKeys::command.name));
}

// Clears the slot only while it still holds this ID, so that finishing an old command does not
// wipe a newer one. False means there was nothing to clear or another command was there.
bool SharedStore::clearCommand(const QString &id)
{
    const std::optional<DictationCommand> current = command();
    if (!current || current->id != id)
        return false;
    clearCommand();
    return true;
}

std::optional<DictationCommand> SharedStore::takeCommand()
{
    const std::optional<DictationCommand> current = command();
    // Clearing by ID reads the slot again, so a different command that arrived between the two
    // reads stays for the next call.
    if (current)
        clearCommand(current->id);
    return current;
}

std::optional<DictationResult> SharedStore::result() const
{
    return ownedValue<DictationResult>(SettingsKeys::result.name);
}

void SharedStore::setResult(const std::optional<DictationResult> &result)
{
    setOwnedValue(result, SettingsKeys::result.name);
}

QString SharedStore::partialText() const
{
    return storedText(SettingsKeys::partial).value_or(SettingsKeys::partial.fallbackText());
}

void SharedStore::setPartialText(const QString &text)
{
    setStoredText(text, SettingsKeys::partial);
}

std::optional<QString> SharedStore::lastInsertedResultID() const
{
    return storedText(SettingsKeys::lastInsertedResultID);
}

void SharedStore::setLastInsertedResultID(const std::optional<QString> &id)
{
    setStoredText(id, SettingsKeys::lastInsertedResultID);
}

std::optional<QString> SharedStore::pendingCommandID() const
{
    return ownedText(SettingsKeys::pendingCommandID.name);
}

// Writes the time beside the ID, because livePendingCommandID() judges the age by it. Setting the
// same ID again restarts its lifetime; nullopt removes both keys.
void SharedStore::setPendingCommandID(const std::optional<QString> &id)
{
    setOwnedText(id, SettingsKeys::pendingCommandID.name);
    const QString stampKey = ownerKey(SettingsKeys::pendingCommandAt.name);
    if (!id) {
        m_defaults->remove(stampKey);
        return;
    }
    m_defaults->setValue(stampKey, QDateTime::currentDateTimeUtc());
}

// More than a read: an ID that has outlived its lifetime, or has no date, is removed from the
// store before nullopt is returned.
std::optional<QString> SharedStore::livePendingCommandID(const QDateTime &now)
{
    const std::optional<QString> id = pendingCommandID();
    if (!id)
        return std::nullopt;
    const std::optional<QDateTime> at =
        m_defaults->date(ownerKey(SettingsKeys::pendingCommandAt.name));
    // An age exactly equal to the lifetime still counts as live, unlike the heartbeat's strict
    // limit.
    if (at && timeBetween(*at, now) <= TalmoraConstants::pendingCommandLifetime)
        return id;
    // Both keys go together, so pendingCommandID() stops giving the expired ID as well.
    m_defaults->remove(ownerKey(SettingsKeys::pendingCommandID.name));
    m_defaults->remove(ownerKey(SettingsKeys::pendingCommandAt.name));
    return std::nullopt;
}

std::optional<QString> SharedStore::lastInsertedText() const
{
    return ownedText(SettingsKeys::lastInsertedText.name);
}

void SharedStore::setLastInsertedText(const std::optional<QString> &text)
{
    setOwnedText(text, SettingsKeys::lastInsertedText.name);
}

std::optional<QString> SharedStore::lastInsertedField() const
{
    return ownedText(SettingsKeys::lastInsertedField.name);
}

void SharedStore::setLastInsertedField(const std::optional<QString> &field)
{
    setOwnedText(field, SettingsKeys::lastInsertedField.name);
}

std::optional<QString> SharedStore::armedReplyPath() const
{
    return ownedText(SettingsKeys::armedReplyPath.name);
}

void SharedStore::setArmedReplyPath(const std::optional<QString> &path)
{
    setOwnedText(path, SettingsKeys::armedReplyPath.name);
}

ReplyIntent SharedStore::armedReplyIntent() const
{
    const SettingsKey &intent = SettingsKeys::armedReplyIntent;
    const QString raw = storedText(intent).value_or(intent.fallbackText());
    // Two fallbacks act in turn: an absent text becomes the key's own "reply", and a text that
    // fromRaw() does not recognise becomes the default intent.
    return ReplyIntent::fromRaw(raw).value_or(ReplyIntent::defaultIntent);
}

void SharedStore::setArmedReplyIntent(ReplyIntent intent)
{
    setStoredText(intent.toRaw(), SettingsKeys::armedReplyIntent);
}

bool SharedStore::keyboardHasConnected() const
{
    const SettingsKey &connected = SettingsKeys::hasConnected;
    return m_defaults->boolean(key(connected)).value_or(connected.fallbackBoolean());
}

void SharedStore::setKeyboardHasConnected(bool connected)
{
    m_defaults->setValue(key(SettingsKeys::hasConnected), connected);
}

bool SharedStore::keyboardOnboardingCompleted() const
{
    // A stored answer settles it, whether true or false; only an absent one is worked out below.
    if (const std::optional<bool> stored =
            m_defaults->boolean(key(SettingsKeys::keyboardCompleted)))
        return *stored;
    const SettingsKey &consent = SettingsKeys::openAIConsentVersion;
    // All three conditions must hold, and consent must be exactly version 2: a stored 1 gives
    // false. The outcome is not written back, so it follows its inputs on later calls until an
    // answer is stored.
    return hasReviewedPrivacy() &&
           m_defaults->integer(key(consent)).value_or(consent.fallbackInteger()) ==
               givenConsentVersion &&
           keyboardHasConnected();
}

void SharedStore::setKeyboardOnboardingCompleted(bool completed)
{
    m_defaults->setValue(key(SettingsKeys::keyboardCompleted), completed);
}

std::optional<QString> SharedStore::keyboardCheckID() const
{
    return storedText(SettingsKeys::keyboardCheckID);
}

void SharedStore::setKeyboardCheckID(const std::optional<QString> &id)
{
    setStoredText(id, SettingsKeys::keyboardCheckID);
}

std::optional<QString> SharedStore::keyboardConfirmedID() const
{
    return storedText(SettingsKeys::keyboardConfirmedID);
}

void SharedStore::confirmKeyboardCheck()
{
    const std::optional<QString> checkID = keyboardCheckID();
    // With no check open, or this one already confirmed, nothing is written and no note is posted,
    // so repeated calls cause no further wake-ups.
    if (!checkID || keyboardConfirmedID() == checkID)
        return;
    setStoredText(checkID, SettingsKeys::keyboardConfirmedID);
    DarwinBus::post(DarwinNote::state);
}

TypingPreferences SharedStore::typingPreferences() const
{
    return TypingPreferences::load(*m_defaults);
}

void SharedStore::setTypingPreferences(const TypingPreferences &preferences)
{
    // Saved before the note goes out, so a listener that reloads at once gets the new preferences.
    TypingPreferences::save(preferences, *m_defaults);
    DarwinBus::post(DarwinNote::state);
}

} // namespace talmora
