#pragma once
// The user's imported folders, "projects.json" in the support folder.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/sessions/records.h"

namespace vesk::imports_file {

struct Loaded {
    std::vector<ProjectImport> imports;
    // A sentence for the user when a file was there but could not be read; it was moved aside.
    std::optional<std::string> problem;
    // False when such a file could not be moved aside: writing would lose it.
    bool writable = true;
};

// Reads the object form, else the older list of paths; paths come back normalised, in order.
// A file that exists but reads in neither form is renamed "<name>.damaged" (or "-2", "-3"…)
// so the next write cannot replace it.
Loaded load(const std::filesystem::path& file);

// Both forms, or nothing when the text is neither.
std::optional<std::vector<ProjectImport>> parse(std::string_view text);

// The object form, pretty-printed; "importedAt" left out when absent.
std::string encode(const std::vector<ProjectImport>& imports);

}  // namespace vesk::imports_file
