#include "core/sync/syncthing_client.h"

#include <libsoup/soup.h>

#include "core/base/glib_bytes.h"

namespace vesk {

namespace {

struct Call {
    SoupMessage* message = nullptr;
    SyncthingClient::Answer answer;
    GTlsCertificate* pinned = nullptr;
    GCancellable* client = nullptr;  // the client's, cancelled when it goes
    GCancellable* own = g_cancellable_new();
    bool wrongCertificate = false;
    ~Call() {
        g_object_unref(message);
        if (pinned) g_object_unref(pinned);
        g_object_unref(client);
        g_object_unref(own);
    }
};

bool isLoopback(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    if (host == "localhost") return true;
    GInetAddress* parsed = g_inet_address_new_from_string(host.c_str());
    bool loopback = parsed && g_inet_address_get_is_loopback(parsed);
    if (parsed) g_object_unref(parsed);
    return loopback;
}

bool isPinned(Call& call, GTlsCertificate* peer) {
    bool same = peer && call.pinned && g_tls_certificate_is_same(peer, call.pinned);
    call.wrongCertificate = !same;
    return same;
}

// Without a database every peer certificate is unchecked, so only the pinned one is accepted. A
// resumed session skips that check: the certificate is compared again once the handshake is done,
// before anything is sent.
void checkHandshake(SoupMessage*, GSocketClientEvent event, GIOStream* connection, gpointer data) {
    auto* call = static_cast<Call*>(data);
    if (!G_IS_TLS_CONNECTION(connection)) return;
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING) g_tls_connection_set_database(G_TLS_CONNECTION(connection), nullptr);
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKED &&
        !isPinned(*call, g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(connection))))
        g_cancellable_cancel(call->own);
}

gboolean acceptPinned(SoupMessage*, GTlsCertificate* peer, GTlsCertificateFlags, gpointer data) {
    return isPinned(*static_cast<Call*>(data), peer);
}

std::string statusSentence(guint status, const std::string& body) {
    if (status == SOUP_STATUS_FORBIDDEN || status == SOUP_STATUS_UNAUTHORIZED) return std::string(kSyncthingRefusedKey);
    std::string reason = body.substr(0, body.find('\n'));
    return "Syncthing answered " + std::to_string(status) + (reason.empty() ? "." : ": " + reason.substr(0, 200));
}

void didSend(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;
    GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
    if (!bytes) {
        bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        std::string message = error ? error->message : "no answer";
        g_clear_error(&error);
        if (g_cancellable_is_cancelled(call->client)) return;
        if (call->wrongCertificate)
            return call->answer(Outcome<Json>::failure(std::string(kSyncthingWrongCertificate)));
        if (cancelled) return;
        return call->answer(Outcome<Json>::failure("Syncthing does not answer (" + message + ")."));
    }
    std::string body = glib_bytes::taken(bytes);
    guint status = soup_message_get_status(call->message);
    if (status < 200 || status >= 300) return call->answer(Outcome<Json>::failure(statusSentence(status, body)));
    std::optional<Json> parsed = json::parse(body);
    call->answer(Outcome<Json>::success(parsed ? std::move(*parsed) : Json::object()));
}

bool isHttps(const SyncthingAccess& access) { return access.baseAddress.starts_with("https://"); }

}  // namespace

bool isRefusal(std::string_view failure) {
    for (std::string_view refusal : {kSyncthingRefusedKey, kSyncthingPlainAway, kSyncthingWrongCertificate})
        if (failure == refusal) return true;
    return false;
}

std::optional<std::string_view> keyExposure(const SyncthingAccess& access) {
    if (isHttps(access)) {
        if (access.certificate.empty()) return kSyncthingNoCertificate;
        return std::nullopt;
    }
    if (!isLoopback(access.baseAddress)) return kSyncthingPlainAway;
    return std::nullopt;
}

SyncthingClient::SyncthingClient(SyncthingAccess access)
    : access_(std::move(access)),
      session_(soup_session_new_with_options("timeout", 10u, "idle-timeout", 30u, nullptr)),
      cancellable_(g_cancellable_new()) {
    if (isHttps(access_) && !access_.certificate.empty())
        pinned_ = g_tls_certificate_new_from_pem(access_.certificate.c_str(), -1, nullptr);
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_COOKIE_JAR);
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_CACHE);
    soup_session_set_proxy_resolver(session_, nullptr);
}

SyncthingClient::~SyncthingClient() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    soup_session_abort(session_);
    g_object_unref(session_);
    if (pinned_) g_object_unref(pinned_);
}

void SyncthingClient::request(const std::string& method, const std::string& path, const Json& body, Answer answer) {
    if (std::optional<std::string_view> exposure = keyExposure(access_))
        return answer(Outcome<Json>::failure(std::string(*exposure)));
    if (isHttps(access_) && !pinned_) return answer(Outcome<Json>::failure(std::string(kSyncthingNoCertificate)));
    SoupMessage* message = soup_message_new(method.c_str(), (access_.baseAddress + path).c_str());
    if (!message) return answer(Outcome<Json>::failure("Syncthing's address cannot be used: " + access_.baseAddress));
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    soup_message_headers_replace(headers, "X-API-Key", access_.apiKey.c_str());
    soup_message_headers_replace(headers, "Accept", "application/json");
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    if (!body.is_null()) {
        std::string text = json::dump(body);
        GBytes* bytes = g_bytes_new(text.data(), text.size());
        soup_message_set_request_body_from_bytes(message, "application/json", bytes);
        g_bytes_unref(bytes);
    }
    auto* call = new Call{message, std::move(answer), pinned_ ? G_TLS_CERTIFICATE(g_object_ref(pinned_)) : nullptr,
                          G_CANCELLABLE(g_object_ref(cancellable_))};
    if (isHttps(access_)) {
        g_signal_connect(message, "network-event", G_CALLBACK(checkHandshake), call);
        g_signal_connect(message, "accept-certificate", G_CALLBACK(acceptPinned), call);
    }
    soup_session_send_and_read_async(session_, message, G_PRIORITY_DEFAULT, call->own, &didSend, call);
}

}  // namespace vesk
