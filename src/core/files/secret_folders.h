#pragma once
// The places under the home folder that keep keys, passwords and sign-ins: key and keyring
// folders, browser profiles and the sign-ins of command-line tools.
// No agent is handed one of them, nor a folder that holds one.

#include <optional>
#include <string>
#include <vector>

namespace vesk::secret_folders {

// Their paths below the home folder, as "~/…" would name them without the "~/".
const std::vector<std::string>& belowHome();

// The secret place that `path` lies in or holds, as an absolute path; none for a path clear of
// all of them. Compares both the path as written and with its links resolved.
std::optional<std::string> touchedBy(const std::string& path, const std::string& home);

}  // namespace vesk::secret_folders
