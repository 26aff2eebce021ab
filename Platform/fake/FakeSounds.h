#pragma once

#include "Sounds.h"

#include <QList>

#include <memory>

namespace talmora {

// Sounds in memory: every sound made is kept in order with its play and stop counts.
class FakeSounds final : public Sounds
{
public:
    struct Record
    {
        QByteArray wav;
        int plays = 0;
        int stops = 0;
        bool playing = false;
    };

    std::unique_ptr<Sound> make(const QByteArray &wav) override;

    // Sounds made from these bytes fail to be created.
    QList<QByteArray> refused;
    QList<std::shared_ptr<Record>> made;
};

} // namespace talmora
