#pragma once

#include <QString>

#include <optional>

namespace talmora {

// Finds text the keyboard inserted earlier, so that it can be removed or replaced, even after
// the cursor moved or the host made its quotes typographic. Counts are in characters.
namespace LastInsertion {

struct Plan
{
    // Characters to move the cursor so that it stands right after the inserted text.
    qsizetype cursorDelta = 0;
    // Characters to delete before the cursor from there.
    qsizetype deleteCount = 0;

    friend bool operator==(const Plan &, const Plan &) = default;
};

std::optional<Plan> plan(const QString &inserted, const std::optional<QString> &before,
                         const std::optional<QString> &after);
// The end of before that the inserted text became, allowing typographic substitutions.
std::optional<QString> matchedText(const QString &inserted, const std::optional<QString> &before);
bool isPresent(const QString &inserted, const std::optional<QString> &before);

} // namespace LastInsertion

// When the keyboard leaves its number layer for the letters.
namespace LayerSwitching {

bool returnsToLetters(const std::optional<QString> &textBefore);
bool returnsToLettersAfter(QStringView typed);
bool isNumberToken(QStringView text);

} // namespace LayerSwitching

} // namespace talmora
