/*
 * Builds the version record once, on first use, from build-time macros, and turns such a record or
 * its absence into display text.
 */
#include "core/release/app_version.h"

#include "core/files/library_paths.h"

#ifndef VESK_BUILD_NUMBER
// Stands in when the build passes no number, so the text ends in "(1)".
#define VESK_BUILD_NUMBER "1"
#endif

namespace vesk {

const std::optional<AppVersion>& AppVersion::current() {
    static const std::optional<AppVersion> version = [] () -> std::optional<AppVersion> {
        if (!library_paths::isBundled()) return std::nullopt;
        return AppVersion{VESK_VERSION, VESK_BUILD_NUMBER, ""};
    }();
    return version;
}

std::string AppVersion::displayText(const std::optional<AppVersion>& version) {
    if (!version) return "Development build";
    return "Version " + version->version + " (" + version->build + ")";
}

}  // namespace vesk
