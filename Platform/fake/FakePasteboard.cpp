/*
 * Holds clipboard items as lists of type and data pairs, and raises the change count whenever the
 * contents are replaced or cleared.
 */
#include "fake/FakePasteboard.h"

namespace talmora {

FakePasteboard::FakePasteboard()
{
    // Shared by all boards in the process, giving "fake-1", "fake-2" and so on.
    static int boards = 0;
    m_name = QStringLiteral("fake-%1").arg(++boards);
}

QList<QStringList> FakePasteboard::types()
{
    QList<QStringList> types;
    for (const Item &item : m_items) {
        QStringList names;
        for (const auto &entry : item)
            names.append(entry.first);
        types.append(names);
    }
    return types;
}

std::optional<QByteArray> FakePasteboard::data(qsizetype item, const QString &type)
{
    // An unreadable type still appears in types(); only its data is withheld.
    if (item < 0 || item >= m_items.size() || m_unreadable.contains(type))
        return std::nullopt;
    for (const auto &[name, bytes] : m_items.at(item))
        if (name == type)
            return bytes;
    return std::nullopt;
}

bool FakePasteboard::write(const QList<Item> &items)
{
    ++m_changeCount;
    // A failing write still counts as a change and leaves the board empty, so the old contents are
    // lost.
    if (m_writeFails) {
        m_items.clear();
        return false;
    }
    m_items = items;
    return true;
}

void FakePasteboard::clear()
{
    ++m_changeCount;
    m_items.clear();
}

void FakePasteboard::copy(const QList<Item> &items)
{
    // New contents start out readable, so setUnreadable has to come after copy.
    m_unreadable.clear();
    ++m_changeCount;
    m_items = items;
}

QList<Pasteboard::Item> FakePasteboard::text(const QString &text)
{
    return {Item{{QStringLiteral("text/plain"), text.toUtf8()}}};
}

std::optional<QString> FakePasteboard::plainText() const
{
    for (const Item &item : m_items)
        for (const auto &[name, bytes] : item)
            if (name == u"text/plain")
                return QString::fromUtf8(bytes);
    return std::nullopt;
}

} // namespace talmora
