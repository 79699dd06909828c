#pragma once
// Addresses and files handed to the browser by the desktop: web pages, local page files, or
// something it does not open (with the sentence shown to the user).

#include <optional>
#include <string>

namespace vesk {

struct IncomingItem {
    enum class Kind { web, localPage, unsupported };
    Kind kind = Kind::unsupported;
    std::string url;      // the address (a file: URI for local files)
    std::string message;  // unsupported only

    bool operator==(const IncomingItem&) const = default;

    static IncomingItem classify(const std::string& url);
    static bool isWebAddress(const std::string& url);
    static bool isLocalPage(const std::string& url);
    static bool isInternetLocation(const std::string& url);
};

namespace internet_location {

inline constexpr std::size_t kMaxFileBytes = 999999;

// The web address inside a .webloc property list or a .url internet shortcut; nothing otherwise.
std::optional<std::string> target(const std::string& fileURL);

}  // namespace internet_location
}  // namespace vesk
