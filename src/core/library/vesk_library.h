#pragma once
// The library folder: the browser's memory in plain JSON and JSON Lines files that agents may
// read when a task asks about the user's browsing. Its guide (AGENTS.md and CLAUDE.md, one text)
// tells an agent what the folder holds and how to search it.

#include <filesystem>
#include <string_view>

namespace vesk {

class VeskLibrary {
public:
    explicit VeskLibrary(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }

    // Creates the folders (0700, existing ones tightened) and writes the guide files when their
    // content differs. Stops at the first failure and throws it (FileError); folders made stay.
    void prepare() const;

    // The guide's Markdown text, the same bytes in both files.
    static std::string_view guide();

private:
    std::filesystem::path root_;
};

}  // namespace vesk
