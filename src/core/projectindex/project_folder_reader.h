#pragma once
// What kind of project a folder holds, from its marker files, manifests and README, without
// running anything. Reads are bounded and stay inside the folder. Blocking; safe from any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/sessions/records.h"

namespace vesk {

struct ProjectFolderReader {
    static const std::set<std::string>& skippedFolders();

    // The folder's stacks, package name, description and README paragraph; no git facts.
    static ProjectMetadata read(const std::string& folder);

    // Stack tags of one folder listing in rule order; fills the package name and description
    // where still absent. Files are read only when they resolve inside `root`.
    static std::vector<std::string> detect(const std::vector<std::string>& names, const std::string& folder,
                                           ProjectMetadata& metadata, const std::string& root);

    // The first prose paragraph of a README as plain text within `limit` characters.
    static std::optional<std::string> firstParagraph(std::string_view readme, std::size_t limit);

    // HTML tags removed, made plain, cut within `limit` characters.
    static std::string clean(std::string_view text, std::size_t limit);

    // The `description` value of a TOML file, read the simple way.
    static std::optional<std::string> tomlDescription(const std::string& path, const std::string& root);
};

}  // namespace vesk
