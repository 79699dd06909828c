#pragma once
// The texts of a JSON array, read lazily in order.

#include <ranges>
#include <string>

#include "core/base/json.h"

namespace vesk::json {

// The string elements of `list`, anything else passed over; none when it is no array.
inline auto strings(const Json& list) {
    static const Json none = Json::array();
    return std::views::all(list.is_array() ? list : none) |
           std::views::filter([](const Json& element) { return element.is_string(); }) |
           std::views::transform(
               [](const Json& element) -> const std::string& { return element.get_ref<const std::string&>(); });
}

// The view points into `list`, so a temporary one would be gone before it is read.
void strings(const Json&& list) = delete;

}  // namespace vesk::json
