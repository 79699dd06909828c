/*
 * Finds the browser profiles of a home that can be imported and describes each as an ImportSource.
 * browserHomes lists the folders a browser may use, chromiumRecords and firefoxRecords turn a
 * folder into ProfileRecords, KeptOnce drops repeats, and toSources makes ids and titles. The
 * titles come last because they depend on how many profiles remain and how they are packaged.
 * sources runs the whole path for all browsers, while chromiumProfiles and firefoxProfiles do it
 * for a single folder. An absent folder means fewer profiles, not an error.
 */
#include "core/import/import_discovery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <memory>
#include <set>

#include <glib.h>
#include <sys/stat.h>

#include "core/base/json.h"
#include "core/base/json_strings.h"
#include "core/import/import_files.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// What is fixed about a browser. The ids become part of source ids and are what
// importBrowserFromId looks up, so changing one changes how its sources are known.
struct BrowserRow {
    ImportBrowser browser;
    std::string_view id;
    std::string_view name;
    std::string_view folder;
    std::string_view flatpak;  // the Flatpak application id, if there is one
    std::string_view snap;     // the snap's name, if there is one
};

// An empty flatpak or snap makes browserHomes leave that home out. Firefox has no folder here
// because browserHomes spells out its several places.
constexpr std::array<BrowserRow, 8> kBrowsers{{
    {ImportBrowser::chrome, "chrome", "Google Chrome", "google-chrome", "com.google.Chrome", ""},
    {ImportBrowser::chromeBeta, "chromeBeta", "Google Chrome Beta", "google-chrome-beta", "", ""},
    {ImportBrowser::chromeDev, "chromeDev", "Google Chrome Dev", "google-chrome-unstable", "", ""},
    {ImportBrowser::chromium, "chromium", "Chromium", "chromium", "org.chromium.Chromium", "chromium"},
    {ImportBrowser::brave, "brave", "Brave", "BraveSoftware/Brave-Browser", "com.brave.Browser", ""},
    {ImportBrowser::edge, "edge", "Microsoft Edge", "microsoft-edge", "com.microsoft.Edge", ""},
    {ImportBrowser::vivaldi, "vivaldi", "Vivaldi", "vivaldi", "com.vivaldi.Vivaldi", ""},
    {ImportBrowser::firefox, "firefox", "Firefox", "", "org.mozilla.firefox", "firefox"},
}};

// How a browser was installed: "" for the system's own package, else "flatpak" or "snap".
using Packaging = std::string_view;
// The two non-empty values also appear inside source ids, see sourceId.
constexpr Packaging kNative = "", kFlatpak = "flatpak", kSnap = "snap";

// One folder where a browser keeps its data: a Chromium browser folder or a folder holding profiles.ini.
struct BrowserHome {
    std::string folder;
    Packaging packaging;
};

// The enum's value is the index, so the rows of kBrowsers have to stand in the order of the enum.
const BrowserRow& row(ImportBrowser browser) {
    return kBrowsers[static_cast<std::size_t>(browser)];
}

// stat follows links, so a link to a folder counts as one. A path that cannot be looked up, for
// whatever reason, counts as no folder.
bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Says that something other than a folder is there, not that it can be read.
bool isFileNotFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// An absolute `name` would replace the folder altogether: "/a" joined with "/b" is "/b". Names
// that come from another browser's files are therefore checked by the callers first.
std::string join(const std::string& folder, std::string_view name) {
    return (fs::path(folder) / name).string();
}

// A small JSON file of the other browser, or nothing when it cannot be read or parsed.
std::optional<Json> readJson(const std::string& path) {
    try {
        return json::parse(ImportFiles::read(path, ImportDiscovery::maxSmallFile));
    } catch (const ImportFileError&) {
        return std::nullopt;
    }
}

