#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

struct EmojiCategory
{
    QString id;
    QString name;
    // The symbol image that stands for the category.
    QString systemImage;
    QList<QString> emoji;

    friend bool operator==(const EmojiCategory &, const EmojiCategory &) = default;
};

// The keyboard's fixed emoji, in nine categories. Every entry is one whole emoji.
namespace EmojiCatalog {

const QList<EmojiCategory> &categories();
// Every category's list in category order, duplicates included.
QList<QString> all();
// The first category holding an entry equal to emoji (canonically equivalent strings are equal).
std::optional<EmojiCategory> category(QStringView containing);

} // namespace EmojiCatalog

} // namespace talmora
