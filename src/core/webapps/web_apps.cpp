#include "core/webapps/web_apps.h"

#include <algorithm>
#include <system_error>

#include <glib.h>

#include "core/base/json.h"
#include "core/desktop/desktop_entry.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

bool wellFormedID(std::string_view id) {
    if (id.empty() || id.size() > 80 || !g_ascii_isalpha(id.front())) return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return g_ascii_islower(c) || g_ascii_isdigit(c) || c == '-'; });
}

std::optional<WebApp> readApp(const std::filesystem::path& folder) {
    auto text = private_files::read(folder / "app.json");
    auto parsed = text ? json::parse(*text) : std::nullopt;
    if (!parsed || !parsed->is_object()) return std::nullopt;
    WebApp app{folder.filename().string(), json::optionalString(*parsed, "name").value_or(""),
               json::optionalString(*parsed, "url").value_or(""), json::optionalString(*parsed, "origin").value_or("")};
    if (!wellFormedID(app.id) || app.name.empty() || app.url.empty()) return std::nullopt;
    return app;
}

}  // namespace

WebApps::WebApps(std::filesystem::path folder, std::filesystem::path applications, std::filesystem::path program)
    : folder_(std::move(folder)), applications_(std::move(applications)), program_(std::move(program)) {}

WebApps WebApps::forThisUser() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return WebApps(library_paths::support() / "WebApps", std::filesystem::path(g_get_user_data_dir()) / "applications",
                   error ? std::filesystem::path("vesk") : program);
}

std::filesystem::path WebApps::entryOf(const std::string& id) const {
    return applications_ / ("app.vesk.Vesk.WebApp." + id + ".desktop");
}

std::string WebApps::idFor(const std::string& origin) {
    auto parts = parseAddress(origin);
    std::string slug;
    for (char c : unicode::lowercased(parts && parts->host ? *parts->host : origin)) {
        bool kept = g_ascii_islower(c) || g_ascii_isdigit(c);
        if (kept) slug += c;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
        if (slug.size() >= 48) break;
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    if (slug.empty() || !g_ascii_isalpha(slug.front())) slug = "site-" + slug;
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, origin.c_str(), -1);
    std::string id = slug + "-" + std::string(digest, 6);
    g_free(digest);
    return id;
}

std::optional<std::string> WebApps::requested(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == argument && wellFormedID(argv[i + 1])) return std::string(argv[i + 1]);
    }
    return std::nullopt;
}

std::string WebApps::desktopEntry(const WebApp& app) const {
    std::error_code missing;
    auto icon = folderOf(app.id) / "icon.png";
    std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    entry += "Name=" + desktop_entry::stringValue(app.name) + "\n";
    entry += "Comment=" + desktop_entry::stringValue(app.origin) + " in a window of its own\n";
    entry += "Exec=" +
             desktop_entry::stringValue(desktop_entry::execArgument(program_.string()) + " " + std::string(argument) +
                                        " " + app.id) +
             "\n";
    entry +=
        "Icon=" + desktop_entry::stringValue(std::filesystem::exists(icon, missing) ? icon.string() : "app.vesk.Vesk") +
        "\n";
    entry += "Terminal=false\nCategories=Network;\nStartupNotify=true\n";
    entry += "StartupWMClass=app.vesk.Vesk.WebApp." + app.id + "\n";
    return entry;
}

std::vector<WebApp> WebApps::all() const {
    std::vector<WebApp> apps;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (auto app = readApp(entry.path())) apps.push_back(std::move(*app));
    }
    std::sort(apps.begin(), apps.end(),
              [](const WebApp& a, const WebApp& b) { return std::tie(a.name, a.id) < std::tie(b.name, b.id); });
    return apps;
}

std::optional<WebApp> WebApps::find(const std::string& id) const {
    if (!wellFormedID(id)) return std::nullopt;
    return readApp(folderOf(id));
}

std::optional<std::string> WebApps::originOf(const std::string& url) {
    auto parts = parseAddress(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || !parts->host || parts->host->empty()) {
        return std::nullopt;
    }
    std::string origin = parts->scheme + "://" + unicode::lowercased(*parts->host);
    if (parts->port >= 0) origin += ":" + std::to_string(parts->port);
    return origin;
}

Outcome<WebApp> WebApps::install(const std::string& name, const std::string& url, const std::string& icon) {
    auto origin = originOf(url);
    if (!origin) return Outcome<WebApp>::failure("Only a website (http or https) can be installed as an app.");
    std::string shownName = name.empty() ? parseAddress(url)->host.value_or(*origin) : name;
    WebApp app{idFor(*origin), shownName, url, *origin};
    std::error_code error;
    bool existed = std::filesystem::exists(folderOf(app.id), error);
    try {
        private_files::createFolder(folderOf(app.id));
        private_files::write(Json{{"name", app.name}, {"url", app.url}, {"origin", app.origin}}.dump(2) + "\n",
                             folderOf(app.id) / "app.json");
        if (!icon.empty()) private_files::write(icon, folderOf(app.id) / "icon.png");
        private_files::createFolder(applications_);
        private_files::write(desktopEntry(app), entryOf(app.id));
    } catch (const std::exception& failure) {
        if (!existed) std::filesystem::remove_all(folderOf(app.id), error);
        return Outcome<WebApp>::failure(std::string("The app was not installed. ") + failure.what());
    }
    return Outcome<WebApp>::success(app);
}

Outcome<bool> WebApps::remove(const std::string& id) {
    if (!wellFormedID(id)) return Outcome<bool>::failure("No such app.");
    std::error_code error;
    std::filesystem::remove(entryOf(id), error);
    if (error) return Outcome<bool>::failure("The app's desktop entry could not be removed: " + error.message());
    std::filesystem::remove_all(folderOf(id), error);
    if (error) return Outcome<bool>::failure("The app's data could not be removed: " + error.message());
    return Outcome<bool>::success(true);
}

}  // namespace vesk
