/*
 * Opens an asynchronous GIO connection to each loopback address, with one heap-held state shared
 * between them and a time-out source. Whichever settles the question first takes the callback;
 * later reports find it gone and only release their share. The state is freed when the last holder
 * goes.
 */
#include "core/devservers/port_probe.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include <gio/gio.h>

#include "core/base/main_loop.h"

namespace vesk::PortProbe {
namespace {

// One probe: answered once, then every attempt is cancelled.
struct Probe {
    std::function<void(bool)> done;
    std::array<GCancellable*, 2> attempts{};
    int pending = 2;
    guint timeout = 0;

    ~Probe() {
        for (GCancellable* attempt : attempts) g_object_unref(attempt);
    }

    // Taking the callback out first makes a later or nested call return at once. Removing the
    // time-out source drops its share of the state, so the caller must hold another while this
    // runs.
    void answer(bool accepted) {
        if (!done) return;
        auto finished = std::exchange(done, nullptr);
        if (timeout) g_source_remove(std::exchange(timeout, 0));
        for (GCancellable* attempt : attempts) g_cancellable_cancel(attempt);
        finished(accepted);
    }
};

struct Attempt {
    std::shared_ptr<Probe> probe;
};

// Cancelled attempts end here too, so each outcome frees its attempt and is counted. A first
// refusal leaves pending at 1 and stays silent; the second brings it to 0 and answers false.
void connected(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
    GSocketConnection* connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, nullptr);
    auto& probe = *attempt->probe;
    --probe.pending;
    if (connection) {
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        g_object_unref(connection);
        probe.answer(true);
    } else if (probe.pending == 0) {
        probe.answer(false);
    }
}

}  // namespace

void accepts(int port, double timeout, std::function<void(bool)> done) {
    port = std::clamp(port, 0, 65535);
    if (port == 0) {
        // Posted rather than called, so the callback does not run before this function returns.
        main_loop::post([done = std::move(done)] { done(false); });
        return;
    }
    auto probe = std::make_shared<Probe>();
    probe->done = std::move(done);
    probe->timeout = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max(0.0, timeout) * 1000),
        +[](gpointer data) -> gboolean {
            // The id is zeroed before answering, so that answer does not remove the source that is
            // now running.
            auto* held = static_cast<std::shared_ptr<Probe>*>(data);
            (*held)->timeout = 0;
            (*held)->answer(false);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Probe>(probe), +[](gpointer data) { delete static_cast<std::shared_ptr<Probe>*>(data); });
    const std::array<const char*, 2> hosts{"127.0.0.1", "::1"};
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        probe->attempts[i] = g_cancellable_new();
        GInetAddress* address = g_inet_address_new_from_string(hosts[i]);
        GSocketAddress* endpoint = g_inet_socket_address_new(address, static_cast<guint16>(port));
        GSocketClient* client = g_socket_client_new();
        g_socket_client_connect_async(client, G_SOCKET_CONNECTABLE(endpoint), probe->attempts[i], connected,
                                      new Attempt{probe});
        g_object_unref(client);
        g_object_unref(endpoint);
        g_object_unref(address);
    }
}

}  // namespace vesk::PortProbe
