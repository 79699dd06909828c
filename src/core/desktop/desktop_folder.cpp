#include "core/desktop/desktop_folder.h"

#include <gio/gio.h>
#include <glib.h>

#include <memory>

namespace vesk::desktop_folder {

namespace {

std::string fileURI(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return {};
    std::string result = uri;
    g_free(uri);
    return result;
}

void openWithDefault(const std::string& uri) {
    if (!uri.empty()) g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

std::optional<std::string> onSearchPath(const char* program) {
    if (!program || !*program) return std::nullopt;
    gchar* found = g_find_program_in_path(program);
    if (!found) return std::nullopt;
    std::string result = found;
    g_free(found);
    return result;
}

}  // namespace

void showItem(const std::string& item, const std::string& fallback) {
    struct Request {
        std::string uri;
        std::string fallbackURI;
    };
    auto* request = new Request{fileURI(item), fileURI(fallback)};
    if (request->uri.empty()) {
        openWithDefault(request->fallbackURI);
        delete request;
        return;
    }
    // Bus and call both asynchronous: a file manager that is slow to start never holds the caller.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Request> asked(static_cast<Request*>(data));
        GDBusConnection* bus = g_bus_get_finish(result, nullptr);
        if (!bus) return openWithDefault(asked->fallbackURI);
        const gchar* uris[] = {asked->uri.c_str(), nullptr};
        g_dbus_connection_call(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            [](GObject* source, GAsyncResult* called, gpointer pending) {
                std::unique_ptr<Request> answered(static_cast<Request*>(pending));
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), called, &error);
                if (reply) return g_variant_unref(reply);
                g_clear_error(&error);
                openWithDefault(answered->fallbackURI);
            },
            asked.release());
        g_object_unref(bus);
    }, request);
}

void showInFiles(const std::string& folder) { showItem(folder, folder); }

std::optional<std::string> terminal() {
    if (auto chosen = onSearchPath(g_getenv("TERMINAL"))) return chosen;
    return onSearchPath("x-terminal-emulator");
}

bool openTerminal(const std::string& folder) {
    auto program = terminal();
    if (!program) return false;
    gchar* argv[] = {program->data(), nullptr};
    GError* error = nullptr;
    bool started = g_spawn_async(folder.c_str(), argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
    g_clear_error(&error);
    return started;
}

}  // namespace vesk::desktop_folder
