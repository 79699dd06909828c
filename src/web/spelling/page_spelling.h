#pragma once
// The engine's spell checking of the pages' text fields, with the dictionaries Vesk's own fields use.

#include <string>
#include <vector>

namespace vesk::web::page_spelling {

// Checks with these dictionaries ("en_US"); none turns checking off.
void apply(const std::vector<std::string>& languages);

}  // namespace vesk::web::page_spelling
