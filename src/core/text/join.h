#pragma once
// Texts joined into one with a separator between each two.

#include <initializer_list>
#include <ranges>
#include <string>
#include <string_view>

namespace vesk::text {

// The items with `separator` between each two: {"a", "", "b"} and ", " give "a, , b"; none give
// "". Any range of texts (a vector, a span of its first items, a filtered view) or a braced list.
template <std::ranges::input_range Items = std::initializer_list<std::string_view>>
std::string join(Items&& items, std::string_view separator) {
    std::string joined;
    bool first = true;
    for (std::string_view item : items) {
        if (!first) joined += separator;
        joined += item;
        first = false;
    }
    return joined;
}

}  // namespace vesk::text
