#pragma once
// Runs a shell command in a folder and returns its standard output.

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vesk::testing {

inline std::string shell(const std::string& command, const std::filesystem::path& folder = "/") {
    std::string full = "cd '" + folder.string() + "' && " + command + " 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(full.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), read);
        ::pclose(pipe);
    }
    return output;
}

}  // namespace vesk::testing
