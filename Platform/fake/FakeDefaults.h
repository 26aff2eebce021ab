#pragma once

#include "Defaults.h"

#include <QHash>

#include <mutex>

namespace talmora {

// A suite in memory: objects that share one FakeDefaults share its values.
class FakeDefaults : public Defaults
{
public:
    std::optional<Value> value(const QString &key) const override;
    void setValue(const QString &key, const Value &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;
    void removeAll() override;

private:
    mutable std::mutex m_mutex;
    QHash<QString, Value> m_values;
};

} // namespace talmora
