#pragma once
// The one symbol table: the names views use for symbols, mapped to freedesktop/Adwaita icon names.

#include <string>
#include <string_view>

namespace vesk::symbols {

// The icon name for a symbol; an unknown name is used as an icon name unchanged.
std::string iconName(std::string_view symbol);

}  // namespace vesk::symbols
