#include "core/files/secret_folders.h"

#include <filesystem>

namespace vesk::secret_folders {

namespace {

namespace fs = std::filesystem;

std::string standardized(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string resolved(const std::string& path) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(path, error);
    return error ? path : standardized(real);
}

bool isInside(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder == "/" ? folder : folder + "/");
}

bool touches(const std::string& path, const std::string& place) {
    return isInside(path, place) || isInside(place, path);
}

std::vector<std::string> places(const std::string& home) {
    std::vector<std::string> list;
    for (const auto& below : belowHome()) list.push_back(standardized(fs::path(home) / below));
    return list;
}

}  // namespace

const std::vector<std::string>& belowHome() {
    static const std::vector<std::string> list = {
        ".ssh",
        ".gnupg",
        ".pki",
        ".password-store",
        ".local/share/keyrings",
        ".local/share/kwalletd",
        ".mozilla",
        ".thunderbird",
        ".config/chromium",
        ".config/google-chrome",
        ".config/BraveSoftware",
        ".config/microsoft-edge",
        ".config/vivaldi",
        ".config/opera",
        ".var/app",
        ".config/gh",
        ".config/hub",
        ".config/gcloud",
        ".aws",
        ".azure",
        ".kube",
        ".docker",
        ".claude",
        ".codex",
        ".netrc",
        ".git-credentials",
        ".config/git/credentials",
        ".npmrc",
        ".pypirc",
        ".cargo/credentials.toml",
        ".vault-token",
    };
    static const std::vector<std::string> all = [] {
        std::vector<std::string> joined = list;
        for (const auto& own : veskOwn()) joined.push_back(own);
        return joined;
    }();
    return all;
}

const std::vector<std::string>& veskOwn() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> made;
        for (const char* folder : {"Vesk", "Vesk-unbundled"}) {
            std::string name(folder);
            made.push_back(".config/" + name);
            for (const char* store :
                 {"WebKit", "session.json", "permissions.json", "Threads", "ImportCopies", "Drafts", "downloads.json",
                  "Favicons", "strict-transport.json", "SensitiveSites.json", "Intelligence", "Profiles"}) {
                made.push_back(".local/share/" + name + "/" + store);
            }
        }
        return made;
    }();
    return list;
}

bool isVeskOwn(const std::string& place, const std::string& home) {
    for (const auto& homeForm : {standardized(home), resolved(standardized(home))}) {
        for (const auto& own : veskOwn()) {
            if (standardized(fs::path(homeForm) / own) == place) return true;
        }
    }
    return false;
}

std::optional<std::string> touchedBy(const std::string& path, const std::string& home) {
    if (home.empty()) return std::nullopt;
    std::string written = standardized(path);
    std::string real = resolved(written);
    for (const auto& homeForm : {standardized(home), resolved(standardized(home))}) {
        for (const auto& place : places(homeForm)) {
            if (touches(written, place) || touches(real, place) || touches(real, resolved(place))) return place;
        }
    }
    return std::nullopt;
}

}  // namespace vesk::secret_folders
