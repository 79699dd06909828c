#pragma once
// Where the browser keeps its files: the support folder and the preferences folder.

#include <filesystem>
#include <optional>
#include <string>

namespace vesk::library_paths {

namespace fs = std::filesystem;

// The support folder: "$XDG_DATA_HOME/Vesk" when installed, "Vesk-unbundled" when run from the
// build tree, and "<temp>/vesk-test-support-<pid>" in test runs. Computed on each use; nothing is created.
fs::path support();

// The folder of the preferences file: "$XDG_CONFIG_HOME/Vesk" (or "Vesk-unbundled"); in tests,
// the test support folder; the profile's folder for a named profile.
fs::path config();

// The profile this run keeps its browsing data in: none for the default profile. Set once, by
// main, before anything asks for a path; the name is one profile_names::problem() accepts.
void useProfile(std::string name);
const std::optional<std::string>& profile();
// The running profile's browsing data (cookies, site data, history, bookmarks, permissions,
// settings): the support folder for the default profile, "Profiles/<name>" in it for another.
fs::path profileFolder();

// Files that can be made again (fetched images): "$XDG_CACHE_HOME/Vesk" (or "Vesk-unbundled"); in
// tests, "cache" in the test support folder. Nothing is created.
fs::path cache();

// Private runtime files (sockets, scratch indexes, schema files): a 0700 folder under
// $XDG_RUNTIME_DIR, else under the support folder. Created on first use.
fs::path privateRuntime();

bool isBundled();
bool isTestRun();
fs::path testSupport();

// Test mains call this before anything asks for a path.
void markTestRun();

}  // namespace vesk::library_paths
