#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace talmora {

// A short spoken cue that expands to a stored text.
struct TextSnippet
{
    QUuid id;
    QString cue;
    QString text;

    QJsonObject toJson() const;
    static std::optional<TextSnippet> fromJson(const QJsonObject &object);

    friend bool operator==(const TextSnippet &, const TextSnippet &) = default;
};

} // namespace talmora
