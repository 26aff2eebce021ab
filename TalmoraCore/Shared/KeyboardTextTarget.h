#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace talmora {

// The text around the keyboard's cursor in one document.
struct KeyboardTextTarget
{
    // An empty selection is kept as no selection.
    KeyboardTextTarget(QUuid documentID, std::optional<QString> before,
                       std::optional<QString> after, std::optional<QString> selection);

    QUuid documentID;
    std::optional<QString> before;
    std::optional<QString> after;
    std::optional<QString> selection;

    // Whether both describe the same place in the same document with the same text.
    bool matches(const KeyboardTextTarget &other) const;

    QJsonObject toJson() const;
    static std::optional<KeyboardTextTarget> fromJson(const QJsonObject &object);

    friend bool operator==(const KeyboardTextTarget &, const KeyboardTextTarget &) = default;
};

} // namespace talmora
