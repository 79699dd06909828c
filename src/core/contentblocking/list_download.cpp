#include "core/contentblocking/list_download.h"

#include <memory>

#include <libsoup/soup.h>

#include "core/contentblocking/filter_lists.h"
#include "core/network/stream_reading.h"

namespace vesk::list_download {
namespace {

template <class T>
using GPointer = std::unique_ptr<T, decltype(&g_object_unref)>;

std::string readCapped(GInputStream* stream) {
    auto read = stream_reading::readUpTo(stream, filter_lists::kMaxBytes);
    if (read.error)
        throw std::runtime_error("The list could not be downloaded (" + *read.error + "). Try again later.");
    return read.body;  // one over the limit is refused by its size
}

}  // namespace

Result fetch(const Request& request) {
    if (auto problem = filter_lists::addressProblem(request.address)) throw std::runtime_error(*problem);
    GPointer<SoupSession> session(soup_session_new_with_options("timeout", 60u, "idle-timeout", 30u, nullptr),
                                  g_object_unref);
    if (request.tlsDatabase) soup_session_set_tls_database(session.get(), request.tlsDatabase);
    GPointer<SoupMessage> message(soup_message_new("GET", request.address.c_str()), g_object_unref);
    if (!message) throw std::runtime_error("Enter the list\u2019s full address, starting with https://.");
    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    soup_message_headers_replace(headers, "Accept", "application/json");
    if (request.lastModified) soup_message_headers_replace(headers, "If-Modified-Since", request.lastModified->c_str());
    GError* error = nullptr;
    GInputStream* stream = soup_session_send(session.get(), message.get(), nullptr, &error);
    if (!stream) {
        std::string text = error ? error->message : "the transfer failed";
        if (error) g_error_free(error);
        throw std::runtime_error("The list could not be downloaded (" + text +
                                 "). Check the address and your connection.");
    }
    GPointer<GInputStream> owned(stream, g_object_unref);
    guint status = soup_message_get_status(message.get());
    if (status == SOUP_STATUS_NOT_MODIFIED && request.lastModified) return {true, {}, request.lastModified};
    if (status != SOUP_STATUS_OK) {
        throw std::runtime_error("The list\u2019s server answered " + std::to_string(status) +
                                 " instead of the list. Check the address.");
    }
    Result result{false, readCapped(stream), std::nullopt};
    if (const char* modified =
            soup_message_headers_get_one(soup_message_get_response_headers(message.get()), "Last-Modified"))
        result.lastModified = modified;
    return result;
}

}  // namespace vesk::list_download
