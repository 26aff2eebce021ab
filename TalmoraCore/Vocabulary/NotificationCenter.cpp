/*
 * Passes a named notice to this process's observers by emitting a Qt signal.
 */
#include "Vocabulary/NotificationCenter.h"

namespace talmora {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString &name)
{
    Q_EMIT posted(name);
}

} // namespace talmora
