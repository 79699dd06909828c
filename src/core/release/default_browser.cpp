/*
 * Reads and changes the desktop's handlers for "http" and "https" through GIO, and publishes how
 * they compare with this program's desktop file id. The constructor and each request end in
 * refresh(), which rereads the registry instead of assuming that a change took effect. A request
 * needs the id to be present and known to the desktop.
 */
#include "core/release/default_browser.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace vesk {
namespace {

constexpr const char* kSchemes[] = {"http", "https"};

class DesktopRegistry : public DefaultAppRegistry {
public:
    std::optional<Handler> handler(const std::string& scheme) override {
        GAppInfo* info = g_app_info_get_default_for_uri_scheme(scheme.c_str());
        if (!info) return std::nullopt;
        // An application without an id gets an empty identifier.
        Handler found{g_app_info_get_id(info) ? g_app_info_get_id(info) : "", g_app_info_get_display_name(info)};
        g_object_unref(info);
        return found;
    }

    bool knows(const std::string& identifier) override {
        GDesktopAppInfo* info = g_desktop_app_info_new(identifier.c_str());
        if (info) g_object_unref(info);
        return info != nullptr;
    }

    // Registers under a MIME type built from the scheme, such as "x-scheme-handler/https".
    std::optional<std::string> makeDefault(const std::string& identifier, const std::string& scheme) override {
        GDesktopAppInfo* info = g_desktop_app_info_new(identifier.c_str());
        if (!info) return "Vesk is not installed for this desktop.";
        GError* error = nullptr;
        std::string type = "x-scheme-handler/" + scheme;
        bool done = g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &error);
        g_object_unref(info);
        if (done) return std::nullopt;
        std::string message = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return message;
    }
};

// Erases ".app" wherever it stands, not just at the end; each pass shortens the name by four, so
// the loop ends.
std::string withoutAppSuffix(std::string name) {
    for (std::size_t at; (at = name.find(".app")) != std::string::npos;) name.erase(at, 4);
    return name;
}

}  // namespace

std::unique_ptr<DefaultAppRegistry> makeDesktopRegistry() { return std::make_unique<DesktopRegistry>(); }

DefaultBrowser::DefaultBrowser(std::unique_ptr<DefaultAppRegistry> registry, std::optional<std::string> appIdentifier)
    : registry_(std::move(registry)), appIdentifier_(std::move(appIdentifier)) {
    refresh();
}

void DefaultBrowser::refresh() {
    if (!appIdentifier_) {
        unavailable_ = "Vesk runs from its build folder, so it can't be the default browser. Install Vesk to make it the default.";
    } else if (!registry_->knows(*appIdentifier_)) {
        unavailable_ = "Vesk isn't installed for this desktop: no " + *appIdentifier_ +
                       " file was found among its applications. Install Vesk to make it the default.";
    } else {
        unavailable_.reset();
    }
    std::optional<DefaultAppRegistry::Handler> handlers[2];
    // Both schemes must be ours: with "http" ours and "https" held by another browser, the status
    // is `other`.
    bool allOurs = appIdentifier_.has_value();
    for (int i = 0; i < 2; ++i) {
        handlers[i] = registry_->handler(kSchemes[i]);
        if (!handlers[i] || handlers[i]->identifier != appIdentifier_.value_or("")) allOurs = false;
    }
    if (allOurs) {
        status_.set({Status::Kind::vesk, {}});
        return;
    }
    // The "https" handler gives the shown name; "http" counts only when "https" has none.
    const auto& shown = handlers[1] ? handlers[1] : handlers[0];
    status_.set(shown ? Status{Status::Kind::other, withoutAppSuffix(shown->displayName)} : Status{});
}

void DefaultBrowser::makeDefault() {
    // canRequest() is true only when refresh() found an id, which is what allows the dereferences
    // of `appIdentifier_` below.
    if (!canRequest() || isRequesting_.get()) return;
    isRequesting_.set(true);
    failure_.set(std::nullopt);
    for (const char* scheme : kSchemes) {
        auto current = registry_->handler(scheme);
        if (current && current->identifier == *appIdentifier_) continue;
        // A returned value is an error text, so true means failure; users see the fixed kFailure
        // sentence instead.
        if (registry_->makeDefault(*appIdentifier_, scheme)) {
            failure_.set(std::string(kFailure));
            break;
        }
    }
    isRequesting_.set(false);
    // Runs after a failure too, since "http" may have changed before "https" failed.
    refresh();
}

}  // namespace vesk
