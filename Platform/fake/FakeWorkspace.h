#pragma once

#include "Workspace.h"

#include <QSet>

namespace talmora {

// Applications in memory: one is in front; activation brings an application forward unless
// the test says it refuses to come.
class FakeWorkspace : public Workspace
{
    Q_OBJECT

public:
    using Workspace::Workspace;

    std::optional<RunningApplication> frontmostApplication() override
    {
        ++m_applicationQuestions;
        return m_frontmost;
    }
    std::optional<quint64> activeWindow() override
    {
        ++m_windowQuestions;
        return m_frontmost ? std::optional<quint64>(m_frontmost->window) : std::nullopt;
    }
    void activate(const RunningApplication &application) override;
    bool isTerminated(const RunningApplication &application) override;
    qint64 currentProcessIdentifier() const override { return m_currentProcess; }

    void setFrontmost(std::optional<RunningApplication> application);
    void setCurrentProcess(qint64 processIdentifier) { m_currentProcess = processIdentifier; }
    void setTerminated(qint64 processIdentifier) { m_terminated.insert(processIdentifier); }
    void setRefusesActivation(bool refuses) { m_refusesActivation = refuses; }
    int activations() const { return m_activations; }
    // How often the frontmost application, and the active window alone, were asked for.
    int applicationQuestions() const { return m_applicationQuestions; }
    int windowQuestions() const { return m_windowQuestions; }

    static RunningApplication application(qint64 processIdentifier, const QString &name);

private:
    std::optional<RunningApplication> m_frontmost;
    qint64 m_currentProcess = 1;
    QSet<qint64> m_terminated;
    bool m_refusesActivation = false;
    int m_activations = 0;
    int m_applicationQuestions = 0;
    int m_windowQuestions = 0;
};

} // namespace talmora
