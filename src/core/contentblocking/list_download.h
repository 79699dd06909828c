#pragma once
// One download of a filter list over HTTPS with libsoup: no cookies, no cache, the body capped while
// it is read, `If-Modified-Since` with the last download's date.

#include <optional>
#include <stdexcept>
#include <string>

#include <gio/gio.h>

namespace vesk::list_download {

struct Request {
    std::string address;
    std::optional<std::string> lastModified;
    GTlsDatabase* tlsDatabase = nullptr;  // the system's when null
};

struct Result {
    bool unchanged = false;  // 304: the list has not changed since `lastModified`
    std::string body;
    std::optional<std::string> lastModified;
};

// Blocking; run it off the main thread. Throws std::runtime_error with a sentence for the user.
Result fetch(const Request& request);

}  // namespace vesk::list_download
