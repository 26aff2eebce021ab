#pragma once

#include "Defaults.h"
#include "Shared/AISharingConsent.h"
#include "Shared/DictationResult.h"
#include "Shared/EngineState.h"
#include "Shared/KeyboardTextTarget.h"
#include "Shared/PendingImageStore.h"
#include "Shared/SettingsKeys.h"
#include "Shared/TelemetryLabels.h"
#include "Shared/TypingPreferences.h"
#include "Store/AccountDataStore.h"
#include "Store/SyncRecords.h"
#include "Vocabulary/SpeechEngine.h"
#include "Vocabulary/SpokenLanguage.h"
#include "WritingChoices/DictationProcessingMode.h"
#include "WritingChoices/DictionaryEntry.h"
#include "WritingChoices/FormatWritingPreferences.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/PolishLevel.h"
#include "WritingChoices/ReplyIntent.h"
#include "WritingChoices/TextSnippet.h"
#include "WritingChoices/WritingMode.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>

namespace talmora {

// The settings and synced data that the processes of one installation share: a settings
// suite, the account database and the folder of images handed between processes, all at one
// root folder. The store keeps no copy of any value: every getter reads the suite and every
// setter writes it, so another process's change is seen on the next read. Owner-scoped keys
// follow the account database's current owner.
class SharedStore
{
public:
    // The coders of the JSON-valued settings. Dates are ISO-8601 text, as every record's
    // toJson/fromJson writes them; there are no other options.
    class JsonEncoder
    {
    public:
        QByteArray encode(const QJsonValue &value) const;
        template <typename Record> QByteArray encode(const Record &record) const
        {
            return encode(QJsonValue(record.toJson()));
        }
    };
    class JsonDecoder
    {
    public:
        std::optional<QJsonValue> decode(QByteArrayView data) const;
        template <typename Record> std::optional<Record> decode(QByteArrayView data) const
        {
            const std::optional<QJsonValue> value = decode(data);
            if (!value || !value->isObject())
                return std::nullopt;
            return Record::fromJson(value->toObject());
        }
    };

    // The store of a named suite; none when the suite cannot be opened, or when the suite is
    // the application group's and the group has no container.
    static std::shared_ptr<SharedStore> create(const QString &suiteName);
    // A store on an opened suite with fresh files of its own in the temporary folder, owned
    // by the guest from the start.
    explicit SharedStore(std::shared_ptr<Defaults> defaults);
    // A store isolated from every other: an empty suite of its own and fresh files. None only
    // when the user has no preferences folder.
    static std::shared_ptr<SharedStore> ephemeral();

    SharedStore(const SharedStore &) = delete;
    SharedStore &operator=(const SharedStore &) = delete;

    static const JsonEncoder &jsonEncoder();
    static const JsonDecoder &jsonDecoder();

    Defaults &defaults() const { return *m_defaults; }
    // The images handed over between processes, at the store's root.
    const PendingImageStore &pendingImages() const { return m_pendingImages; }
    AccountDataStore &accountData() const { return *m_accountData; }

    // Owner scoping: "owner." + Base64 of the current owner's account key (or of "locked"
    // when there is none) + "." + the name, worked out afresh on every access.
    QString ownerKey(QAnyStringView name) const;
    // The key under which the suite holds the setting: owner-scoped or the plain name.
    QString key(const SettingsKey &key) const;

    // Owner-scoped text: an absent key or the empty text reads as none; none or the empty text
    // removes the key.
    std::optional<QString> ownedText(QAnyStringView name) const;
    void setOwnedText(const std::optional<QString> &text, QAnyStringView name);

    // Owner-scoped JSON records: absent, not data or undecodable read as none; none removes.
    template <typename Record> std::optional<Record> ownedValue(QAnyStringView name) const
    {
        const std::optional<QByteArray> data = m_defaults->data(ownerKey(name));
        if (!data)
            return std::nullopt;
        return jsonDecoder().decode<Record>(*data);
    }
    template <typename Record>
    void setOwnedValue(const std::optional<Record> &value, QAnyStringView name)
    {
        if (!value) {
            m_defaults->remove(ownerKey(name));
            return;
        }
        m_defaults->setValue(ownerKey(name), jsonEncoder().encode(*value));
    }

