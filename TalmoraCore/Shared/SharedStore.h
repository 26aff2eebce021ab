#pragma once

#include "Defaults.h"
#include "Shared/DictationResult.h"
#include "Shared/SettingsKeys.h"
#include "Store/AccountDataStore.h"
#include "Writing/ReplyIntent.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <memory>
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
    // The root of the images handed over between processes.
    QString pendingImagesRoot() const { return m_pendingImagesRoot; }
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

    bool hasReviewedPrivacy() const;
    void setHasReviewedPrivacy(bool reviewed);

    QDateTime keyboardAcknowledgedStateAt() const;
    void setKeyboardAcknowledgedStateAt(const QDateTime &date);
    std::optional<QString> keyboardAcknowledgedCommandID() const;
    void setKeyboardAcknowledgedCommandID(const std::optional<QString> &id);

    std::optional<QUuid> lastInsertedDocumentID() const;
    void setLastInsertedDocumentID(const std::optional<QUuid> &id);

    std::optional<QDateTime> engineHeartbeat() const;
    void setEngineHeartbeat(const std::optional<QDateTime> &date);
    // True while the last heartbeat is less than 5 seconds old (or lies in the future).
    bool isEngineAlive(const QDateTime &now) const;

    void clearCommand();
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

private:
    SharedStore(std::shared_ptr<Defaults> defaults, const QString &root);

    std::optional<QString> storedText(const SettingsKey &key) const;
    void setStoredText(const std::optional<QString> &text, const SettingsKey &key);

    const std::shared_ptr<Defaults> m_defaults;
    const QString m_pendingImagesRoot;
    const std::unique_ptr<AccountDataStore> m_accountData;
};

} // namespace talmora
