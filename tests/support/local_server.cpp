/*
 * Runs a libsoup server on a thread with a GLib main context of its own, so a test can block its
 * own thread while requests are answered. The constructor returns once that thread has tried to
 * listen and stored its port; the loop then runs until the destructor quits it and joins the
 * thread. A request is recorded under its path, then answered by the handler routed for exactly
 * that path, or with a 404. Routes and recorded requests are shared between the test's threads and
 * the server's, so both are touched only under the mutex.
 */
#include "support/local_server.h"

#include <future>
#include <stdexcept>

#include <libsoup/soup.h>

namespace vesk::testing {

LocalServer::LocalServer(std::optional<certificates::Pair> tls, std::optional<std::string> address)
    : secure_(tls.has_value()) {
    // Lives on this stack frame and is reached from the thread through serveReady_, so the
    // constructor has to wait for it before going on.
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, tls, address, &ready] {
        serveReady_ = &ready;
        serve(tls, address);
    });
    started.wait();
    if (port_ == 0) throw std::runtime_error("The test server could not listen.");
}

LocalServer::~LocalServer() {
    // Quits from inside the server's loop, so a quit can never come before the loop runs.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }, loop_, nullptr);
    // Attached to the loop's own context: on the default one, the quit would wait for a loop this
    // thread may not be running.
    g_source_attach(quit, g_main_loop_get_context(loop_));
    g_source_unref(quit);
    thread_.join();
}

std::string LocalServer::url(const std::string& path, const std::string& host) const {
    return std::string(secure_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + path;
}

void LocalServer::route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    // A second route for a path replaces the first; the requests already recorded for it stay.
    routes_[path] = std::move(handler);
}

void LocalServer::route(const std::string& path, ServerResponse response) {
    route(path, [response](const ServerRequest&) { return response; });
}

int LocalServer::hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = seen_.find(path);
    // Counts requests that got a 404 as well, since answer() records before it looks for a route.
    return found == seen_.end() ? 0 : int(found->second.size());
}

std::vector<ServerRequest> LocalServer::requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto found = seen_.find(path);
    return found == seen_.end() ? std::vector<ServerRequest>{} : found->second;
}

ServerResponse LocalServer::answer(const ServerRequest& request) {
    // Copied out under the lock and called without it, so a handler may itself call route() or
    // hits(), which would deadlock on a held mutex. Handlers run on the server's thread: a slow
    // one holds up the other requests.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        seen_[request.path].push_back(request);
        auto found = routes_.find(request.path);
        if (found != routes_.end()) handler = found->second;
    }
    if (!handler) return {404, "text/plain", "Not found"};
    return handler(request);
}

// Has libsoup's callback shape with void pointers in place of its types, which keeps libsoup out
// of the header; serve() casts it back.
void LocalServer::handle(void*, void* message, const char* path, void*, void* self) {
    auto* server = static_cast<LocalServer*>(self);
    auto* msg = static_cast<SoupServerMessage*>(message);
    ServerRequest request;
    request.method = soup_server_message_get_method(msg);
    request.path = path;
    if (const char* query = g_uri_get_query(soup_server_message_get_uri(msg))) request.query = query;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(msg));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
        std::string key = name;
        for (auto& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        // A header sent twice keeps only its last value here.
        request.headers[key] = value;
    }
    ServerResponse response = server->answer(request);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    for (const auto& [header, text] : response.headers) soup_message_headers_append(headers, header.c_str(), text.c_str());
    soup_server_message_set_status(msg, guint(response.status), nullptr);
    // Copied because the response dies when this function returns, before libsoup has written it
    // out.
    soup_server_message_set_response(msg, response.contentType.c_str(), SOUP_MEMORY_COPY, response.body.data(),
                                     response.body.size());
}

void LocalServer::serve(std::optional<certificates::Pair> tls, const std::optional<std::string>& address) {
    GMainContext* context = g_main_context_new();
    // Must come before the server is made and listens: libsoup attaches its sockets to the
    // thread's default context, and only this one is run by the loop below.
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GTlsCertificate* certificate = nullptr;
    if (tls) {
        certificate = g_tls_certificate_new_from_files(tls->certificate.c_str(), tls->key.c_str(), nullptr);
    }
    SoupServer* server = certificate ? soup_server_new("tls-certificate", certificate, nullptr) : soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, reinterpret_cast<SoupServerCallback>(&LocalServer::handle), this, nullptr);
    auto options = tls ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions(0);
    bool listening = false;
    if (address) {
        // Port 0 lets the system pick a free one. The result is null for text that is not a
        // numeric IP address, which counts as not listening.
        GSocketAddress* where = g_inet_socket_address_new_from_string(address->c_str(), 0);
        listening = where && soup_server_listen(server, where, options, nullptr);
        if (where) g_object_unref(where);
    } else {
        listening = soup_server_listen_local(server, 0, options, nullptr);
    }
    if (listening) {
        GSList* uris = soup_server_get_uris(server);
        // Localhost may give an IPv4 and an IPv6 socket, but both share one port, so the first
        // address is enough.
        if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    // Set only after port_ has its final value, as the constructor reads it next. The promise is
    // gone once the constructor moves on, so nothing later may use serveReady_.
    serveReady_->set_value();
    g_main_loop_run(loop_);
    g_object_unref(server);
    if (certificate) g_object_unref(certificate);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

}  // namespace vesk::testing