    // AI-sharing and screenshot consent: plain keys, so they hold for every account of the
    // installation, and each counts only at AISharingConsent::currentVersion.
    bool hasAISharingConsent() const;
    // Withdrawing AI sharing ends screenshot consent too. Posts "privacyChanged" either way.
    void setAISharingConsent(bool allowed);
    bool hasScreenshotConsent() const;
    // Screenshot consent is granted only on top of AI-sharing consent. Posts "privacyChanged".
    void setScreenshotConsent(bool allowed);
    // Drops the screenshot the keyboard armed for a reply, and its file.
    void clearArmedScreenshotReply();
    // Asked before anything the user wrote or said leaves the device; screenshot is true when
    // a screenshot, an image or text read from one goes too.
    std::expected<void, AIConsentError> requireAIConsent(bool screenshot) const;

    bool hasReviewedPrivacy() const;
    void setHasReviewedPrivacy(bool reviewed);

    QDateTime keyboardAcknowledgedStateAt() const;
    std::optional<QString> keyboardAcknowledgedCommandID() const;
    void setKeyboardAcknowledgedCommandID(const std::optional<QString> &id);

    std::optional<QUuid> lastInsertedDocumentID() const;
    void setLastInsertedDocumentID(const std::optional<QUuid> &id);

    std::optional<QDateTime> engineHeartbeat() const;
    void setEngineHeartbeat(const std::optional<QDateTime> &date);
    // True while the last heartbeat is less than 5 seconds old (or lies in the future).
    bool isEngineAlive(const QDateTime &now) const;

    // The idle state when none is stored or it does not decode.
    EngineState engineState() const;
    void setEngineState(const EngineState &state);

    std::optional<KeyboardTextTarget> pendingTarget() const;
    void setPendingTarget(const std::optional<KeyboardTextTarget> &target);

    // The command handed to the engine.
    std::optional<DictationCommand> command() const;
    void setCommand(const std::optional<DictationCommand> &command);
    // Writes the command unless the slot holds a fresh stop or cancel and the new command is a
    // start or a screenshot reply (see CommandSlot::canReplace); false when nothing was
    // written.
    bool issueCommand(const DictationCommand &command, const QDateTime &now, bool force);
    void clearCommand();
    // Removes the command only while it still has the given id, so that a command another
    // process wrote meanwhile stays; false when nothing was removed.
    bool clearCommand(const QString &id);
    // The current command, removed from the slot unless another process replaced it first.
    std::optional<DictationCommand> takeCommand();

    std::optional<DictationResult> result() const;
    void setResult(const std::optional<DictationResult> &result);

    QString partialText() const;
    void setPartialText(const QString &text);
    std::optional<QString> lastInsertedResultID() const;
    void setLastInsertedResultID(const std::optional<QString> &id);

    // Setting an id stamps it with the current time; none removes both.
    std::optional<QString> pendingCommandID() const;
    void setPendingCommandID(const std::optional<QString> &id);
    // The pending id while at most 30 minutes old; an older or undated one is removed.
    std::optional<QString> livePendingCommandID(const QDateTime &now);

    std::optional<QString> lastInsertedText() const;
    void setLastInsertedText(const std::optional<QString> &text);
    std::optional<QString> lastInsertedField() const;
    void setLastInsertedField(const std::optional<QString> &field);
    std::optional<QString> armedReplyPath() const;
    void setArmedReplyPath(const std::optional<QString> &path);
    // The stored intent; reply when absent or not an intent's raw value.
    ReplyIntent armedReplyIntent() const;
    void setArmedReplyIntent(ReplyIntent intent);

    bool keyboardHasConnected() const;
    void setKeyboardHasConnected(bool connected);
    // The stored flag; without one, privacy reviewed, consent given and keyboard connected.
    bool keyboardOnboardingCompleted() const;
    void setKeyboardOnboardingCompleted(bool completed);
    std::optional<QString> keyboardCheckID() const;
    void setKeyboardCheckID(const std::optional<QString> &id);
    std::optional<QString> keyboardConfirmedID() const;
    // Confirms the current check id once, announcing the change with the note "state".
    void confirmKeyboardCheck();

    TypingPreferences typingPreferences() const;
    // Stores the preferences, then announces them with the note "state".
    void setTypingPreferences(const TypingPreferences &preferences);

    // Synced lists of the current owner. Each item is one record of the account database;
    // reads leave out records that do not decode, and no operation reports a failure.

    // Newest first.
    QList<SyncedNote> notes();
    void saveNote(const SyncedNote &note);
    void deleteNote(const QString &id);

