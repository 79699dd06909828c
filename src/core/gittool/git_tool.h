#pragma once
// Running `git` quietly against a folder, and where a folder's repository lives.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace vesk {

// The working tree that holds a folder and its repository's shared git folder, both normalised.
struct GitLocation {
    std::string toplevel;
    std::string commonDirectory;

    // The folder holding `commonDirectory` when that is a ".git" folder; nothing for a bare repository.
    std::optional<std::string> mainCheckout() const;

    bool operator==(const GitLocation&) const = default;
};

void to_json(Json& json, const GitLocation& location);
// Throws on a missing key or a wrong type, failing the enclosing document.
void from_json(const Json& json, GitLocation& location);

class GitTool {
public:
    struct Output {
        std::int32_t status = 0;
        std::string text;  // the non-empty lines of standard output, joined with "\n"
    };
    using Environment = std::map<std::string, std::string>;

    explicit GitTool(std::filesystem::path executable) : executable(std::move(executable)) {}

    std::filesystem::path executable;

    // The first executable of the usual install places; starts nothing.
    static std::optional<GitTool> locate(const std::vector<std::filesystem::path>& candidates = defaultCandidates());
    static std::vector<std::filesystem::path> defaultCandidates();
    // `locate()` once per process; nothing when no git was found.
    static const std::optional<GitTool>& shared();
    // The executable of `shared()`, when there is one.
    static std::optional<std::filesystem::path> sharedExecutable();

    // What every git child gets: the process environment without GIT_* variables, with optional
    // locks and terminal prompts off. Computed once.
    static const Environment& environment();
    static Environment environment(const char* const* variables);

    // Runs `git -C <folder> -c log.showSignature=false -c core.fsmonitor=false <arguments>`.
    // Nothing when git cannot start or outlives the time limit. Blocks: call off the main loop.
    std::optional<Output> run(const std::vector<std::string>& arguments, const std::string& folder,
                              double timeoutSeconds) const;
    // The same on the background pool; `done` runs on the main loop.
    void run(std::vector<std::string> arguments, std::string folder, double timeoutSeconds,
             std::function<void(std::optional<Output>)> done) const;

    // One `rev-parse` with a 3 s limit; nothing outside a working tree. Blocks.
    std::optional<GitLocation> location(const std::string& folder) const;
};

}  // namespace vesk
