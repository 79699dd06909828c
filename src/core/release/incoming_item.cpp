/*
 * Sorts an address from the desktop into a web page, a local page file or something refused with a
 * sentence for the user. classify() tries web addresses first, then demands a readable regular
 * file, and only then goes by the file's extension. Shortcut files are opened and replaced by the
 * web address inside them, read first as a property list and then as shortcut text. Parsing
 * failures come back as empty optionals, which end in the refusal sentences.
 */
#include "core/release/incoming_item.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <glib.h>
#include <plist/plist.h>
#include <unistd.h>

#include "core/files/private_files.h"

namespace vesk {
namespace {

struct Address {
    std::string scheme;
    std::string host;
    std::string path;  // file path for file: addresses
};

std::optional<Address> parse(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    Address address;
    if (const char* scheme = g_uri_get_scheme(uri)) address.scheme = g_ascii_strdown(scheme, -1);
    if (const char* host = g_uri_get_host(uri)) address.host = host;
    g_uri_unref(uri);
    if (address.scheme == "file") {
        if (char* path = g_filename_from_uri(url.c_str(), nullptr, nullptr)) {
            address.path = path;
            g_free(path);
        }
    }
    return address;
}

// Needs only a readable scheme, so classify() can still name one when the whole address does not
// parse.
std::string schemeOf(const std::string& url) {
    char* scheme = g_uri_parse_scheme(url.c_str());
    if (!scheme) return {};
    std::string text = scheme;
    g_free(scheme);
    return text;
}

// Only the last extension counts, without its dot and in lower case: "Page.HTML" gives "html", and
// a file named just ".html" gives nothing.
std::string extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (auto& c : ext) c = static_cast<char>(g_ascii_tolower(c));
    return ext;
}

std::string fileName(const Address& address) { return std::filesystem::path(address.path).filename().string(); }

std::string trim(std::string text, const char* characters) {
    auto first = text.find_first_not_of(characters);
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

// Accepts any well-formed absolute URI, whatever its scheme; classify() checks later that it is a
// web address.
std::optional<std::string> validAddress(const std::string& text) {
    if (text.empty() || !g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr)) return std::nullopt;
    return text;
}

// True when the bytes are a property list whose "URL" key holds a string; `result` is then its address.
bool fromPropertyList(const std::string& bytes, std::optional<std::string>& result) {
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return false;
    bool handled = false;
    // The item still belongs to `root` and goes away with it, so only the string copied out below
    // is freed separately.
    plist_t value = plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, "URL") : nullptr;
    if (value && plist_get_node_type(value) == PLIST_STRING) {
        char* text = nullptr;
        plist_get_string_val(value, &text);
        // Set even when the address proves invalid: the file was a property list, so target() must
        // not go on to read it as shortcut text.
        handled = true;
        result = text ? validAddress(trim(text, " \t\r\n")) : std::nullopt;
        free(text);
    }
    plist_free(root);
    return handled;
}

// Looks for the first "URL=" line inside the [InternetShortcut] section; section and key match in
// any letter case. Bytes that are not UTF-8 are read as ISO-8859-1.
std::optional<std::string> fromShortcutText(std::string text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "ISO-8859-1", nullptr,
                                     nullptr, nullptr);
        if (!converted) return std::nullopt;
        text = converted;
        g_free(converted);
    }
    bool inSection = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Splitting at either character turns "\r\n" into a line and an empty line, which the
        // length test below skips.
        std::size_t end = text.find_first_of("\r\n", start);
        std::string line = trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start), " \t");
        // Moving one past the size ends the loop after the last line, even when it has no line
        // break.
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        if (line.rfind("[", 0) == 0) {
            inSection = g_ascii_strcasecmp(line.c_str(), "[InternetShortcut]") == 0;
            continue;
        }
        if (!inSection || line.size() < 4 || g_ascii_strncasecmp(line.c_str(), "url=", 4) != 0) continue;
        // The first match decides: an invalid address here gives nothing, and later "URL=" lines
        // are not tried.
        return validAddress(trim(line.substr(4), " \t"));
    }
    return std::nullopt;
}

const std::set<std::string> kPageExtensions = {"html", "htm", "shtml", "xhtml", "xht", "mht", "mhtml"};
const std::set<std::string> kLocationExtensions = {"webloc", "url"};

}  // namespace

bool IncomingItem::isWebAddress(const std::string& url) {
    auto address = parse(url);
    return address && (address->scheme == "http" || address->scheme == "https") && !address->host.empty();
}

// Judges by scheme and extension alone; the file is neither opened nor checked for existence.
bool IncomingItem::isLocalPage(const std::string& url) {
    auto address = parse(url);
    return address && address->scheme == "file" && kPageExtensions.count(extension(address->path));
}

bool IncomingItem::isInternetLocation(const std::string& url) {
    auto address = parse(url);
    return address && address->scheme == "file" && kLocationExtensions.count(extension(address->path));
}

IncomingItem IncomingItem::classify(const std::string& url) {
    if (isWebAddress(url)) return {Kind::web, url, {}};
    auto address = parse(url);
    if (!address || address->scheme != "file") {
        std::string scheme = address && !address->scheme.empty() ? address->scheme : schemeOf(url);
        return {Kind::unsupported, url,
                "Vesk opens web pages. Open " + (scheme.empty() ? std::string("this") : scheme) +
                    ": links in the app they belong to."};
    }
    std::error_code error;
    // Comes before the extension tests, so a missing "a.html" is reported as unopenable rather
    // than passed on as a page. The error-code overload makes a failed lookup count as no regular
    // file instead of throwing. Folders are refused here as well.
    if (address->path.empty() || !std::filesystem::is_regular_file(address->path, error) ||
        ::access(address->path.c_str(), R_OK) != 0) {
        return {Kind::unsupported, url,
                fileName(*address) + " could not be opened. Check that the file exists, then open it again."};
    }
    if (isInternetLocation(url)) {
        auto target = internet_location::target(url);
        // The item carries the address found inside, not the shortcut's own. A shortcut that names
        // another file is refused, so shortcuts are never followed in a chain.
        if (target && isWebAddress(*target)) return {Kind::web, *target, {}};
        return {Kind::unsupported, url, fileName(*address) + " has no web address. Open it in the app that made it."};
    }
    if (isLocalPage(url)) return {Kind::localPage, url, {}};
    return {Kind::unsupported, url,
            "Vesk opens web pages, HTML files and web archives. Open " + fileName(*address) + " in another app."};
}

namespace internet_location {

std::optional<std::string> target(const std::string& fileURL) {
    auto address = parse(fileURL);
    if (!address || address->path.empty()) return std::nullopt;
    std::error_code error;
    auto size = std::filesystem::file_size(address->path, error);
    // The size is checked before reading, to keep large files out of memory: 999999 bytes pass,
    // 1000000 do not.
    if (error || size > kMaxFileBytes) return std::nullopt;
    auto bytes = private_files::read(address->path);
    if (!bytes) return std::nullopt;
    std::optional<std::string> result;
    if (fromPropertyList(*bytes, result)) return result;
    return fromShortcutText(*bytes);
}

}  // namespace internet_location
}  // namespace vesk
