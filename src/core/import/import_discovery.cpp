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
#include "core/import/import_files.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct BrowserRow {
    ImportBrowser browser;
    std::string_view id;
    std::string_view name;
    std::string_view folder;
};

constexpr std::array<BrowserRow, 8> kBrowsers{{
    {ImportBrowser::chrome, "chrome", "Google Chrome", "google-chrome"},
    {ImportBrowser::chromeBeta, "chromeBeta", "Google Chrome Beta", "google-chrome-beta"},
    {ImportBrowser::chromeDev, "chromeDev", "Google Chrome Dev", "google-chrome-unstable"},
    {ImportBrowser::chromium, "chromium", "Chromium", "chromium"},
    {ImportBrowser::brave, "brave", "Brave", "BraveSoftware/Brave-Browser"},
    {ImportBrowser::edge, "edge", "Microsoft Edge", "microsoft-edge"},
    {ImportBrowser::vivaldi, "vivaldi", "Vivaldi", "vivaldi"},
    {ImportBrowser::firefox, "firefox", "Firefox", ""},
}};

const BrowserRow& row(ImportBrowser browser) {
    return kBrowsers[static_cast<std::size_t>(browser)];
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFileNotFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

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

std::optional<std::string> nonBlank(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view trimmed = unicode::trimmed(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> preferencesName(const std::string& profileFolder) {
    auto preferences = readJson(join(profileFolder, "Preferences"));
    if (!preferences) return std::nullopt;
    return nonBlank(json::optionalString(json::object(*preferences, "profile"), "name"));
}

bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// "Profile <n>" with n a signed 64-bit decimal number.
std::optional<std::int64_t> profileNumber(std::string_view name) {
    constexpr std::string_view prefix = "Profile ";
    if (!name.starts_with(prefix)) return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    bool plus = rest.starts_with('+');
    if (plus) rest.remove_prefix(1);
    if (rest.empty() || (plus && rest.starts_with('-'))) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return value;
}

struct ProfileRecord {
    std::string directory;
    std::string name;
    std::vector<std::string> bookmarks;
    std::optional<std::string> history;
};

std::vector<ImportSource> toSources(ImportBrowser browser, std::vector<ProfileRecord> records) {
    std::vector<ImportSource> sources;
    std::string browserName(importBrowserName(browser));
    for (auto& record : records) {
        std::string title = records.size() == 1 ? browserName : browserName + " (" + record.name + ")";
        sources.push_back({std::string(importBrowserId(browser)) + "/" + record.directory, browser, record.name,
                           std::move(title), std::move(record.bookmarks), std::move(record.history), ImportAccess::ready()});
    }
    return sources;
}

// Profile folder names found in a Chromium browser folder.
std::vector<std::string> listedProfileFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name == "Default" || name.starts_with("Profile ")) names.push_back(std::move(name));
    }
    return names;
}

// profiles_order first, then the other names of info_cache and the folder in profile order.
std::vector<std::string> candidateNames(const Json& infoCache, const Json& order, const std::string& folder) {
    std::vector<std::string> candidates;
    std::set<std::string> ordered;
    for (const Json& name : order) {
        if (!name.is_string()) continue;
        candidates.push_back(name.get<std::string>());
        ordered.insert(candidates.back());
    }
    std::set<std::string> others;
    for (const auto& [name, value] : infoCache.items()) others.insert(name);
    for (auto& name : listedProfileFolders(folder)) others.insert(std::move(name));
    std::vector<std::string> rest;
    for (const auto& name : others) {
        if (!ordered.contains(name)) rest.push_back(name);
    }
    std::stable_sort(rest.begin(), rest.end(), ImportDiscovery::profileNameLess);
    candidates.insert(candidates.end(), rest.begin(), rest.end());
    return candidates;
}

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

