#pragma once
// Helpers the grouping agent and the history store share: the comparison form of an address and
// the JSON object inside an agent's answer.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace vesk::tab_clustering {

// Scheme and host lower-cased, fragment dropped, "/" for an empty web path, one trailing "/"
// removed from any other path; the query stays. Text that does not parse comes back unchanged.
std::string normalizeURL(std::string_view url);

// The JSON object of an answer: fenced in ``` (with an optional json tag), bare, or the part
// from the first "{" to the last "}". Nothing when there is none.
std::optional<Json> extractJSONObject(std::string_view answer);

}  // namespace vesk::tab_clustering
