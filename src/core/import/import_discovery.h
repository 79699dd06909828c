#pragma once
// Finds the profiles of other browsers whose bookmarks and history can be imported.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

// In discovery order.
enum class ImportBrowser { chrome, chromeBeta, chromeDev, chromium, brave, edge, vivaldi, firefox };

inline constexpr std::array<ImportBrowser, 8> allImportBrowsers{
    ImportBrowser::chrome, ImportBrowser::chromeBeta, ImportBrowser::chromeDev, ImportBrowser::chromium,
    ImportBrowser::brave,  ImportBrowser::edge,       ImportBrowser::vivaldi,   ImportBrowser::firefox,
};

// The stored value, for example "chromeBeta".
std::string_view importBrowserId(ImportBrowser browser);
std::optional<ImportBrowser> importBrowserFromId(std::string_view id);
// What lists show, for example "Google Chrome Beta".
std::string_view importBrowserName(ImportBrowser browser);
// The data folder of a Chromium-family browser under the user's config folder; empty for Firefox.
std::string_view importBrowserFolder(ImportBrowser browser);

struct ImportLocations {
    std::string configHome;  // $XDG_CONFIG_HOME: the Chromium family's folders, and Firefox's "mozilla/firefox"
    std::string firefox;     // the older folder holding Firefox's profiles.ini, ~/.mozilla/firefox
    std::string home;        // the home of Flatpak (.var/app) and snap (snap) installs; none looked at when empty

    static ImportLocations standard();
    // The places a user's browsers write under `home`, with `configHome` for $XDG_CONFIG_HOME.
    static ImportLocations inHome(const std::string& home, const std::string& configHome);
};

struct ImportAccess {
    enum class State { ready, unreadable };
    State state = State::ready;
    std::string reason;  // for `unreadable`: which file and why, one sentence

    static ImportAccess ready() { return {}; }
    static ImportAccess unreadable(std::string reason) { return {State::unreadable, std::move(reason)}; }
    bool operator==(const ImportAccess&) const = default;
};

struct ImportSource {
    // "chrome/Profile 2", "firefox/abcd.default-release"; a Flatpak's or snap's profile has
    // "flatpak/" or "snap/" before its folder name: "chromium/snap/Default".
    std::string id;
    ImportBrowser browser = ImportBrowser::chrome;
    std::optional<std::string> profileName;
    std::string title;  // "Google Chrome", or "Google Chrome (Work)" beside other profiles
    std::vector<std::string> bookmarkFiles;
    std::optional<std::string> historyFile;
    ImportAccess access;

    bool operator==(const ImportSource&) const = default;
};

// The outcome of probing one file.
struct FileAccess {
    enum class State { readable, missing, unreadable };
    State state = State::readable;
    std::string reason;

    // For a failed open of `file` (a last path component).
    static FileAccess classify(int error, const std::string& file);
    // Opens and closes `path` at once, refusing links and all but regular files.
    static FileAccess probe(const std::string& path);
    bool operator==(const FileAccess&) const = default;
};

namespace ImportDiscovery {

inline constexpr std::int64_t maxSmallFile = 64 << 20;

// Every importable source: the Chromium family in browser order, each in profile order, then Firefox;
// a browser's own install before its Flatpak and its snap. A profile reached by two paths is listed once.
std::vector<ImportSource> sources(const ImportLocations& locations);
// The importable profiles of one Chromium-family browser; empty for Firefox.
std::vector<ImportSource> chromiumProfiles(ImportBrowser browser, const std::string& configHome);
// One source per profile of Firefox's profiles.ini in `folder`.
std::vector<ImportSource> firefoxProfiles(const std::string& folder);
// Whether folder name `a` comes before `b`: "Default", then "Profile <n>" by number, then the rest.
bool profileNameLess(std::string_view a, std::string_view b);

}  // namespace ImportDiscovery
}  // namespace vesk
