#pragma once
// The Shortcuts pane's reference: one row per action with the keys shown for it. Most keys come
// from the command table, so the pane shows what the menus use.

#include <string>
#include <utility>
#include <vector>

namespace vesk::shortcut_rows {

using Row = std::pair<std::string, std::string>;  // action, keys

inline constexpr const char* kFooter = "Ctrl+K stays with the page you are on.";

// Computed on each call from the command table.
std::vector<Row> rows();

}  // namespace vesk::shortcut_rows
