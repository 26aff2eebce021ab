/*
 * Lends the clipboard to a paste and puts the old contents back. take copies the board through
 * save, writes the text and records the change count of that write; restore acts only while the
 * board still shows that count. The conditional restore starts a polling coroutine and parks the
 * lease in live, so it outlives its caller. lastWrite, keyed by board name, lets take recognise
 * text of an earlier lease.
 */
#include "Desktop/ClipboardLease.h"

#include "Sync/ContinuousClock.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace talmora {

namespace {

QCoro::Task<> waitAndRestore(std::shared_ptr<ClipboardLease> lease, std::function<bool()> when,
                             QUuid id, QHash<QUuid, std::shared_ptr<ClipboardLease>> &live)
{
    using namespace std::chrono_literals;
    // Checked before the condition in every round: once someone else has written, the saved
    // contents are dropped.
    while (lease->board().changeCount() == lease->ownedChange()) {
        if (when()) {
            lease->restore();
            break;
        }
        co_await ContinuousClock::sleep(100ms);
    }
    lease->forgetWrite();
    live.remove(id);
}

} // namespace

ClipboardLease::ClipboardLease(Pasteboard &board, QList<Pasteboard::Item> saved)
    : m_board(&board), m_saved(std::move(saved))
{
}

QHash<QString, qint64> &ClipboardLease::lastWrite()
{
    static QHash<QString, qint64> table;
    return table;
}

QHash<QUuid, std::shared_ptr<ClipboardLease>> &ClipboardLease::live()
{
    static QHash<QUuid, std::shared_ptr<ClipboardLease>> table;
    return table;
}

std::expected<QList<Pasteboard::Item>, InsertionFailure> ClipboardLease::save(Pasteboard &board)
{
    QList<Pasteboard::Item> saved;
    qint64 total = 0;
    const QList<QStringList> items = board.types();
    for (qsizetype index = 0; index < items.size(); ++index) {
        Pasteboard::Item item;
        for (const QString &type : items.at(index)) {
            const auto data = board.data(index, type);
            // One unreadable type refuses the whole board, so a later restore cannot give back
            // half of it.
            if (!data)
                return std::unexpected(
                    InsertionFailure{InsertionFailure::Kind::clipboardUnavailable});
            total += data->size();
            // The limit covers all types of all items together: exactly 33554432 bytes pass, one
            // more refuses.
            if (total > maximumSavedBytes)
                return std::unexpected(InsertionFailure{InsertionFailure::Kind::clipboard});
            item.append({type, *data});
        }
        saved.append(item);
    }
    return saved;
}

std::expected<std::shared_ptr<ClipboardLease>, InsertionFailure>
ClipboardLease::take(const QString &text, Pasteboard &board)
{
    // Only a clipboard that is too big is called so; every other refusal says it could not be
    // set aside.
    const std::unexpected unavailable(
        InsertionFailure{InsertionFailure::Kind::clipboardUnavailable});
    const qint64 change = board.changeCount();
    // Our own transient text must never be set aside as if it were the user's.
    const auto previous = lastWrite().constFind(board.name());
    if (previous != lastWrite().constEnd() && *previous == change)
        return unavailable;
    auto saved = save(board);
    if (!saved)
        return std::unexpected(saved.error());
    // A write during save could have mixed old and new contents in the copy.
    if (board.changeCount() != change)
        return unavailable;

    std::shared_ptr<ClipboardLease> lease(new ClipboardLease(board, std::move(*saved)));
    const Pasteboard::Item item{{QString(plainTextType), text.toUtf8()},
                                {QString(transientType), QByteArray()}};
    const bool written = board.write({item});
    // Read even after a failed write, which may have altered the board: restore compares against
    // this count.
    lease->m_ownedChange = board.changeCount();
    lastWrite().insert(board.name(), lease->m_ownedChange);
    if (!written) {
        lease->restore();
        return unavailable;
    }
    return lease;
}

void ClipboardLease::restore()
{
    if (m_board->changeCount() == m_ownedChange) {
        // Writing nothing leaves a clipboard that was empty empty again.
        if (m_saved.isEmpty())
            m_board->clear();
        else
            m_board->write(m_saved);
    }
    forgetWrite();
}

void ClipboardLease::restore(std::function<bool()> when)
{
    const QUuid id = QUuid::createUuid();
    live().insert(id, shared_from_this());
    // The coroutine runs on by itself after this returns; its first check happens at once, before
    // any sleep.
    waitAndRestore(shared_from_this(), std::move(when), id, live());
}

void ClipboardLease::forgetWrite()
{
    // A newer lease may have written to the same board since; its entry must stay, so the count is
    // compared first.
    const auto entry = lastWrite().constFind(m_board->name());
    if (entry != lastWrite().constEnd() && *entry == m_ownedChange)
        lastWrite().remove(m_board->name());
}

bool ClipboardLease::ownsCurrentChange()
{
    for (const auto &lease : live())
        if (lease->m_board->changeCount() == lease->m_ownedChange)
            return true;
    return false;
}

void ClipboardLease::restoreAll()
{
    // A copy keeps every lease alive through the loop. Pollers still waiting then find a foreign
    // change count and end.
    const auto leases = live();
    for (const auto &lease : leases)
        lease->restore();
    live().clear();
}

} // namespace talmora
