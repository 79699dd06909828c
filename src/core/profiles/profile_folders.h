#pragma once
// The profiles of one support folder: each named profile is a folder of "Profiles" holding its
// own browsing data, and removing a profile removes that folder whole.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/outcome.h"
#include "core/seals/seal_pigment.h"

namespace vesk {

struct ProfileMark {
    std::string name;
    SealPigment pigment;

    // The default profile's name is "Default"; every profile's colour comes from its name.
    static ProfileMark of(const std::optional<std::string>& profile);
    bool operator==(const ProfileMark&) const = default;
};

class ProfileFolders {
public:
    explicit ProfileFolders(std::filesystem::path support);

    // The named profiles, in alphabetical order; entries that are not folders or whose names a
    // profile cannot have are left out.
    std::vector<std::string> names() const;
    bool contains(const std::string& name) const;
    // The folder of a valid name, whether or not it exists.
    std::optional<std::filesystem::path> folder(const std::string& name) const;

    // Makes the profile's folder; fails with a sentence for a refused or taken name.
    Outcome<std::filesystem::path> create(const std::string& name) const;
    // Removes the profile's folder and all it holds; the sentence when it could not.
    std::optional<std::string> remove(const std::string& name) const;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace vesk
