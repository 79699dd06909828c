#pragma once
// Sites installed as applications of their own. Each app is a folder of "WebApps" in the support
// folder: "app.json" (its name and start address), "icon.png" and "data" (its site data, kept apart
// from the browser's), and a desktop entry "app.vesk.Vesk.WebApp.<id>.desktop" in the user's
// applications folder that starts `<vesk> --web-app <id>`.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/outcome.h"

namespace vesk {

struct WebApp {
    std::string id;  // lower-case letters, digits and dashes
    std::string name;
    std::string url;     // where the app starts; its origin is the app's own
    std::string origin;  // "https://example.com", ":port" when it has one

    bool operator==(const WebApp&) const = default;
};

class WebApps {
public:
    static constexpr std::string_view argument = "--web-app";

    // `folder` holds the apps, `applications` their desktop entries, `program` is what they start.
    WebApps(std::filesystem::path folder, std::filesystem::path applications, std::filesystem::path program);
    // Over the support folder's "WebApps" and $XDG_DATA_HOME/applications, starting this program.
    static WebApps forThisUser();

    // The installed apps by name; a folder that holds no app is skipped.
    std::vector<WebApp> all() const;
    std::optional<WebApp> find(const std::string& id) const;
    // Installs `url` (http or https) under `name` with `icon` (PNG bytes; empty: the browser's icon):
    // an app of the same start address is replaced. Nothing stays behind when a step fails.
    Outcome<WebApp> install(const std::string& name, const std::string& url, const std::string& icon);
    // Removes the app's desktop entry and its folder with its data.
    Outcome<bool> remove(const std::string& id);

    std::filesystem::path folderOf(const std::string& id) const { return folder_ / id; }
    std::filesystem::path dataOf(const std::string& id) const { return folderOf(id) / "data"; }
    std::filesystem::path entryOf(const std::string& id) const;
    // The desktop entry's text.
    std::string desktopEntry(const WebApp& app) const;
    // "https://example.com" or "http://127.0.0.1:8080" for an http or https address; nothing for others.
    static std::optional<std::string> originOf(const std::string& url);
    // "example-com-1a2b3c" for a start address: its host and a short digest of its origin.
    static std::string idFor(const std::string& origin);
    // The id after "--web-app" in a program's arguments, when given and well-formed.
    static std::optional<std::string> requested(int argc, char** argv);

private:
    std::filesystem::path folder_;
    std::filesystem::path applications_;
    std::filesystem::path program_;
};

}  // namespace vesk
