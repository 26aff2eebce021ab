#pragma once

#include "Paths.h"

namespace talmora {

// Every folder below one base folder (a test's temporary folder): "support", "containers/<id>",
// "preferences" and "temporary".
class FakePaths : public Paths
{
public:
    explicit FakePaths(QString base);

    QString applicationSupport() const override;
    std::optional<QString> appGroupContainer(const QString &identifier) const override;
    QString preferences() const override;
    QString temporaryDirectory() const override;

    // When false, no application group has a container.
    void setContainersAvailable(bool available) { m_containersAvailable = available; }

private:
    const QString m_base;
    bool m_containersAvailable = true;
};

} // namespace talmora
