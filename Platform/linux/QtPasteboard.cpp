#include "linux/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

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

// Targets of the X selection protocol itself (ICCCM), which Qt lists among an owner's formats:
// they name no data of the user's.
bool isSelectionTarget(const QString &format)
{
    static const QStringList targets{u"TARGETS"_s,        u"MULTIPLE"_s, u"TIMESTAMP"_s,
                                     u"SAVE_TARGETS"_s,   u"DELETE"_s,   u"INSERT_SELECTION"_s,
                                     u"INSERT_PROPERTY"_s};
    return targets.contains(format);
}

// Markers whose data is empty by convention (the transient and concealed types).
bool isEmptyMarker(const QString &format)
{
    return format.startsWith(u"org.nspasteboard."_s);
}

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
    formats.removeIf([](const QString &format) {
        return format.startsWith(u"application/x-qt-"_s) || isSelectionTarget(format);
    });
    if (formats.isEmpty())
        return {};
    return {formats};
}

std::optional<QByteArray> QtPasteboard::data(qsizetype item, const QString &type)
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (item != 0 || !mime || !mime->hasFormat(type))
        return std::nullopt;
    // Qt gives a type that the owner promised but could not convert as empty data (an empty
    // image): that is data it cannot produce, not an empty value.
    QByteArray bytes = mime->data(type);
    if (bytes.isEmpty() && !isEmptyMarker(type))
        return std::nullopt;
    return bytes;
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
