#pragma once

#include <QList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace talmora::raw {

// The position of text in a table of raw values, compared exactly (case-sensitive, no
// trimming); absent for any other text. Tables list the raw values in case order.
template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<QStringView, N> &table, QStringView text)
{
    for (std::size_t index = 0; index < N; ++index) {
        if (table[index] == text)
            return index;
    }
    return std::nullopt;
}

// The case of Enum whose raw value is text; Enum's cases are numbered in table order.
template <typename Enum, std::size_t N>
std::optional<Enum> caseOf(const std::array<QStringView, N> &table, QStringView text)
{
    const std::optional<std::size_t> index = indexOf(table, text);
    if (!index)
        return std::nullopt;
    return Enum(static_cast<typename Enum::Value>(*index));
}

// Every case of Enum in declaration order.
template <typename Enum, std::size_t N> QList<Enum> allCases()
{
    QList<Enum> cases;
    cases.reserve(N);
    for (std::size_t index = 0; index < N; ++index)
        cases.append(Enum(static_cast<typename Enum::Value>(index)));
    return cases;
}

} // namespace talmora::raw
