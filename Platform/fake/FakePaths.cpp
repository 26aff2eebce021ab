#include "fake/FakePaths.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

FakePaths::FakePaths(QString base) : m_base(std::move(base)) {}

QString FakePaths::applicationSupport() const
{
    return m_base + "/support"_L1;
}

std::optional<QString> FakePaths::appGroupContainer(const QString &identifier) const
{
    if (!m_containersAvailable || !isPathComponent(identifier))
        return std::nullopt;
    const QString container = m_base + "/containers/"_L1 + identifier;
    if (!QDir().mkpath(container))
        return std::nullopt;
    return container;
}

QString FakePaths::preferences() const
{
    return m_base + "/preferences"_L1;
}

QString FakePaths::temporaryDirectory() const
{
    return m_base + "/temporary"_L1;
}

} // namespace talmora