// Gives the text trimmed, not as it was; blank text counts as missing, so callers can fall back to
// another name.
std::optional<std::string> nonBlank(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view trimmed = unicode::trimmed(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// The name a profile records about itself, used when the browser's shared list has none.
std::optional<std::string> preferencesName(const std::string& profileFolder) {
    auto preferences = readJson(join(profileFolder, "Preferences"));
    if (!preferences) return std::nullopt;
    return nonBlank(json::optionalString(json::object(*preferences, "profile"), "name"));
}

// Keeps a name taken from a file inside the folder it is joined to: "../other" and "a/b" are
// refused.
bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// "Profile <n>" with n a signed 64-bit decimal number.
std::optional<std::int64_t> profileNumber(std::string_view name) {
    constexpr std::string_view prefix = "Profile ";
    if (!name.starts_with(prefix)) return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    // from_chars takes a minus sign but no plus, so a plus is removed by hand. "Profile +3" gives
    // 3, while "Profile +-3" has to be refused here, or it would pass as -3.
    bool plus = rest.starts_with('+');
    if (plus) rest.remove_prefix(1);
    if (rest.empty() || (plus && rest.starts_with('-'))) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // The whole rest must be digits: "Profile 12" gives 12, "Profile 12a" nothing. A number too
    // large for 64 bits gives nothing as well, and the name then sorts among the ordinary ones.
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return value;
}

// A profile between being found and becoming an ImportSource. `directory` is the last part of its
// path and goes into the id; `folder` is the full path, by which KeptOnce recognises the same
// folder reached in two ways.
struct ProfileRecord {
    std::string directory;
    std::string name;
    std::vector<std::string> bookmarks;
    std::optional<std::string> history;
    std::string folder;  // the profile folder
    ImportAccess access;
    // The functions that read a folder do not know how the browser was installed, so sources fills
    // this in afterwards.
    Packaging packaging = kNative;
};

// A system install gives "chrome/Default", a Flatpak "chrome/flatpak/Default". The middle part
// keeps profiles with the same folder name in different packagings apart.
std::string sourceId(ImportBrowser browser, const ProfileRecord& record) {
    std::string prefix(importBrowserId(browser));
    if (!record.packaging.empty()) prefix += "/" + std::string(record.packaging);
    return prefix + "/" + record.directory;
}

std::string_view packagingName(Packaging packaging) {
    return packaging == kFlatpak ? "Flatpak" : packaging == kSnap ? "Snap" : "";
}

// A lone profile is titled with the browser's name, "Firefox". Several add their own, "Firefox
// (Work)", and where packagings differ, those from a Flatpak or snap say so: "Firefox (Work,
// Flatpak)".
std::vector<ImportSource> toSources(ImportBrowser browser, std::vector<ProfileRecord> records) {
    std::vector<ImportSource> sources;
    std::string browserName(importBrowserName(browser));
    // Comparing with the first record is enough to find a difference. With no records the test
    // never runs, so front is not called on an empty list.
    bool mixed = std::any_of(records.begin(), records.end(),
                             [&](const ProfileRecord& record) { return record.packaging != records.front().packaging; });
    for (auto& record : records) {
        std::string label = record.name;
        if (mixed && !record.packaging.empty()) label += ", " + std::string(packagingName(record.packaging));
        std::string title = records.size() == 1 ? browserName : browserName + " (" + label + ")";
        sources.push_back({sourceId(browser, record), browser, record.name, std::move(title), std::move(record.bookmarks),
                           std::move(record.history), std::move(record.access)});
    }
    return sources;
}

// Drops the records of profiles already kept, by id or by the folder itself (a link to it, say).
class KeptOnce {
public:
    // The first record to arrive wins, so the order of the calls decides which copy of a profile
    // stays. Both sets live as long as the object, which lets one KeptOnce compare across homes
    // and browsers.
    void keep(ImportBrowser browser, std::vector<ProfileRecord>& records) {
        std::erase_if(records, [&](const ProfileRecord& record) {
            struct stat info {};
            // Device and inode number name a folder whatever path led to it. If stat fails, the id
            // alone decides.
            if (::stat(record.folder.c_str(), &info) == 0 && !folders_.insert({info.st_dev, info.st_ino}).second) {
                return true;
            }
            // Two different folders can share an id, such as "abc.default" under both native
            // Firefox homes; the later one is dropped so that ids stay unique.
            return !ids_.insert(sourceId(browser, record)).second;
        });
    }

private:
    std::set<std::pair<dev_t, ino_t>> folders_;
    std::set<std::string> ids_;
};

// Profile folder names found in a Chromium browser folder.
std::vector<std::string> listedProfileFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be listed ends the loop instead of throwing, and
    // the names found so far are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // A loose test by prefix; chromiumRecords later checks that the entry is a folder with
        // something to import.
        if (name == "Default" || name.starts_with("Profile ")) names.push_back(std::move(name));
    }
    return names;
}

