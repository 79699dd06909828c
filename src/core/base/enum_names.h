#pragma once
// An enumeration's values beside the names they are stored and sent as, looked up both ways.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vesk::enum_names {

template <class Enum, std::size_t N>
using Table = std::array<std::pair<Enum, std::string_view>, N>;

// `N` names, one for each enumerator of `Last`'s enumeration up to `Last`.
template <auto Last, std::size_t N>
concept OneNameEach = std::is_enum_v<decltype(Last)> && N == static_cast<std::size_t>(Last) + 1;

// The table of an enumeration whose values run 0, 1, ... in declaration order, from its names in
// that order; `Last` is its last enumerator, so a list one short or one long does not compile.
template <auto Last, std::size_t N>
requires OneNameEach<Last, N>
constexpr Table<decltype(Last), N> inOrder(const std::string_view (&names)[N]) {
    Table<decltype(Last), N> table{};
    for (std::size_t i = 0; i < N; ++i) table[i] = {static_cast<decltype(Last)>(i), names[i]};
    return table;
}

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
