#pragma once
// What a profile may be called, and the names derived from it: its application id on the session
// bus and its desktop file. A name is also its folder's name, so it never leaves the profiles folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/outcome.h"

namespace vesk::profile_names {

// The profile a plain start runs; its data is the support folder itself.
inline constexpr std::string_view kDefault = "Default";

// Why `name` cannot name a profile, or nothing when it can: empty, longer than 64 bytes, not
// UTF-8, with a "/", "\" or control character, starting with "." or a space, ending with a space,
// or the default profile's own name.
std::optional<std::string> problem(std::string_view name);

// The value of "--profile NAME" or "--profile=NAME" among the arguments before "--", the last one
// given (the first argument is the program's).
std::optional<std::string> argument(const std::vector<std::string>& arguments);

// The profile a "--profile" value names: none for the default one ("Default" in any case), else
// the name, or the sentence why it cannot be one.
Outcome<std::optional<std::string>> chosen(const std::string& value);

// "app.vesk.Vesk" for the default profile, "app.vesk.Vesk.Profile_<hex of the name>" for another:
// one running instance per profile.
std::string applicationID(const std::optional<std::string>& profile);

// The desktop file id of a profile's own entry: "<application id>.desktop".
std::string desktopFileID(const std::string& profile);

// A desktop entry that starts `executable --profile <name>`, each argument quoted where it must be.
std::string desktopEntry(const std::string& profile, const std::string& executable);

}  // namespace vesk::profile_names
