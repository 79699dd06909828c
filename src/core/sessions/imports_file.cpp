/*
 * Converts the list of imported projects between its JSON file and memory. load reads the file and
 * hands the text to parse, which accepts a list of objects or a list of plain path strings; text
 * that is neither makes load set the file aside and report a problem.
 */
#include "core/sessions/imports_file.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "core/files/private_files.h"
#include "core/localfile/path_normalizer.h"

namespace vesk::imports_file {
namespace {

namespace fs = std::filesystem;

// All or nothing: an entry that throws gives up the whole list, so a partly read one is never
// taken for complete.
std::optional<std::vector<ProjectImport>> parseObjects(const Json& json) {
    try {
        std::vector<ProjectImport> imports;
        for (const auto& entry : json) imports.push_back(projectImportFromJson(entry, DateCoding::iso8601));
        return imports;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<ProjectImport>> parsePaths(const Json& json) {
    std::vector<ProjectImport> imports;
    for (const auto& entry : json) {
        if (!entry.is_string()) return std::nullopt;
        imports.push_back({entry.get<std::string>(), std::nullopt});
    }
    return imports;
}

}  // namespace

std::optional<std::vector<ProjectImport>> parse(std::string_view text) {
    auto json = json::parse(text);
    if (!json || !json->is_array()) return std::nullopt;
    // An empty array succeeds here as an empty list. A list that mixes objects and strings fails
    // both readings.
    if (auto imports = parseObjects(*json)) return imports;
    return parsePaths(*json);
}

Loaded load(const fs::path& file) {
    Loaded loaded;
    std::error_code error;
    // Looks at the link itself, so a dangling symbolic link counts as present and is reported as
    // unreadable rather than as a missing list.
    if (!fs::exists(fs::symlink_status(file, error))) return loaded;
    std::ifstream in(file, std::ios::binary);
    std::optional<std::vector<ProjectImport>> imports;
    if (in) {
        std::ostringstream content;
        content << in.rdbuf();
        if (!in.bad()) imports = parse(content.str());
    }
    if (!imports) {
        auto aside = private_files::setAside(file);
        // Unless the move worked, the unreadable list still lies under its own name, where a new
        // list would replace it.
        loaded.writable = aside.has_value();
        loaded.problem = aside ? "The list of imported projects could not be read and was kept as \"" +
                                     aside->filename().string() + "\". Import the folders again to list them."
                               : "The list of imported projects could not be read. Move \"" +
                                     file.filename().string() + "\" out of the support folder to import folders again.";
        return loaded;
    }
    for (auto& entry : *imports) entry.path = PathNormalizer::normalize(entry.path);
    loaded.imports = std::move(*imports);
    return loaded;
}

std::string encode(const std::vector<ProjectImport>& imports) {
    // Starts as an array so that no imports still encode as a list; a null would be refused by
    // parse.
    Json json = Json::array();
    for (const auto& entry : imports) json.push_back(toJson(entry, DateCoding::iso8601));
    return json::dump(json, 2) + "\n";
}

}  // namespace vesk::imports_file
