#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace talmora {

// A personal dictionary word: how the user wants it written, and optionally how it is said.
struct DictionaryEntry
{
    QUuid id;
    QString word;
    // Empty when the entry has no separate spoken form.
    QString spokenAs;

    QJsonObject toJson() const;
    static std::optional<DictionaryEntry> fromJson(const QJsonObject &object);

    friend bool operator==(const DictionaryEntry &, const DictionaryEntry &) = default;
};

} // namespace talmora
