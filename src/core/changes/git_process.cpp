/*
 * Builds the git command line and environment, runs the child to its end and reduces the result to
 * an exit status, the raw output and a trimmed diagnostic. A non-zero exit still comes back as an
 * Output, so callers test both the optional and succeeded().
 */
#include "core/changes/git_process.h"

#include <cctype>
#include <variant>

#include "core/gittool/git_tool.h"
#include "core/process/child_process.h"

namespace vesk::git_process {
namespace {

std::string trimmed(std::string text) {
    // The unsigned char parameter matters: isspace is undefined for negative values, which bytes
    // above 127 may be as plain char.
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    return text.substr(start);
}

}  // namespace

std::optional<Output> run(const fs::path& git, const std::vector<std::string>& arguments, const fs::path& folder,
                          const Options& options) {
    // No program the repository names may run: fsmonitor is off and hooks (post-index-change)
    // are looked for where none can be.
    std::vector<std::string> argv{"-C", folder.string(), "-c", "core.quotepath=off",
                                  "-c", "log.showSignature=false", "-c", "core.fsmonitor=false",
                                  "-c", "core.hooksPath=/dev/null"};
    // Settings given with -C and -c must stand before the subcommand, so the caller's arguments
    // come last.
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess::Environment environment;
    for (const auto& [name, value] : GitTool::environment()) environment[name] = value;
    // Set after the shared variables, so the private index wins over an entry of the same name.
    if (options.index) environment["GIT_INDEX_FILE"] = options.index->string();

    ChildProcess::CaptureOptions capture{.input = options.input, .rawOutput = true};
    auto result = ChildProcess::captureSync(git, argv, environment, std::nullopt,
                                            std::chrono::duration<double>(options.timeout).count(), capture);
    auto* finished = std::get_if<ChildProcess::Capture>(&result);
    if (!finished || finished->timedOut) return std::nullopt;
    return Output{finished->exit.status, std::move(finished->output), trimmed(finished->exit.diagnostic)};
}

}  // namespace vesk::git_process
