#pragma once
// A page's console errors as an agent reads them: the `untrusted_console_errors` prompt block.
// The page script and its relay live with the tab's web view.

#include <string>
#include <vector>

namespace vesk::console_watch {

inline constexpr const char* kHandler = "veskConsole";
inline constexpr const char* kTag = "untrusted_console_errors";
inline constexpr int kPostsPerDocument = 50;

// Empty for no lines; otherwise the tagged block, the page, one "- " line per error and the closing sentence.
std::string promptContext(const std::vector<std::string>& lines, const std::string& url);

}  // namespace vesk::console_watch
