// Account switching of SharedStore: the owner change with its clearing of hand-off slots, the
// one-time migration of unowned keys, and the local deletion of one account's data.
#include "Shared/SharedStore.h"

#include "Shared/EngineState.h"
#include "Vocabulary/DarwinBus.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Moves the store from one account owner to another and clears what must not carry over. An
// activation runs the one-time key migration, switches the account database's owner, then clears
// the hand-off slots and posts the notes. Owner-scoped keys are worked out from the current owner
// on each access, so this order decides whose slots are cleared. Deleting an account's data takes
// the account as an argument instead and does not depend on who is active.
constexpr QLatin1StringView guestAccount{"guest"};
constexpr QLatin1StringView parkedPrefix{"legacy.unowned."};

// Hand-off keys that earlier versions kept without an owner.
constexpr std::array<QLatin1StringView, 10> removedLegacyKeys{
    "history"_L1,
    "draft.history"_L1,
    "speech.recovery"_L1,
    "dictation.result"_L1,
    "dictation.partial"_L1,
    "dictation.lastRaw"_L1,
    "keyboard.lastInsertedText"_L1,
    "keyboard.lastInsertedField"_L1,
    "dictation.command"_L1,
    "keyboard.pendingTarget"_L1,
};

// Unowned lists of earlier versions: no one reads them, but they are kept.
constexpr std::array<QLatin1StringView, 5> parkedLegacyKeys{
    "personalization.dictionary"_L1,
    "personalization.snippets"_L1,
    "personalization.scratchpad"_L1,
    "modes.list"_L1,
    "shapes.list"_L1,
};

std::optional<QString> accountKey(const std::optional<QUrl> &serviceURL,
                                  const std::optional<QString> &accountID, bool guest)
{
    // A service account wins over the guest flag. A URL without an id, or an id without a URL,
    // counts as no account and falls through to the guest test.
    if (serviceURL && accountID)
        return AccountDataStore::accountKey(*serviceURL, *accountID);
    if (guest)
        return QString(guestAccount);
    return std::nullopt;
}

} // namespace

std::optional<AccountContext> SharedStore::activateAccount(const std::optional<QUrl> &serviceURL,
                                                           const std::optional<QString> &accountID,
                                                           bool guest)
{
    migrateAccountKeys();
    const std::optional<QString> account = accountKey(serviceURL, accountID, guest);
    // Must be read before activate(), which replaces the context that the comparison below needs.
    const AccountContext previous = m_accountData->currentContext();
    const std::optional<AccountContext> activated = m_accountData->activate(account);
    // A failed activation takes this branch too. When the returned context equals the previous
    // one, nothing is cleared or posted.
    if (!activated || *activated != previous) {
        // Other processes react to the notes by re-reading, so the slots are cleared first.
        resetTransientState();
        DarwinBus::post(DarwinNote::accountChanged);
        DarwinBus::post(DarwinNote::contentChanged);
    }
    return activated;
}

void SharedStore::migrateAccountKeys()
{
    const SettingsKey &marker = SettingsKeys::accountMigration;
    if (storedBoolean(marker).value_or(marker.fallbackBoolean()))
        return;
    for (const QLatin1StringView name : removedLegacyKeys)
        m_defaults->remove(name);
    for (const QLatin1StringView name : parkedLegacyKeys) {
        if (const std::optional<Defaults::Value> value = m_defaults->value(name)) {
            // The value is copied before the old key is removed, so an interruption between the
            // two loses nothing. For example, "modes.list" ends up as "legacy.unowned.modes.list".
            m_defaults->setValue(parkedPrefix + name, *value);
            m_defaults->remove(name);
        }
    }
    // Set last, so an interrupted run is repeated in full. Names already parked are absent by
    // then, and their parked copies stay untouched.
    m_defaults->setValue(key(marker), true);
}

// Owner-scoped keys resolve to the current owner, so after a switch this clears the new owner's
// slots, not the ones left under the previous owner.
void SharedStore::resetTransientState()
{
    m_defaults->remove(key(SettingsKeys::result));
    m_defaults->setValue(key(SettingsKeys::partial), QString());
    m_defaults->remove(key(SettingsKeys::lastRaw));
    m_defaults->remove(key(SettingsKeys::lastInsertedText));
    m_defaults->remove(key(SettingsKeys::lastInsertedField));
    m_defaults->remove(key(SettingsKeys::lastInsertedResultID));
    m_defaults->remove(key(SettingsKeys::pendingTarget));
    m_defaults->remove(key(SettingsKeys::lastInsertedDocumentID));
    m_defaults->remove(key(SettingsKeys::command));
    m_defaults->remove(key(SettingsKeys::engineHeartbeat));
    setOwnedValue(std::optional(EngineState::idle()), SettingsKeys::engineState.name);
    // The id and its time stamp go together, because livePendingCommandID judges the id by that
    // stamp.
    m_defaults->remove(key(SettingsKeys::pendingCommandID));
    m_defaults->remove(key(SettingsKeys::pendingCommandAt));
}

void SharedStore::deleteLocalAccountData(const QString &account)
{
    m_accountData->deleteAccountData(account);
    // The prefix ends in a dot, so an account whose encoded key merely begins with the same
    // characters does not match.
    const QString prefix = ownerPrefix(account);
    for (const QString &name : m_defaults->keys()) {
        if (name.startsWith(prefix))
            m_defaults->remove(name);
    }
}

} // namespace talmora
