#include "core/gallery/painting_fetch.h"

#include <memory>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libsoup/soup.h>

#include "core/base/json.h"
#include "core/network/stream_reading.h"

namespace vesk::painting_fetch {
namespace {

template <class T>
using GPointer = std::unique_ptr<T, decltype(&g_object_unref)>;

[[noreturn]] void fail(GError* error, FetchError::Kind otherwise) {
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    std::string text = error ? error->message : "The transfer failed.";
    if (error) g_error_free(error);
    throw FetchError(cancelled ? FetchError::Kind::cancelled : otherwise, text);
}

std::string readCapped(GInputStream* stream, std::size_t limit, GCancellable* cancellable) {
    auto read = stream_reading::readUpTo(stream, limit, cancellable);
    if (read.error)
        throw FetchError(read.cancelled ? FetchError::Kind::cancelled : FetchError::Kind::transport, *read.error);
    if (read.overLimit) throw FetchError(FetchError::Kind::tooLarge, "The answer is too large.");
    return read.body;
}

std::string get(SoupSession* session, const std::string& url, const char* accept, std::size_t limit,
                GCancellable* cancellable) {
    GPointer<SoupMessage> message(soup_message_new("GET", url.c_str()), g_object_unref);
    if (!message) throw FetchError(FetchError::Kind::transport, "Invalid address " + url);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    const std::string agent = std::string("Vesk/") + VESK_VERSION;
    soup_message_headers_replace(headers, "User-Agent", agent.c_str());
    // The museum asks API clients to name themselves in this header.
    soup_message_headers_replace(headers, "AIC-User-Agent", agent.c_str());
    soup_message_headers_replace(headers, "Accept", accept);
    GError* error = nullptr;
    GInputStream* stream = soup_session_send(session, message.get(), cancellable, &error);
    if (!stream) fail(error, FetchError::Kind::transport);
    GPointer<GInputStream> owned(stream, g_object_unref);
    const guint status = soup_message_get_status(message.get());
    if (status != SOUP_STATUS_OK) throw FetchError(FetchError::Kind::status, "Status " + std::to_string(status) + " for " + url);
    return readCapped(stream, limit, cancellable);
}

bool isRestart(unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Whether the JPEG's segments and scans run on to its end-of-image marker. The decoder takes a cut
// file at the size its header gives and fills the rows it never got with grey.
bool reachesEnd(std::string_view bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return false;
    for (std::size_t i = 2; i + 1 < bytes.size();) {
        if (at(i) != 0xFF) return false;
        unsigned char marker = at(i + 1);
        if (marker == 0xD9) return true;
        if (marker == 0xFF) {  // a fill byte before the marker
            ++i;
            continue;
        }
        if (isRestart(marker) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (i + 3 >= bytes.size()) return false;
        std::size_t length = (std::size_t{at(i + 2)} << 8) | at(i + 3);
        if (length < 2) return false;
        i += 2 + length;
        if (marker != 0xDA) continue;
        // A scan's coded data runs to the next marker that is neither a stuffed zero nor a restart.
        while (i + 1 < bytes.size() && !(at(i) == 0xFF && at(i + 1) != 0x00 && !isRestart(at(i + 1)))) ++i;
    }
    return false;
}

}  // namespace

std::optional<std::string> artworkID(const std::string& page) {
    const auto slash = page.find_last_of('/');
    std::string tail = slash == std::string::npos ? page : page.substr(slash + 1);
    if (tail.empty() || tail.size() > 12 || tail.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return tail;
}

std::string recordURL(const Source& source, const std::string& artwork) {
    return source.recordBase + artwork + "?fields=id,title,image_id,is_public_domain";
}

std::string imageURL(const Source& source, const std::string& imageID) {
    return source.imageBase + imageID + "/full/843,/0/default.jpg";
}

std::optional<std::string> imageID(const std::string& record) {
    auto document = json::parse(record);
    if (!document) return std::nullopt;
    const Json* data = json::member(*document, "data");
    if (!data || !data->is_object()) return std::nullopt;
    const Json* publicDomain = json::member(*data, "is_public_domain");
    if (!publicDomain || !publicDomain->is_boolean() || !publicDomain->get<bool>()) return std::nullopt;
    auto id = json::optionalString(*data, "image_id");
    // The id becomes a path segment: letters, digits and hyphens only.
    if (!id || id->empty() || id->size() > 64 ||
        id->find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") != std::string::npos)
        return std::nullopt;
    return id;
}

bool decodes(const std::string& bytes) {
    if (!reachesEnd(bytes)) return false;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
    if (!loader) return false;
    bool whole = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    whole = gdk_pixbuf_loader_close(loader, nullptr) && whole;
    whole = whole && gdk_pixbuf_loader_get_pixbuf(loader) != nullptr;
    g_object_unref(loader);
    return whole;
}

std::string fetch(const Source& source, const std::string& artwork, GCancellable* cancellable) {
    // A fresh session has no cookie jar, no cache and no credential storage.
    GPointer<SoupSession> session(soup_session_new_with_options("timeout", 30u, "idle-timeout", 30u, nullptr),
                                  g_object_unref);
    const auto record = get(session.get(), recordURL(source, artwork), "application/json", kMaxRecordBytes, cancellable);
    const auto id = imageID(record);
    if (!id) throw FetchError(FetchError::Kind::record, "Artwork " + artwork + " has no public-domain image.");
    auto bytes = get(session.get(), imageURL(source, *id), "image/jpeg", kMaxImageBytes, cancellable);
    if (!decodes(bytes)) throw FetchError(FetchError::Kind::undecodable, "The image of artwork " + artwork + " does not decode.");
    return bytes;
}

}  // namespace vesk::painting_fetch