// profiles_order first, then the other names of info_cache and the folder in profile order.
std::vector<std::string> candidateNames(const Json& infoCache, const Json& order, const std::string& folder) {
    std::vector<std::string> candidates;
    std::set<std::string> ordered;
    // The browser's own order is kept as it stands, repeats included; chromiumRecords drops those.
    for (const std::string& name : json::strings(order)) {
        candidates.push_back(name);
        ordered.insert(candidates.back());
    }
    // The set merges names known to both the browser's list and the disk, so a profile missing
    // from either is still found.
    std::set<std::string> others;
    for (const auto& [name, value] : infoCache.items()) others.insert(name);
    for (auto& name : listedProfileFolders(folder)) others.insert(std::move(name));
    std::vector<std::string> rest;
    for (const auto& name : others) {
        if (!ordered.contains(name)) rest.push_back(name);
    }
    // With "Profile 2" in the browser's order and Default, "Profile 10" and "Profile 1" besides,
    // the result is "Profile 2", "Default", "Profile 1", "Profile 10".
    std::stable_sort(rest.begin(), rest.end(), ImportDiscovery::profileNameLess);
    candidates.insert(candidates.end(), rest.begin(), rest.end());
    return candidates;
}

// Lets a unique_ptr free the key file on the early returns too.
struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// GLib hands over a string of its own, copied and freed here. A missing key gives nothing, which
// callers tell apart from an empty value.
std::optional<std::string> keyString(GKeyFile* file, const char* group, const char* key) {
    char* value = g_key_file_get_string(file, group, key, nullptr);
    if (!value) return std::nullopt;
    std::string text(value);
    g_free(value);
    return text;
}

// Compares whole path parts, so "a/../b" is caught and "a..b" is not.
bool hasParentStep(const std::string& path) {
    for (const auto& part : fs::path(path)) {
        if (part == "..") return true;
    }
    return false;
}

// The folder of one [ProfileN] group, or nothing when it is not a usable path.
std::optional<std::string> firefoxProfileFolder(GKeyFile* file, const char* group, const std::string& base) {
    auto path = keyString(file, group, "Path");
    if (!path || path->empty() || hasParentStep(*path)) return std::nullopt;
    auto relative = keyString(file, group, "IsRelative");
    // A group without IsRelative counts as relative; just "0" makes the path absolute.
    bool isRelative = !relative || *relative != "0";
    // The path must agree with its flag. An absolute one marked relative would make join discard
    // the base, and a relative one marked absolute would be resolved against this process's
    // working directory.
    if (isRelative) return fs::path(*path).is_absolute() ? std::nullopt : std::optional(join(base, *path));
    if (!fs::path(*path).is_absolute()) return std::nullopt;
    return path;
}

// The importable profiles of the Chromium browser folder `folder`.
std::vector<ProfileRecord> chromiumRecords(const std::string& folder) {
    if (!isFolder(folder)) return {};
    // Without a usable Local State the lists below are empty, and the profiles are found from the
    // folder names alone.
    Json localState = readJson(join(folder, "Local State")).value_or(Json::object());
    const Json& profile = json::object(localState, "profile");
    const Json& infoCache = json::object(profile, "info_cache");
    const Json& order = json::array(profile, "profiles_order");

    std::vector<ProfileRecord> records;
    std::set<std::string> seen;
    for (const auto& name : candidateNames(infoCache, order, folder)) {
        // These names come partly from a JSON file, so they may repeat or hold path steps. The
        // insert comes first and marks a name as seen even when it is then refused.
        if (!seen.insert(name).second || name == "System Profile" || name == "Guest Profile" ||
            !isSingleComponent(name)) {
            continue;
        }
        std::string profileFolder = join(folder, name);
        // The browser's list can still name a profile whose folder is gone.
        if (!isFolder(profileFolder)) continue;
        ProfileRecord record{name, {}, {}, {}, profileFolder, ImportAccess::ready()};
        for (std::string_view file : {"Bookmarks", "AccountBookmarks"}) {
            std::string path = join(profileFolder, file);
            if (isFileNotFolder(path)) record.bookmarks.push_back(path);
        }
        if (std::string history = join(profileFolder, "History"); isFileNotFolder(history)) record.history = history;
        // A profile with neither bookmarks nor history has nothing to offer and is left out.
        if (record.bookmarks.empty() && !record.history) continue;
        // The name is looked for in the browser's list, then in the profile's own Preferences, and
        // last the folder name serves. Preferences is read only when the list has no name, which
        // saves parsing a file per profile.
        auto displayName = nonBlank(json::optionalString(json::object(infoCache, name), "name"));
        if (!displayName) displayName = preferencesName(profileFolder);
        record.name = displayName.value_or(name);
        records.push_back(std::move(record));
    }
    return records;
}

