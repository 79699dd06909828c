#pragma once
// Reads an OpenSearch description: the engine's short name and its results page for HTML.

#include <string>
#include <string_view>
#include <variant>

#include "core/search/user_engines.h"

namespace vesk::opensearch {

inline constexpr std::size_t kLargestDescription = 65'536;

// The engine the description offers, named by its ShortName, with "%s" for {searchTerms}; no id
// and no keyword. A sentence saying what is wrong when the text is no usable description.
std::variant<UserSearchEngine, std::string> engine(std::string_view description);

}  // namespace vesk::opensearch
