#include "linux/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace talmora {

QtPasteboard::QtPasteboard(QObject *parent) : QObject(parent)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                ++m_changeCount;
        });
}

QString QtPasteboard::name() const
{
    return QStringLiteral("CLIPBOARD");
}

qint64 QtPasteboard::changeCount()
{
    return m_changeCount;
}

QList<QStringList> QtPasteboard::types()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime)
        return {};
    QStringList formats = mime->formats();
    // Qt adds its own alias of an image that the owner also offers under the image's type.
    formats.removeIf([](const QString &format) { return format.startsWith(u"application/x-qt-"); });
    if (formats.isEmpty())
        return {};
    return {formats};
}

std::optional<QByteArray> QtPasteboard::data(qsizetype item, const QString &type)
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (item != 0 || !mime || !mime->hasFormat(type))
        return std::nullopt;
    return mime->data(type);
}

bool QtPasteboard::write(const QList<Item> &items)
{
    // X11 holds one item: several are merged into it, the first item's data winning per type.
    auto *mime = new QMimeData;
    for (const Item &item : items)
        for (const auto &[type, bytes] : item)
            if (!mime->hasFormat(type))
                mime->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    return QGuiApplication::clipboard()->ownsClipboard();
}

void QtPasteboard::clear()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

} // namespace talmora