std::optional<std::string> keyString(GKeyFile* file, const char* group, const char* key) {
    char* value = g_key_file_get_string(file, group, key, nullptr);
    if (!value) return std::nullopt;
    std::string text(value);
    g_free(value);
    return text;
}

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
    bool isRelative = !relative || *relative != "0";
    if (isRelative) return fs::path(*path).is_absolute() ? std::nullopt : std::optional(join(base, *path));
    if (!fs::path(*path).is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::string_view importBrowserId(ImportBrowser browser) {
    return row(browser).id;
}

std::optional<ImportBrowser> importBrowserFromId(std::string_view id) {
    for (const auto& entry : kBrowsers) {
        if (entry.id == id) return entry.browser;
    }
    return std::nullopt;
}

std::string_view importBrowserName(ImportBrowser browser) {
    return row(browser).name;
}

std::string_view importBrowserFolder(ImportBrowser browser) {
    return row(browser).folder;
}

ImportLocations ImportLocations::standard() {
    return {g_get_user_config_dir(), join(g_get_home_dir(), ".mozilla/firefox")};
}

FileAccess FileAccess::classify(int error, const std::string& file) {
    if (error == ENOENT || error == ENOTDIR) return {State::missing, {}};
    return {State::unreadable, fileErrorSentence(error, file)};
}

FileAccess FileAccess::probe(const std::string& path) {
    try {
        ImportFiles::open(path);
        return {};
    } catch (const ImportFileError& error) {
        if (error.kind() == ImportFileError::Kind::system) {
            return classify(error.error(), fs::path(path).filename().string());
        }
        return {State::unreadable, error.what()};
    }
}

namespace ImportDiscovery {

bool profileNameLess(std::string_view a, std::string_view b) {
    auto rank = [](std::string_view name, const std::optional<std::int64_t>& number) {
        return name == "Default" ? 0 : number ? 1 : 2;
    };
    auto numberA = profileNumber(a);
    auto numberB = profileNumber(b);
    int rankA = rank(a, numberA);
    int rankB = rank(b, numberB);
    if (rankA != rankB) return rankA < rankB;
    if (rankA == 1 && *numberA != *numberB) return *numberA < *numberB;
    return a < b;
}

std::vector<ImportSource> chromiumProfiles(ImportBrowser browser, const std::string& configHome) {
    if (browser == ImportBrowser::firefox) return {};
    std::string folder = join(configHome, importBrowserFolder(browser));
    if (!isFolder(folder)) return {};
    Json localState = readJson(join(folder, "Local State")).value_or(Json::object());
    const Json& profile = json::object(localState, "profile");
    const Json& infoCache = json::object(profile, "info_cache");
    const Json& order = json::array(profile, "profiles_order");

    std::vector<ProfileRecord> records;
    std::set<std::string> seen;
    for (const auto& name : candidateNames(infoCache, order, folder)) {
        if (!seen.insert(name).second || name == "System Profile" || name == "Guest Profile" ||
            !isSingleComponent(name)) {
            continue;
        }
        std::string profileFolder = join(folder, name);
        if (!isFolder(profileFolder)) continue;
        ProfileRecord record{name, {}, {}, {}};
        for (std::string_view file : {"Bookmarks", "AccountBookmarks"}) {
            std::string path = join(profileFolder, file);
            if (isFileNotFolder(path)) record.bookmarks.push_back(path);
        }
        if (std::string history = join(profileFolder, "History"); isFileNotFolder(history)) record.history = history;
        if (record.bookmarks.empty() && !record.history) continue;
        auto displayName = nonBlank(json::optionalString(json::object(infoCache, name), "name"));
        if (!displayName) displayName = preferencesName(profileFolder);
        record.name = displayName.value_or(name);
        records.push_back(std::move(record));
    }
    return toSources(browser, std::move(records));
}

std::vector<ImportSource> firefoxProfiles(const std::string& folder) {
    if (!isFolder(folder)) return {};
    std::string text;
    try {
        text = ImportFiles::read(join(folder, "profiles.ini"), maxSmallFile);
    } catch (const ImportFileError&) {
        return {};
    }
    std::unique_ptr<GKeyFile, KeyFileFree> file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) return {};

    struct Found {
        ProfileRecord record;
        FileAccess access;
    };
    std::vector<Found> found;
    std::set<std::string> seen;
    gchar** groups = g_key_file_get_groups(file.get(), nullptr);
    for (gchar** group = groups; *group; ++group) {
        if (!std::string_view(*group).starts_with("Profile")) continue;
        auto profileFolder = firefoxProfileFolder(file.get(), *group, folder);
        if (!profileFolder || !isFolder(*profileFolder)) continue;
        std::string directory = fs::path(*profileFolder).filename().string();
        if (!isSingleComponent(directory) || !seen.insert(directory).second) continue;
        std::string places = join(*profileFolder, "places.sqlite");
        FileAccess access = FileAccess::probe(places);
        if (access.state == FileAccess::State::missing) continue;
        std::string name = nonBlank(keyString(file.get(), *group, "Name")).value_or(directory);
        found.push_back({{directory, name, {places}, places}, access});
    }
    g_strfreev(groups);

    std::vector<ImportSource> sources;
    std::vector<ProfileRecord> records;
    for (auto& entry : found) records.push_back(entry.record);
    sources = toSources(ImportBrowser::firefox, std::move(records));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (found[i].access.state == FileAccess::State::unreadable) {
            sources[i].access = ImportAccess::unreadable(found[i].access.reason);
        }
    }
    return sources;
}

std::vector<ImportSource> sources(const ImportLocations& locations) {
    std::vector<ImportSource> all;
    for (ImportBrowser browser : allImportBrowsers) {
        auto found = browser == ImportBrowser::firefox ? firefoxProfiles(locations.firefox)
                                                       : chromiumProfiles(browser, locations.configHome);
        all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return all;
}

}  // namespace ImportDiscovery
}  // namespace vesk
