#include "fake/FakeWorkspace.h"

namespace talmora {

void FakeWorkspace::activate(const RunningApplication &application)
{
    ++m_activations;
    if (!m_refusesActivation)
        setFrontmost(application);
}

bool FakeWorkspace::isTerminated(const RunningApplication &application)
{
    return m_terminated.contains(application.processIdentifier);
}

void FakeWorkspace::setFrontmost(std::optional<RunningApplication> application)
{
    const bool changed = application && application != m_frontmost;
    m_frontmost = std::move(application);
    if (changed)
        Q_EMIT applicationActivated(*m_frontmost);
}

RunningApplication FakeWorkspace::application(qint64 processIdentifier, const QString &name)
{
    RunningApplication application;
    application.processIdentifier = processIdentifier;
    application.bundleIdentifier = name;
    application.localizedName = name;
    application.window = quint64(processIdentifier) * 16;
    return application;
}

} // namespace talmora
