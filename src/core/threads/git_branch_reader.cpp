#include "core/threads/git_branch_reader.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/localfile/background_io.h"

namespace vesk {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

std::string trimmed(const std::string& text, const char* blanks) {
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The git directory named by the "gitdir:" line of a .git file.
std::optional<fs::path> linkedGitDirectory(const fs::path& dotGit) {
    auto text = readText(dotGit);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || !line.starts_with("gitdir:")) continue;
        fs::path value = trimmed(line.substr(7), " \t\r");
        return value.is_absolute() ? value : dotGit.parent_path() / value;
    }
    return std::nullopt;
}

}  // namespace

GitBranchReader& GitBranchReader::shared() {
    static GitBranchReader* reader = new GitBranchReader();
    return *reader;
}

GitBranchReader::GitBranchReader(Clock clock) : clock_(std::move(clock)) {}

void GitBranchReader::branch(const std::string& path, Answer done) {
    if (auto found = state_->cache.find(path); found != state_->cache.end() && clock_() - found->second.at < kLifetime) {
        done(found->second.branch);
        return;
    }
    std::weak_ptr<State> state = state_;
    BackgroundIO::run([path] { return read(path); },
               [state, path, clock = clock_, done = std::move(done)](std::optional<std::string> result) {
                   if (auto live = state.lock()) live->cache[path] = {result, clock()};
                   done(std::move(result));
               });
}

std::optional<std::string> GitBranchReader::read(const std::string& path) {
    std::error_code error;
    fs::path folder = fs::path(path).lexically_normal();
    if (folder.has_filename() == false && folder != folder.root_path()) folder = folder.parent_path();
    fs::path dotGit;
    while (true) {
        fs::path candidate = folder / ".git";
        if (fs::exists(fs::symlink_status(candidate, error))) {
            dotGit = candidate;
            break;
        }
        fs::path parent = folder.parent_path();
        if (parent == folder || folder == "/" || folder.empty()) return std::nullopt;
        folder = parent;
    }
    fs::path gitDirectory = dotGit;
    if (!fs::is_directory(dotGit, error)) {
        auto linked = linkedGitDirectory(dotGit);
        if (!linked) return std::nullopt;
        gitDirectory = *linked;
    }
    auto head = readText(gitDirectory / "HEAD");
    if (!head) return std::nullopt;
    std::string text = trimmed(*head, " \t\r\n");
    static constexpr std::string_view kBranch = "ref: refs/heads/";
    if (text.starts_with(kBranch)) {
        std::string name = text.substr(kBranch.size());
        // A reftable repository keeps this stub in HEAD; its real branch is elsewhere.
        if (name == ".invalid" || name.empty()) return std::nullopt;
        return name;
    }
    if (text.starts_with("ref:")) return std::nullopt;  // a symbolic HEAD that names no branch
    if (text.size() >= 7) return text.substr(0, 7);
    return std::nullopt;
}

}  // namespace vesk
