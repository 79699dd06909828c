#include "core/sync/syncthing_client.h"

#include <libsoup/soup.h>

namespace vesk {

namespace {

struct Call {
    SoupMessage* message = nullptr;
    SyncthingClient::Answer answer;
};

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
        g_object_unref(call->message);
        if (!cancelled) call->answer(Outcome<Json>::failure("Syncthing does not answer (" + message + ")."));
        return;
    }
    gsize size = 0;
    const char* data_ = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string body(data_ ? data_ : "", size);
    g_bytes_unref(bytes);
    guint status = soup_message_get_status(call->message);
    g_object_unref(call->message);
    if (status < 200 || status >= 300) return call->answer(Outcome<Json>::failure(statusSentence(status, body)));
    std::optional<Json> parsed = json::parse(body);
    call->answer(Outcome<Json>::success(parsed ? std::move(*parsed) : Json::object()));
}

}  // namespace

SyncthingClient::SyncthingClient(SyncthingAccess access)
    : access_(std::move(access)),
      session_(soup_session_new_with_options("timeout", 10u, "idle-timeout", 30u, nullptr)),
      cancellable_(g_cancellable_new()) {
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_COOKIE_JAR);
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_CACHE);
    soup_session_set_proxy_resolver(session_, nullptr);
}

SyncthingClient::~SyncthingClient() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    soup_session_abort(session_);
    g_object_unref(session_);
}

void SyncthingClient::request(const std::string& method, const std::string& path, const Json& body, Answer answer) {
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
    auto* call = new Call{message, std::move(answer)};
    soup_session_send_and_read_async(session_, message, G_PRIORITY_DEFAULT, cancellable_, &didSend, call);
}

}  // namespace vesk