    // Newest first; the account database keeps at most 200.
    QList<DictationResult> history();
    // Saves one result, marked as from "mac" when it names no platform of origin.
    void appendHistory(const DictationResult &result);
    // Makes the stored history the given list: an empty list is one clearing of the history;
    // otherwise results missing from the list are deleted and its first 200 are saved.
    void setHistory(const QList<DictationResult> &results);

    // In list order, without the items that fail the dictionary's and snippets' rules. The
    // setters drop those items too, replace the whole list and announce "state".
    QList<DictionaryEntry> dictionaryEntries();
    void setDictionaryEntries(const QList<DictionaryEntry> &entries);
    QList<TextSnippet> snippets();
    void setSnippets(const QList<TextSnippet> &snippets);

    static constexpr qsizetype maxScratchpadLength = 100'000;
    // The newest scratchpad record's text; the empty text when there is none.
    QString scratchpad();
    // Ignores a text over maxScratchpadLength; otherwise saves it and announces "state".
    void setScratchpad(const QString &text);

    // A result kept in one transaction: the scratchpad's new text (when given and within
    // maxScratchpadLength), history items (marked as from "mac" when they name no platform) and
    // device-local values (absent bytes remove one). Announces "state" when the scratchpad was
    // given. Whether all of it was written.
    bool keepTogether(const std::optional<QString> &scratchpad,
                      const QList<DictationResult> &history,
                      const QList<std::pair<QString, std::optional<QByteArray>>> &localValues);
    // keepTogether with the transaction and its commit on the store's own thread, one write
    // after another in the order asked, while the caller's thread goes on; the notes are posted
    // from the caller's thread once the commit is done.
    QCoro::Task<bool>
    keepTogetherOnStoreThread(std::optional<QString> scratchpad, QList<DictationResult> history,
                              QList<std::pair<QString, std::optional<QByteArray>>> localValues);

    // Device settings of the keyboard, kept in plain keys.
    bool keyHaptics() const;
    void setKeyHaptics(bool enabled);
    // At least 1: a stored value below 1 reads as 15.
    qint64 idleTimeoutMinutes() const;
    void setIdleTimeoutMinutes(qint64 minutes);

    // Signals waiting to be relayed by another process: the newest maxRelayedSignals.
    static constexpr qsizetype maxRelayedSignals = 100;
    QList<RelayedSignal> relayedSignals() const;
    void appendRelayedSignal(const RelayedSignal &signal);
    // The waiting signals, removed from the suite.
    QList<RelayedSignal> takeRelayedSignals();

    // Account switching. The account key is built from the service's base URL and the user
    // id when both are given, else "guest" when requested, else nobody. Whenever the owner
    // changes or cannot be established, the hand-off slots of the moment are cleared and
    // "accountChanged" then "contentChanged" are posted. Absent when the activation failed.
    std::optional<AccountContext> activateAccount(const std::optional<QUrl> &serviceURL,
                                                  const std::optional<QString> &accountID,
                                                  bool guest);
    // Once per suite: removes the unowned hand-off keys of earlier versions and parks their
    // unowned lists under "legacy.unowned.".
    void migrateAccountKeys();
    // Clears the hand-off slots that belong to the moment, for the current owner.
    void resetTransientState();
    // Removes the account's rows in the account database and every settings key under its
    // owner prefix. The owner stays as it was.
    void deleteLocalAccountData(const QString &account);

    // Writing choices. Tone, casing, punctuation and an optional output language belong to a
    // format; the processing mode follows from the other choices whenever one changes, so a
    // choice that only the AI rewrite can honour always switches it on.

    // The stored mode; without one, the mode the choices need, stored on the way.
    DictationProcessingMode processingMode();
    bool hasStoredProcessingMode() const;
    void setProcessingMode(DictationProcessingMode mode);
    // Stores "ai" when the choices need it; otherwise "local", or a stored "ai" kept when
    // preservingAI.
    void refreshProcessingMode(bool preservingAI);

