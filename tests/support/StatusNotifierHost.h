#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace talmora::test {

// One entry of a status item's menu as the panel reads it over D-Bus.
struct StatusMenuEntry
{
    int id = 0;
    QString label;
    bool enabled = true;
    QList<StatusMenuEntry> children;

    // This entry or the first entry below it with that label.
    std::optional<StatusMenuEntry> find(const QString &label) const;
};

// The desktop's panel as far as a program's status item uses it: a StatusNotifierWatcher with
// a host on the session bus, which takes the item's registration. The panel then reads and
// drives the item's menu over D-Bus, as a user's click in it does.
class StatusNotifierHost : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    ~StatusNotifierHost() override;

    // Takes the watcher's name on the session bus; false when that fails.
    bool listen();

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // Every item that registered, the latest last.
    QStringList items() const { return m_items; }

    // Whether an item registered within the wait.
    bool waitForItem(int timeoutMs) const;
    // A property of the latest item ("Status", "Title"), or an invalid value.
    QVariant itemProperty(const QString &name) const;
    // The latest item's menu as the panel shows it on opening: it announces the opening, as a
    // user's click does, then reads the layout. None when the item does not answer.
    std::optional<StatusMenuEntry> openMenu() const;
    // Clicks the entry of that label in the latest item's menu, once it is there within the wait.
    bool click(const QString &label, int timeoutMs = 30000) const;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &);

private:
    std::optional<StatusMenuEntry> layout() const;

    bool m_listening = false;
    QStringList m_items;
};

} // namespace talmora::test
