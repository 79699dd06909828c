#pragma once
// Texts or numbers joined into one with a separator between each two.

#include <concepts>
#include <initializer_list>
#include <ranges>
#include <string>
#include <string_view>

namespace vesk::text {

// The items with `separator` between each two: {"a", "", "b"} and ", " give "a, , b"; none give
// "". Any range of texts (a vector, a span of its first items, a filtered view) or a braced list;
// integers are written in decimal: {1, 10, 2} and "." give "1.10.2".
template <std::ranges::input_range Items = std::initializer_list<std::string_view>>
std::string join(Items&& items, std::string_view separator) {
    using Item = std::remove_cvref_t<std::ranges::range_reference_t<Items>>;
    std::string joined;
    bool first = true;
    for (auto&& item : items) {
        if (!first) joined += separator;
        if constexpr (std::integral<Item> && !std::same_as<Item, char> && !std::same_as<Item, bool>) {
            joined += std::to_string(item);
        } else {
            joined += std::string_view(item);
        }
        first = false;
    }
    return joined;
}

}  // namespace vesk::text
