#include "linux/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace talmora {

namespace {

// Notes when a program takes data from what we put on the clipboard: Qt serves each request
// for a type (not the list of types) through retrieveData.
class ServedMimeData final : public QMimeData
{
public:
    explicit ServedMimeData(std::shared_ptr<bool> delivered) : m_delivered(std::move(delivered)) {}

protected:
    QVariant retrieveData(const QString &type, QMetaType metaType) const override
    {
        *m_delivered = true;
        return QMimeData::retrieveData(type, metaType);
    }

private:
    std::shared_ptr<bool> m_delivered;
};

} // namespace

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
    m_delivered = std::make_shared<bool>(false);
    auto *mime = new ServedMimeData(m_delivered);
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

bool QtPasteboard::contentsDelivered()
{
    return *m_delivered;
}

} // namespace talmora
