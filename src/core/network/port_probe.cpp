/*
 * Tries to connect to several targets at once and reports whether one accepted within the time
 * limit. Both entry points build a list of targets for start, whose attempts share one Probe. The
 * first success, the last failure or the timeout answers it, whichever comes first.
 */
#include "core/network/port_probe.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <gio/gio.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"

namespace vesk::PortProbe {
namespace {

// One probe: answered once, then every attempt is cancelled.
struct Probe {
    std::function<void(bool)> done;
    std::vector<GCancellable*> attempts;
    std::size_t pending = 0;
    sigc::connection timeout;

    // Runs once the last holder lets go; pending attempts each hold a share, so their cancellables
    // outlive the connects that use them.
    ~Probe() {
        for (GCancellable* attempt : attempts) g_object_unref(attempt);
    }

    void answer(bool accepted) {
        // An empty done means already answered: cancelled attempts still call back and stop here.
        if (!done) return;
        // Emptied before cancelling and calling out, so a call that comes back into answer finds
        // it finished.
        auto finished = std::exchange(done, nullptr);
        timeout.disconnect();
        for (GCancellable* attempt : attempts) g_cancellable_cancel(attempt);
        finished(accepted);
    }
};

struct Attempt {
    std::shared_ptr<Probe> probe;
};

void connected(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the Attempt allocated in start, which frees it and its share of the probe on
    // return.
    std::unique_ptr<Attempt> attempt(static_cast<Attempt*>(data));
    GSocketConnection* connection = g_socket_client_connect_finish(G_SOCKET_CLIENT(source), result, nullptr);
    auto& probe = *attempt->probe;
    --probe.pending;
    if (connection) {
        // Only the acceptance matters, so the connection is closed at once, even one that arrives
        // after the answer.
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        g_object_unref(connection);
        probe.answer(true);
    } else if (probe.pending == 0) {
        // With three targets, the first two failures only lower pending to 1; the third answers
        // false.
        probe.answer(false);
    }
}

// Takes the connectables (nullptr for one that didn't parse, a failed attempt).
void start(std::vector<GSocketConnectable*> targets, double timeout, std::function<void(bool)> done) {
    auto probe = std::make_shared<Probe>();
    probe->done = std::move(done);
    for (GSocketConnectable* target : targets) {
        if (target) ++probe->pending;
    }
    if (probe->pending == 0) {
        // Posted and not called directly, so done does not run inside the caller's own call.
        main_loop::post([probe] { probe->answer(false); });
        return;
    }
    // Seconds to whole milliseconds: 0.25 gives 250, and a negative timeout counts as 0.
    const auto wait = std::chrono::milliseconds(static_cast<guint>(std::max(0.0, timeout) * 1000));
    probe->timeout = main_loop::after(wait, [probe] { probe->answer(false); });
    for (GSocketConnectable* target : targets) {
        if (!target) continue;
        GCancellable* attempt = g_cancellable_new();
        probe->attempts.push_back(attempt);
        GSocketClient* client = g_socket_client_new();
        g_socket_client_connect_async(client, target, attempt, connected, new Attempt{probe});
        // The running connect keeps its own references to client and target, so ours can go now;
        // the cancellable's stays with the probe.
        g_object_unref(client);
        g_object_unref(target);
    }
}

// Only the default for an address that names no port: 80 for http, 443 for other schemes or none.
guint16 schemePort(const std::string& address) {
    const char* scheme = g_uri_peek_scheme(address.c_str());
    return scheme && g_str_equal(scheme, "http") ? 80 : 443;
}

}  // namespace

void accepts(int port, double timeout, std::function<void(bool)> done) {
    port = std::clamp(port, 0, 65535);
    if (port == 0) {
        main_loop::post([done = std::move(done)] { done(false); });
        return;
    }
    std::vector<GSocketConnectable*> targets;
    // Both loopback families are tried, so a server listening on just one of them is still found.
    for (const char* host : {"127.0.0.1", "::1"}) {
        GInetAddress* address = g_inet_address_new_from_string(host);
        targets.push_back(G_SOCKET_CONNECTABLE(g_inet_socket_address_new(address, static_cast<guint16>(port))));
        g_object_unref(address);
    }
    start(std::move(targets), timeout, std::move(done));
}

void anyAccepts(const std::vector<std::string>& addresses, double timeout, std::function<void(bool)> done) {
    std::vector<GSocketConnectable*> targets;
    for (const auto& address : addresses) {
        // An address that does not parse gives null, which start skips; if none parses, the answer
        // is false.
        targets.push_back(g_network_address_parse_uri(address.c_str(), schemePort(address), nullptr));
    }
    start(std::move(targets), timeout, std::move(done));
}

}  // namespace vesk::PortProbe
