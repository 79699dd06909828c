#include "core/profiles/profile_folders.h"

#include <algorithm>

#include <glib.h>

#include "core/files/private_files.h"
#include "core/profiles/profile_names.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

bool sameName(const std::string& a, const std::string& b) {
    gchar* foldedA = g_utf8_casefold(a.c_str(), -1);
    gchar* foldedB = g_utf8_casefold(b.c_str(), -1);
    bool same = g_strcmp0(foldedA, foldedB) == 0;
    g_free(foldedA);
    g_free(foldedB);
    return same;
}

}  // namespace

ProfileMark ProfileMark::of(const std::optional<std::string>& profile) {
    std::string name = profile.value_or(std::string(profile_names::kDefault));
    return {name, seal_pigment::hashed(name)};
}

ProfileFolders::ProfileFolders(fs::path support) : root_(std::move(support) / "Profiles") {}

std::vector<std::string> ProfileFolders::names() const {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator each(root_, error), end; !error && each != end; each.increment(error)) {
        std::string name = each->path().filename().string();
        std::error_code statusError;
        if (profile_names::problem(name) || !fs::is_directory(fs::symlink_status(each->path(), statusError))) continue;
        found.push_back(std::move(name));
    }
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return g_utf8_collate(a.c_str(), b.c_str()) < 0; });
    return found;
}

bool ProfileFolders::contains(const std::string& name) const {
    auto all = names();
    return std::find(all.begin(), all.end(), name) != all.end();
}

std::optional<fs::path> ProfileFolders::folder(const std::string& name) const {
    if (profile_names::problem(name)) return std::nullopt;
    return root_ / name;
}

Outcome<fs::path> ProfileFolders::create(const std::string& name) const {
    if (auto problem = profile_names::problem(name)) return Outcome<fs::path>::failure(*problem);
    for (const auto& taken : names()) {
        if (sameName(taken, name)) return Outcome<fs::path>::failure("There is already a profile named " + taken + ".");
    }
    fs::path made = root_ / name;
    std::error_code error;
    if (fs::exists(fs::symlink_status(made, error))) {
        return Outcome<fs::path>::failure("Something named " + name + " is already in the profiles folder.");
    }
    try {
        private_files::createFolder(root_);
        private_files::createFolder(made);
    } catch (const std::exception& failure) {
        return Outcome<fs::path>::failure("The profile " + name + " could not be made: " + failure.what());
    }
    return Outcome<fs::path>::success(made);
}

std::optional<std::string> ProfileFolders::remove(const std::string& name) const {
    auto found = folder(name);
    if (!found || !contains(name)) return "There is no profile named " + name + ".";
    std::error_code error;
    fs::remove_all(*found, error);  // a link inside goes as a link; what it points to stays
    if (error) return "The profile " + name + " was not removed whole: " + error.message();
    return std::nullopt;
}

}  // namespace vesk
