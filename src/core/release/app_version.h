#pragma once
// The running program's version, known for installed builds; absent when run from the build tree.

#include <optional>
#include <string>

namespace vesk {

struct AppVersion {
    std::string version;
    std::string build;
    std::string copyright;

    static const std::optional<AppVersion>& current();
    // "Version 1.4 (212)", or "Development build" without a version.
    static std::string displayText(const std::optional<AppVersion>& version);
};

}  // namespace vesk
