#pragma once
// Where an element's source lives: the source probe's answer, file names reported by development
// servers turned into project paths, and a `git grep` for a component's definition.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/gittool/git_tool.h"
#include "core/pointing/pointed_element.h"

namespace vesk {

struct SourceProbeResult {
    std::optional<std::string> component;
    std::optional<std::string> fileName;
    std::optional<int> line;
    std::optional<int> column;
    std::optional<SourceRef::Method> method;

    // Nothing unless the answer is an object.
    static std::optional<SourceProbeResult> fromScript(const Json& answer);
    bool operator==(const SourceProbeResult&) const = default;
};

namespace SourceResolver {
// The path of a reported file relative to the project folder, when it names an existing source
// file inside it (symbolic links resolved), outside dot folders and node_modules.
std::optional<std::string> relativePath(std::string_view fileName, const std::filesystem::path& projectRoot);
}  // namespace SourceResolver

namespace ComponentLookup {
// The trimmed name when it is a plain identifier of at most 80 characters.
std::optional<std::string> validName(std::string_view name);
// The 1 to 3 definitions of a component name in the project; none for more (ambiguous) or on failure.
// Blocks on git (5 s limit): call off the main loop.
std::vector<SourceRef> find(std::string_view name, const std::filesystem::path& projectRoot, const std::optional<GitTool>& git);
// The same on the background pool; `done` runs on the main loop.
void find(std::string name, std::filesystem::path projectRoot, std::optional<GitTool> git,
          std::function<void(std::vector<SourceRef>)> done);
}  // namespace ComponentLookup

}  // namespace vesk
