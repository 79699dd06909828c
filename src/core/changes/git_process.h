#pragma once
// Runs one git command to completion with git's shared environment, an optional private index,
// optional standard input and the whole standard output as bytes (NUL-separated lists and blobs),
// under a time limit. Blocks the calling (worker) thread.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesk::git_process {

namespace fs = std::filesystem;

struct Output {
    int status = 0;
    std::string text;        // standard output, untouched bytes
    std::string diagnostic;  // the tail of the error output, trimmed
    bool succeeded() const { return status == 0; }
};

struct Options {
    std::optional<fs::path> index;  // GIT_INDEX_FILE
    std::string input;              // written to standard input, which is then closed
    std::chrono::milliseconds timeout{15000};
};

// "-C <folder>" and the fixed settings (quoting off, fsmonitor off, no hooks) go before `arguments`. Nothing when git could not be
// started or ran past the time limit (the child's group is then stopped).
std::optional<Output> run(const fs::path& git, const std::vector<std::string>& arguments, const fs::path& folder,
                          const Options& options = {});

}  // namespace vesk::git_process
