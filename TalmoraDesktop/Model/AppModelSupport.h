#pragma once

#include "Model/AppModelTexts.h"
#include "Shared/DictationResult.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/WritingMode.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace talmora {

class SharedStore;

// Guards the password-reset mail: one request at a time, and at most one mail to an address
// until the user types another one.
struct RecoveryGate
{
    // The address now in the reset field, trimmed.
    QString currentEmail;
    // The address a reset mail was last confirmed sent to.
    std::optional<QString> sentEmail;
    // The address of the request now running.
    std::optional<QString> inFlightEmail;

    // The trimmed address to send to, or none when it is empty, a request runs, or a mail
    // already went to it. Always records the address as the current one.
    std::optional<QString> begin(const QString &email);
    // The reset field was edited.
    void addressChanged(const QString &email);
    // Whether the finished request still applies: its address is the one in flight. When it
    // does, the request is over, and a success for the current address records the mail.
    // The reply is for the current address only when currentEmail still equals it.
    bool finish(const QString &email, bool succeeded);
    bool sentToCurrent() const;

    friend bool operator==(const RecoveryGate &, const RecoveryGate &) = default;
};

// One pending account deletion, made when it starts; the reply is matched against it.
struct AccountDeletionTicket
{
    QString token;
    QString userID;
    // The account under which the local data was kept when the deletion began.
    std::optional<QString> owner;
    QUuid generation;

    friend bool operator==(const AccountDeletionTicket &, const AccountDeletionTicket &) = default;
};

// A history write that did not reach the account database; message is the sentence to show.
struct HistoryWriteError
{
    QString message;

    friend bool operator==(const HistoryWriteError &, const HistoryWriteError &) = default;
};

// The longest text (UTF-16 units) that the draft, the history and the recovery keep.
inline constexpr qsizetype maxDraftLength = 100'000;

// Appends the record to the history and reads back that it is there: a refused write (store
// failure, or a store that no account owns) is reported instead of lost.
std::expected<void, HistoryWriteError> saveHistoryRecord(SharedStore &store,
                                                         const DictationResult &record);

// Keeps the text in the history once: nothing is added (and nothing fails) for an empty text
// or one some history entry already holds. A text over maxDraftLength, which the history
// cannot hold, and a failed write are reported, so that callers keep the text where it was.
std::expected<void, HistoryWriteError>
archiveDictationResult(const QString &text, const QString &modeID, SharedStore &store);

// A stored tone id that names a tone of the list (retired ids mapped), else "clean" or the
// first tone; "clean" for an empty list.
QString validStyleID(const QString &id, const QList<WritingMode> &tones);
// The format id when the list holds it, else "message" or the first format; "message" for
// an empty list.
QString validFormatID(const QString &id, const QList<OutputShape> &formats);

// The format renamed and described anew: id, built-in instructions and markdown flag kept.
OutputShape makeWritingChoice(const OutputShape &format, const QString &name,
                              const QString &customInstructions);

} // namespace talmora
