#pragma once
// The desktop portal's OpenURI on the test's session bus (org.freedesktop.portal.Desktop): records
// the file behind each descriptor OpenFile is handed.

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace vesk::testing {

class FakeOpenURIPortal {
public:
    FakeOpenURIPortal() {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.portal.OpenURI'><method name='OpenFile'>"
            "<arg type='s' direction='in'/><arg type='h' direction='in'/><arg type='a{sv}' direction='in'/>"
            "<arg type='o' direction='out'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table{&FakeOpenURIPortal::call, nullptr, nullptr, {}};
        object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                                    &table, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        owner_ = g_bus_own_name_on_connection(
            bus_, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakeOpenURIPortal*>(self)->owned = true; },
            nullptr, this, nullptr);
    }
    ~FakeOpenURIPortal() {
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_object_unref(bus_);
    }

    bool owned = false;
    std::vector<std::pair<dev_t, ino_t>> handed;  // the files behind the descriptors received

private:
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeOpenURIPortal*>(data);
        gint32 index = -1;
        g_variant_get(parameters, "(&sh@a{sv})", nullptr, &index, nullptr);
        GUnixFDList* fds = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
        int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0) self->handed.emplace_back(info.st_dev, info.st_ino);
        if (fd >= 0) ::close(fd);
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(o)", "/org/freedesktop/portal/desktop/request/1_1/t"));
    }

    GDBusConnection* bus_ = nullptr;
    guint object_ = 0;
    guint owner_ = 0;
};

}  // namespace vesk::testing
