#pragma once

#include <QObject>
#include <QString>

namespace talmora {

// The application's own notices within this process, by name (the notify centre of DarwinBus
// carries them between processes): a writer names what it changed, and each observer re-reads
// what it needs. A notice carries nothing but its name. Main thread.
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    // The one centre of the process.
    static NotificationCenter &defaultCenter();

    // Every observer hears the name before this returns.
    void post(const QString &name);

Q_SIGNALS:
    void posted(const QString &name);
};

} // namespace talmora
