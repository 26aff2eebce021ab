#pragma once

#include "ReducedMotion.h"

#include <memory>

namespace talmora {

// GNOME's animations switch (org.gnome.desktop.interface enable-animations), read through
// GSettings and followed as it changes. Motion is full where the desktop has no such setting.
class GnomeReducedMotion final : public ReducedMotion
{
    Q_OBJECT

public:
    explicit GnomeReducedMotion(QObject *parent = nullptr);
    ~GnomeReducedMotion() override;

    bool isReduced() const override { return m_reduced; }

private:
    struct Private;
    void settingChanged();

    std::unique_ptr<Private> d;
    bool m_reduced = false;
};

} // namespace talmora
