#pragma once
// Profiles as the running application sees them: the profile it runs, opening any profile in a
// window (a running profile's own instance opens it; another is started), making one, its desktop
// entry and removing it. Each profile runs as an instance of its own application id.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "core/base/outcome.h"
#include "core/profiles/profile_folders.h"

namespace vesk {

class Profiles {
public:
    struct Options {
        std::filesystem::path support;       // holds the "Profiles" folder
        std::optional<std::string> running;  // none for the default profile
        std::filesystem::path applications;  // where desktop entries go
        std::string executable;              // the program a started profile runs
        std::function<void()> openHere;      // a new window of the running profile
        // Starts the program with these arguments; a spawn that fails gives its sentence.
        std::function<std::optional<std::string>(const std::vector<std::string>&)> start;
        // Whether the profile's instance runs now: its application id has an owner on the bus.
        std::function<bool(const std::optional<std::string>&)> isRunning;
        // Forgets what a removed profile kept outside its folder: its saved logins.
        std::function<void(const std::string&)> forget;
    };

    // Options for this process: the support folder, the user's applications folder, the program
    // found at /proc/self/exe, the session bus, GLib's spawning and the keyring.
    static Options standard(std::function<void()> openHere);
    explicit Profiles(Options options);

    const std::optional<std::string>& running() const { return options_.running; }
    ProfileMark runningMark() const { return ProfileMark::of(options_.running); }
    // The default profile first, then the named ones in alphabetical order.
    std::vector<ProfileMark> all() const;
    // Whether the wall names the profile: in a named profile, or when there is more than one.
    bool showsMark() const;

    // A profile's name ("Default" for the default one) opens in a window.
    std::optional<std::string> openInWindow(const std::string& name);
    // Makes the profile and opens it in a window; the sentence why not otherwise.
    Outcome<std::string> create(const std::string& name);
    // Removes the profile's folder whole, with its desktop entry; refused for the default profile
    // and for a profile running now.
    std::optional<std::string> remove(const std::string& name);

    std::filesystem::path desktopFile(const std::string& name) const;
    bool hasDesktopEntry(const std::string& name) const;
    std::optional<std::string> addDesktopEntry(const std::string& name);

    // After a profile or its desktop entry came or went.
    sigc::signal<void()>& changed() { return changed_; }

private:
    // None for the default profile's name, else the name as given (checked where it names a folder).
    static std::optional<std::string> named(const std::string& name);

    Options options_;
    ProfileFolders folders_;
    sigc::signal<void()> changed_;
};

}  // namespace vesk
