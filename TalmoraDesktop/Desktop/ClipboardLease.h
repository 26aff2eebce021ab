#pragma once

#include "Desktop/InsertionFailure.h"
#include "Pasteboard.h"

#include <QHash>
#include <QLatin1StringView>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>

namespace talmora {

// The user's clipboard set aside while a paste borrows it, and given back afterwards: never
// over contents someone else put there in the meantime. Main thread only.
class ClipboardLease final : public std::enable_shared_from_this<ClipboardLease>
{
public:
    static constexpr qint64 maximumSavedBytes = 33554432;
    // Clipboard history tools skip items that carry this type.
    static constexpr QLatin1StringView transientType{"org.nspasteboard.TransientType"};
    static constexpr QLatin1StringView plainTextType{"text/plain"};

    // Sets the clipboard aside and puts the text on it. Refuses with `clipboard` when it holds
    // more than can be set aside, and with `clipboardUnavailable` when it cannot be read whole,
    // still holds our own text, changes while being read or does not take the text.
    static std::expected<std::shared_ptr<ClipboardLease>, InsertionFailure>
    take(const QString &text, Pasteboard &board);

    // Puts the saved contents back while the clipboard still holds our text.
    void restore();
    // Waits (in a 0.1 s poll) until the condition holds, then restores, unless the clipboard
    // changed first.
    void restore(std::function<bool()> when);
    void forgetWrite();

    // Whether a waiting lease still has its text on the clipboard (a paste is pending).
    static bool ownsCurrentChange();
    static void restoreAll();

    Pasteboard &board() const { return *m_board; }
    qint64 ownedChange() const { return m_ownedChange; }

private:
    ClipboardLease(Pasteboard &board, QList<Pasteboard::Item> saved);

    static std::expected<QList<Pasteboard::Item>, InsertionFailure> save(Pasteboard &board);
    static QHash<QString, qint64> &lastWrite();
    static QHash<QUuid, std::shared_ptr<ClipboardLease>> &live();

    Pasteboard *m_board;
    QList<Pasteboard::Item> m_saved;
    qint64 m_ownedChange = -1;
};

} // namespace talmora
