#include "core/gittool/git_tool.h"

#include <unistd.h>

#include "core/localfile/background_io.h"
#include "core/localfile/path_normalizer.h"
#include "core/process/child_process.h"

extern char** environ;

namespace vesk {

std::optional<std::string> GitLocation::mainCheckout() const {
    auto slash = commonDirectory.rfind('/');
    if (slash == std::string::npos || commonDirectory.substr(slash + 1) != ".git") return std::nullopt;
    return slash == 0 ? std::string("/") : commonDirectory.substr(0, slash);
}

void to_json(Json& json, const GitLocation& location) {
    json = Json{{"commonDirectory", location.commonDirectory}, {"toplevel", location.toplevel}};
}

void from_json(const Json& json, GitLocation& location) {
    json.at("toplevel").get_to(location.toplevel);
    json.at("commonDirectory").get_to(location.commonDirectory);
}

std::vector<std::filesystem::path> GitTool::defaultCandidates() { return {"/usr/local/bin/git", "/usr/bin/git"}; }

std::optional<GitTool> GitTool::locate(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return GitTool(candidate);
        }
    }
    return std::nullopt;
}

const std::optional<GitTool>& GitTool::shared() {
    static const std::optional<GitTool> tool = locate();
    return tool;
}

std::optional<std::filesystem::path> GitTool::sharedExecutable() {
    const auto& git = shared();
    return git ? std::optional(git->executable) : std::nullopt;
}

GitTool::Environment GitTool::environment(const char* const* variables) {
    Environment result;
    for (auto entry = variables; entry && *entry; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        std::string name(text.substr(0, equals));
        if (name.starts_with("GIT_")) continue;
        result[name] = std::string(text.substr(equals + 1));
    }
    result["GIT_OPTIONAL_LOCKS"] = "0";
    result["GIT_TERMINAL_PROMPT"] = "0";
    return result;
}

const GitTool::Environment& GitTool::environment() {
    static const Environment shared = environment(environ);
    return shared;
}

std::optional<GitTool::Output> GitTool::run(const std::vector<std::string>& arguments, const std::string& folder,
                                            double timeoutSeconds) const {
    std::vector<std::string> full{"-C", folder, "-c", "log.showSignature=false", "-c", "core.fsmonitor=false"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    auto result = ChildProcess::captureSync(executable, full, environment(), std::nullopt, timeoutSeconds);
    auto* capture = std::get_if<ChildProcess::Capture>(&result);
    if (!capture || capture->timedOut) return std::nullopt;
    return Output{capture->exit.status, std::move(capture->output)};
}

void GitTool::run(std::vector<std::string> arguments, std::string folder, double timeoutSeconds,
                  std::function<void(std::optional<Output>)> done) const {
    BackgroundIO::run([tool = *this, arguments = std::move(arguments), folder = std::move(folder),
                       timeoutSeconds] { return tool.run(arguments, folder, timeoutSeconds); },
                      std::move(done));
}

std::optional<GitLocation> GitTool::location(const std::string& folder) const {
    auto output = run({"rev-parse", "--path-format=absolute", "--show-toplevel", "--git-common-dir"}, folder, 3.0);
    if (!output || output->status != 0) return std::nullopt;
    std::vector<std::string> pieces;
    std::string_view rest(output->text);
    while (!rest.empty()) {
        auto newline = rest.find('\n');
        std::string_view piece = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
        if (!piece.empty()) pieces.emplace_back(piece);
    }
    if (pieces.size() < 2 || !pieces[0].starts_with('/') || !pieces[1].starts_with('/')) return std::nullopt;
    return GitLocation{PathNormalizer::normalize(pieces[0]), PathNormalizer::normalize(pieces[1])};
}

}  // namespace vesk
