#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace talmora {

// The desktop's clipboard: items of typed data (MIME types), and a change count that moves
// with every new owner or content, ours included.
class Pasteboard
{
public:
    // One item: each of its types with its data, in the order the owner offers them.
    using Item = QList<std::pair<QString, QByteArray>>;

    virtual ~Pasteboard() = default;

    virtual QString name() const = 0;
    virtual qint64 changeCount() = 0;
    // The types of each item on the board, in order; an empty board has no items.
    virtual QList<QStringList> types() = 0;
    // The data of one type of one item; absent when its owner cannot produce it.
    virtual std::optional<QByteArray> data(qsizetype item, const QString &type) = 0;
    // Empties the board and puts the items on it; false when the write failed.
    virtual bool write(const QList<Item> &items) = 0;
    // Empties the board.
    virtual void clear() = 0;
    // Whether another program has taken data of our last write. Where the clipboard is served
    // by the process that owns it (X11), a program that pastes waits for us meanwhile.
    virtual bool contentsDelivered() = 0;

    // The general clipboard: the installed one, else the desktop's (QClipboard).
    static Pasteboard &general();
    // Replaces the general clipboard (tests install a fake); the caller keeps ownership.
    static void install(Pasteboard *pasteboard);
};

} // namespace talmora