// One record per profile of Firefox's profiles.ini in `folder`.
std::vector<ProfileRecord> firefoxRecords(const std::string& folder) {
    if (!isFolder(folder)) return {};
    std::string text;
    try {
        text = ImportFiles::read(join(folder, "profiles.ini"), ImportDiscovery::maxSmallFile);
    } catch (const ImportFileError&) {
        return {};
    }
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    // A file that GLib cannot parse gives no profiles at all, not those before the bad line.
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) return {};

    std::vector<ProfileRecord> records;
    // A null-terminated array that g_strfreev must free; the loop leaves out groups with continue,
    // so it always gets there.
    gchar** groups = g_key_file_get_groups(file.get(), nullptr);
    for (gchar** group = groups; *group; ++group) {
        if (!std::string_view(*group).starts_with("Profile")) continue;
        auto profileFolder = firefoxProfileFolder(file.get(), *group, folder);
        if (!profileFolder || !isFolder(*profileFolder)) continue;
        // The id uses this last part of the path: "Profiles/ab12.work" gives "ab12.work".
        std::string directory = fs::path(*profileFolder).filename().string();
        if (!isSingleComponent(directory)) continue;
        std::string places = join(*profileFolder, "places.sqlite");
        FileAccess access = FileAccess::probe(places);
        // A profile without the database has nothing to import and is dropped. One whose database
        // exists but cannot be opened stays, carrying the reason in its access.
        if (access.state == FileAccess::State::missing) continue;
        std::string name = nonBlank(keyString(file.get(), *group, "Name")).value_or(directory);
        // Firefox keeps bookmarks and history in one database, so the same path is given for both.
        records.push_back({directory, name, {places}, places, *profileFolder,
                           access.state == FileAccess::State::unreadable ? ImportAccess::unreadable(access.reason)
                                                                         : ImportAccess::ready()});
    }
    g_strfreev(groups);
    return records;
}

// Where `browser` keeps its data: its own install's folder first, then its Flatpak's and its snap's.
std::vector<BrowserHome> browserHomes(ImportBrowser browser, const ImportLocations& locations) {
    // The order matters: KeptOnce keeps the first of two equal profiles, so an earlier home wins
    // over a later one.
    const BrowserRow& entry = row(browser);
    // Without a home folder the Flatpak and snap homes are left out, and their empty bases are
    // skipped by `add`.
    bool packaged = !locations.home.empty();
    std::string flatpak =
        packaged && !entry.flatpak.empty() ? join(locations.home, ".var/app/" + std::string(entry.flatpak)) : "";
    std::string snap =
        packaged && !entry.snap.empty() ? join(locations.home, "snap/" + std::string(entry.snap) + "/common") : "";
    std::vector<BrowserHome> homes;
    // An empty folder means the base itself, as for locations.firefox, which already is the
    // complete path.
    auto add = [&](const std::string& base, std::string_view folder, Packaging packaging) {
        if (!base.empty()) homes.push_back({folder.empty() ? base : join(base, folder), packaging});
    };
    if (browser == ImportBrowser::firefox) {
        // Firefox moved from ~/.mozilla/firefox to $XDG_CONFIG_HOME/mozilla/firefox for new profiles.
        add(locations.firefox, "", kNative);
        add(locations.configHome, "mozilla/firefox", kNative);
        add(flatpak, ".mozilla/firefox", kFlatpak);
        add(flatpak, "config/mozilla/firefox", kFlatpak);
        add(snap, ".mozilla/firefox", kSnap);
    } else {
        add(locations.configHome, entry.folder, kNative);
        // For Chrome this comes to ".var/app/com.google.Chrome/config/google-chrome" under the
        // home folder.
        add(flatpak, "config/" + std::string(entry.folder), kFlatpak);
        add(snap, entry.folder, kSnap);
    }
    return homes;
}

}  // namespace

std::string_view importBrowserId(ImportBrowser browser) {
    return row(browser).id;
}

