#pragma once
// An enumeration's values beside the names they are stored and sent as, looked up both ways.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vesk::enum_names {

template <class Enum, std::size_t N>
using Table = std::array<std::pair<Enum, std::string_view>, N>;

// The name of `value`; `fallback` for a value the table leaves out.
template <class Enum, std::size_t N>
constexpr std::string_view nameOf(const Table<Enum, N>& table, Enum value, std::string_view fallback) {
    for (const auto& [each, name] : table)
        if (each == value) return name;
    return fallback;
}

// The value named `name`, or none.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> valueOf(const Table<Enum, N>& table, std::string_view name) {
    for (const auto& [each, named] : table)
        if (named == name) return each;
    return std::nullopt;
}

}  // namespace vesk::enum_names
