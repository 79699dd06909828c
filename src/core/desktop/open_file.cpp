#include "core/desktop/open_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

namespace vesk::open_file {
namespace {

struct Request {
    std::string path;
    std::function<void(std::optional<std::string>)> done;

    std::string name() const {
        auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    void finish(std::optional<std::string> problem) {
        if (done) done(std::move(problem));
    }
};

void openWithDefault(std::unique_ptr<Request> request) {
    gchar* uri = g_filename_to_uri(request->path.c_str(), nullptr, nullptr);
    if (!uri) return request->finish(request->name() + " could not be opened. Open it from Files.");
    g_app_info_launch_default_for_uri_async(
        uri, nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> launched(static_cast<Request*>(data));
            GError* error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(result, &error)) return launched->finish(std::nullopt);
            g_clear_error(&error);
            launched->finish("No application is set to open " + launched->name() +
                             ". Choose one for this kind of file in Files, then try again.");
        },
        request.release());
    g_free(uri);
}

// The portal takes a descriptor, so it opens what was chosen even from inside a sandbox.
void openWithPortal(GDBusConnection* bus, std::unique_ptr<Request> request) {
    int fd = ::open(request->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return openWithDefault(std::move(request));
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_dbus_connection_call_with_unix_fd_list(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
        "OpenFile", g_variant_new("(sha{sv})", "", 0, &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        10000, fds, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> asked(static_cast<Request*>(data));
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), nullptr, result, &error);
            if (reply) {
                g_variant_unref(reply);
                return asked->finish(std::nullopt);
            }
            g_clear_error(&error);
            openWithDefault(std::move(asked));
        },
        request.release());
    g_object_unref(fds);
}

}  // namespace

void open(const std::string& path, std::function<void(std::optional<std::string>)> done) {
    auto* request = new Request{path, std::move(done)};
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> pending(static_cast<Request*>(data));
            GDBusConnection* bus = g_bus_get_finish(result, nullptr);
            if (!g_file_test(pending->path.c_str(), G_FILE_TEST_IS_REGULAR)) {
                if (bus) g_object_unref(bus);
                return pending->finish(pending->name() +
                                       " is no longer where it was saved. Look for it in Files, or download "
                                       "it again.");
            }
            if (!bus) return openWithDefault(std::move(pending));
            openWithPortal(bus, std::move(pending));
            g_object_unref(bus);
        },
        request);
}

}  // namespace vesk::open_file
