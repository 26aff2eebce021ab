#pragma once

#include "Pasteboard.h"

#include <QSet>

namespace talmora {

// A clipboard in memory with the change count of the real one: every write and clear counts.
// Each board has a name of its own, so what one test's leases recorded never meets another's.
class FakePasteboard : public Pasteboard
{
public:
    FakePasteboard();

    QString name() const override { return m_name; }
    qint64 changeCount() override { return m_changeCount; }
    QList<QStringList> types() override;
    std::optional<QByteArray> data(qsizetype item, const QString &type) override;
    bool write(const QList<Item> &items) override;
    void clear() override;
    bool contentsDelivered() override { return true; }

    QList<Item> items() const { return m_items; }
    // What another program does: replaces the contents.
    void copy(const QList<Item> &items);
    // The type's data cannot be produced by its owner.
    void setUnreadable(const QString &type) { m_unreadable.insert(type); }
    void setWriteFails(bool fails) { m_writeFails = fails; }
    // A single plain-text item.
    static QList<Item> text(const QString &text);
    std::optional<QString> plainText() const;

private:
    QString m_name;
    QList<Item> m_items;
    qint64 m_changeCount = 0;
    QSet<QString> m_unreadable;
    bool m_writeFails = false;
};

} // namespace talmora