// Matches exactly, case included; an id not in the table gives nothing.
std::optional<ImportBrowser> importBrowserFromId(std::string_view id) {
    for (const auto& entry : kBrowsers) {
        if (entry.id == id) return entry.browser;
    }
    return std::nullopt;
}

std::string_view importBrowserName(ImportBrowser browser) {
    return row(browser).name;
}

// Empty for Firefox, which is why chromiumProfiles turns that browser away before joining this to
// a path.
std::string_view importBrowserFolder(ImportBrowser browser) {
    return row(browser).folder;
}

// GLib's configuration folder follows XDG_CONFIG_HOME, so it need not lie under the home folder.
ImportLocations ImportLocations::standard() {
    return inHome(g_get_home_dir(), g_get_user_config_dir());
}

// The two folders are passed separately because neither can be derived from the other.
ImportLocations ImportLocations::inHome(const std::string& home, const std::string& configHome) {
    return {configHome, join(home, ".mozilla/firefox"), home};
}

// Both codes mean that no such file exists, ENOTDIR when a part of the path before it is not a
// folder. Any other, such as EACCES, leaves a file that may be there but cannot be used, and gets
// a sentence for the user.
FileAccess FileAccess::classify(int error, const std::string& file) {
    if (error == ENOENT || error == ENOTDIR) return {State::missing, {}};
    return {State::unreadable, fileErrorSentence(error, file)};
}

// Finds out by really opening the file, so the answer comes from the same checks an import meets.
FileAccess FileAccess::probe(const std::string& path) {
    try {
        ImportFiles::open(path);
        return {};
    } catch (const ImportFileError& error) {
        // Only errors of this kind carry a system error code to classify; other refusals have
        // their own text and count as unreadable.
        if (error.kind() == ImportFileError::Kind::system) {
            return classify(error.error(), fs::path(path).filename().string());
        }
        return {State::unreadable, error.what()};
    }
}

namespace ImportDiscovery {

// Orders Default first, then numbered profiles, then other names. Numbers are compared as numbers,
// so "Profile 2" comes before "Profile 10", which plain text order would reverse.
bool profileNameLess(std::string_view a, std::string_view b) {
    auto rank = [](std::string_view name, const std::optional<std::int64_t>& number) {
        return name == "Default" ? 0 : number ? 1 : 2;
    };
    auto numberA = profileNumber(a);
    auto numberB = profileNumber(b);
    int rankA = rank(a, numberA);
    int rankB = rank(b, numberB);
    if (rankA != rankB) return rankA < rankB;
    // Equal numbers, as in "Profile 1" and "Profile 01", fall through to the text comparison, so
    // two different names never count as equal.
    if (rankA == 1 && *numberA != *numberB) return *numberA < *numberB;
    return a < b;
}

std::vector<ImportSource> chromiumProfiles(ImportBrowser browser, const std::string& configHome) {
    if (browser == ImportBrowser::firefox) return {};
    auto records = chromiumRecords(join(configHome, importBrowserFolder(browser)));
    // A temporary filter: repeats are found within this one folder, not across calls.
    KeptOnce().keep(browser, records);
    return toSources(browser, std::move(records));
}

std::vector<ImportSource> firefoxProfiles(const std::string& folder) {
    auto records = firefoxRecords(folder);
    KeptOnce().keep(ImportBrowser::firefox, records);
    return toSources(ImportBrowser::firefox, std::move(records));
}

std::vector<ImportSource> sources(const ImportLocations& locations) {
    std::vector<ImportSource> all;
    // Shared by all browsers and homes, so a folder reached twice through links is listed once.
    KeptOnce kept;
    for (ImportBrowser browser : allImportBrowsers) {
        std::vector<ProfileRecord> records;
        for (const auto& home : browserHomes(browser, locations)) {
            auto found = browser == ImportBrowser::firefox ? firefoxRecords(home.folder) : chromiumRecords(home.folder);
            // Has to come before keep, because the ids compared there contain the packaging.
            for (auto& record : found) record.packaging = home.packaging;
            kept.keep(browser, found);
            records.insert(records.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        }
        // Done after all homes of the browser are gathered, so that the titles take account of all
        // its profiles.
        auto listed = toSources(browser, std::move(records));
        all.insert(all.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    return all;
}

}  // namespace ImportDiscovery
}  // namespace vesk
