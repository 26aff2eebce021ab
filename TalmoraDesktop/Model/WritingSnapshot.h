#pragma once

#include <QString>

#include <optional>

namespace talmora {

// The writing choices an operation ran with, carried into its result and the history.
struct WritingSnapshot
{
    // The tone's identifier; the core's default tone when no request is at hand.
    QString modeID = QStringLiteral("clean");
    std::optional<QString> shape;
    std::optional<QString> polish;
    std::optional<QString> casing;
    std::optional<QString> punctuation;
    // "on-device" or "cloud", for a dictation.
    std::optional<QString> engine;

    friend bool operator==(const WritingSnapshot &, const WritingSnapshot &) = default;
};

} // namespace talmora