    // Set through storeOutputShapeID.
    QString outputShapeID() const;
    // Selects a format and always re-derives the processing mode without keeping AI.
    void setOutputShapeID(const QString &id);
    // Selects a format; re-derives the processing mode only when the format changed.
    void storeOutputShapeID(const QString &id);
    WritingMode currentMode();
    // The current format's tone id as stored.
    QString toneID();
    // Retired ids are stored as their replacements; "cool" also brings lowercase casing and
    // minimal punctuation.
    void setToneID(const QString &id);
    FormatWritingPreferences currentFormatPreferences();
    void setCurrentFormatPreferences(const FormatWritingPreferences &preferences);
    FormatWritingPreferences formatPreferences(const QString &shapeID);
    // Writes only a change; re-derives the processing mode, keeping AI, when the format is the
    // current one.
    void setFormatPreferences(const FormatWritingPreferences &preferences, const QString &shapeID);
    // Once per owner: turns the flat choices of earlier versions into the per-format map and
    // chooses the default output language.
    void migrateFormatPreferences();
    Casing casing();
    void setCasing(Casing casing);
    PunctuationStyle punctuation();
    void setPunctuation(PunctuationStyle punctuation);
    // The current format's override, else the default output language. Set through
    // setOutputLanguageOverride.
    TargetLanguage outputLanguage();
    void setOutputLanguageOverride(TargetLanguage language);
    void clearOutputLanguageOverride();
    TargetLanguage defaultOutputLanguage();
    void setDefaultOutputLanguage(TargetLanguage language);
    PolishLevel polishLevel() const;
    void setPolishLevel(PolishLevel level);
    SpokenLanguage spokenLanguage() const;
    void setSpokenLanguage(const SpokenLanguage &language);
    std::optional<STTEnginePreference> speechEnginePreference() const;
    void setSpeechEnginePreference(const std::optional<STTEnginePreference> &preference);
    // Back to the "message" format with the clean tone, light polish, output as transcribed
    // and local processing; the current casing and punctuation carry over.
    void resetWritingChoices();

    // Tones and formats: the stored lists in the user's order with missing built-ins added,
    // or the built-ins while the account has never stored a list. Reading may save the list
    // when it adds a missing built-in.
    // The lists are read again only after a commit (of any process) or an owner change.
    QList<WritingMode> modes();
    void saveModes(const QList<WritingMode> &modes);
    // Retired ids map to their replacements; an unknown id gives the first tone.
    WritingMode mode(const QString &id);
    QList<OutputShape> shapes();
    void saveShapes(const QList<OutputShape> &shapes);
    // An unknown id gives the built-in format of that id, else the "message" format.
    OutputShape shape(const QString &id);

private:
    SharedStore(std::shared_ptr<Defaults> defaults, const QString &root);

    qint64 consentVersion(const SettingsKey &key) const;
    std::optional<QString> storedText(const SettingsKey &key) const;
    void setStoredText(const std::optional<QString> &text, const SettingsKey &key);

    // "owner." + Base64 of the account key, or of "locked" for nobody, + ".".
    static QString ownerPrefix(const std::optional<QString> &account);
    // The platform's Boolean reading of a stored object: a Boolean, or an integer other than
    // 0; any other object reads false. Absent only when nothing is stored.
    std::optional<bool> storedBoolean(const SettingsKey &key) const;

    using FormatPreferencesMap = QMap<QString, FormatWritingPreferences>;
    // Undecodable data, one bad entry included, reads as an empty map.
    FormatPreferencesMap formatPreferencesMap() const;
    void setFormatPreferencesMap(const FormatPreferencesMap &map);
    // Whether the current choices need the AI rewrite.
    bool requiresAI();

    const std::shared_ptr<Defaults> m_defaults;
    const PendingImageStore m_pendingImages;
    const std::unique_ptr<AccountDataStore> m_accountData;
    // The store's own thread, for the writes that keepTogetherOnStoreThread hands over; it ends
    // (after its last write) before the database goes.
    const std::unique_ptr<QThreadPool> m_writer = singleThread();
    // What a tone or format list was read under: the database's stamp and its owner.
    struct ListStamp
    {
        FileStamp file;
        AccountContext owner;

        friend bool operator==(const ListStamp &, const ListStamp &) = default;
    };
    template <typename Item> struct CachedList
    {
        ListStamp stamp;
        QList<Item> items;
    };
    std::optional<ListStamp> listStamp();
    QList<WritingMode> readModes();
    QList<OutputShape> readShapes();
    std::mutex m_listLock;
    std::optional<CachedList<WritingMode>> m_cachedModes;
    std::optional<CachedList<OutputShape>> m_cachedShapes;
    static std::unique_ptr<QThreadPool> singleThread();
    // What keepTogether saves in its transaction.
    static QList<AccountDataStore::RecordSave> keptSaves(const std::optional<QString> &scratchpad,
                                                         const QList<DictationResult> &history);
};

} // namespace talmora
