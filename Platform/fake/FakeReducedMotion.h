#pragma once

#include "ReducedMotion.h"

namespace talmora {

// A desktop setting that the test switches.
class FakeReducedMotion : public ReducedMotion
{
    Q_OBJECT

public:
    explicit FakeReducedMotion(bool reduced = false, QObject *parent = nullptr)
        : ReducedMotion(parent), m_reduced(reduced)
    {
    }

    bool isReduced() const override { return m_reduced; }

    // The user switched the setting: announced only when it changes, as the desktop does.
    void setReduced(bool reduced)
    {
        if (reduced == m_reduced)
            return;
        m_reduced = reduced;
        Q_EMIT reducedChanged(reduced);
    }

private:
    bool m_reduced;
};

// A fake installed as the process's setting for as long as it lives.
class InstalledReducedMotion
{
public:
    explicit InstalledReducedMotion(bool reduced = false) : m_motion(reduced)
    {
        ReducedMotion::install(&m_motion);
    }
    ~InstalledReducedMotion() { ReducedMotion::install(nullptr); }
    InstalledReducedMotion(const InstalledReducedMotion &) = delete;
    InstalledReducedMotion &operator=(const InstalledReducedMotion &) = delete;

    FakeReducedMotion &operator*() { return m_motion; }
    FakeReducedMotion *operator->() { return &m_motion; }

private:
    FakeReducedMotion m_motion;
};

} // namespace talmora
