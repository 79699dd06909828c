#pragma once
// The places under the home folder that keep keys, passwords and sign-ins: key and keyring
// folders, browser profiles, the sign-ins of command-line tools, and Vesk's own profile (its
// preferences folder and the private stores of its support folder, installed or run from a build).
// The support folder's Library and Anywhere folders are not among them.
// No agent is handed one of them, nor a folder that holds one.

#include <optional>
#include <string>
#include <vector>

namespace vesk::secret_folders {

// Their paths below the home folder, as "~/…" would name them without the "~/".
const std::vector<std::string>& belowHome();

// Vesk's own among them.
const std::vector<std::string>& veskOwn();

// Whether `place`, as touchedBy returns it, is one of Vesk's own.
bool isVeskOwn(const std::string& place, const std::string& home);

// The secret place that `path` lies in or holds, as an absolute path; none for a path clear of
// all of them. Compares both the path as written and with its links resolved.
std::optional<std::string> touchedBy(const std::string& path, const std::string& home);

}  // namespace vesk::secret_folders
