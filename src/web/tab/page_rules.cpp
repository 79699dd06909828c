/*
 * Works out zoom factors, download referrers, link notices and the source view's document from the
 * arguments alone, keeping no state. parts splits addresses for referrer to compare, while
 * firstCharacters and escapeHTML prepare the page's text for sourceDocument.
 */
#include "web/tab/page_rules.h"

#include <algorithm>

#include <glib.h>

namespace vesk::web::page_rules {
namespace {

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Parts {
    std::string scheme;
    std::string host;
    int port = -1;
    GUri* uri = nullptr;
};

// The caller owns the GUri in the result and must release it. A missing host gives an empty
// string, a missing port -1.
std::optional<Parts> parts(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) return std::nullopt;
    Parts p;
    p.scheme = lower(g_uri_get_scheme(uri));
    p.host = g_uri_get_host(uri) ? lower(g_uri_get_host(uri)) : "";
    p.port = g_uri_get_port(uri);
    p.uri = uri;
    return p;
}

std::string digitsGrouped(size_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so the positions still to come do not shift: 1234567 becomes 1234,567
    // and then 1,234,567.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
    return digits;
}

// Counts Unicode characters, cutting at a character boundary.
std::string firstCharacters(const std::string& text, size_t limit, bool& cut) {
    const char* start = text.c_str();
    glong length = g_utf8_strlen(start, glong(text.size()));
    cut = size_t(length) > limit;
    if (!cut) return text;
    const char* end = g_utf8_offset_to_pointer(start, glong(limit));
    return std::string(start, end);
}

}  // namespace

// Relies on kZoomSteps being in ascending order: 0.3 gives 0.5, and 4 gives 3.
double clampedZoom(double factor) { return std::clamp(factor, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]); }

std::optional<double> zoomStep(double current, int direction) {
    if (direction >= 1) {
        for (double step : kZoomSteps) {
            // The margin absorbs rounding: 1.0999999 counts as 1.1, so the next step is 1.25 and
            // not 1.1 again.
            if (step > current + 0.001) return step;
        }
        return std::nullopt;
    }
    // Walked from the largest down, so the first smaller step is the nearest: 1.0 gives 0.9.
    for (auto step = std::rbegin(kZoomSteps); step != std::rend(kZoomSteps); ++step) {
        if (*step < current - 0.001) return *step;
    }
    return std::nullopt;
}

std::optional<std::string> referrer(const std::string& target, const std::string& page) {
    auto from = parts(page);
    auto to = parts(target);
    std::optional<std::string> result;
    bool web = from && to && (from->scheme == "http" || from->scheme == "https") &&
               (to->scheme == "http" || to->scheme == "https") && !from->host.empty();
    // Going from https to http sends no referrer at all.
    if (web && !(from->scheme == "https" && to->scheme == "http")) {
        // With the same scheme, host and port the path and query are kept, without user info or
        // fragment. For another origin just the scheme, host, any port and a slash are sent.
        if (from->scheme == to->scheme && from->host == to->host && from->port == to->port) {
            GUri* clean = g_uri_build(G_URI_FLAGS_ENCODED, g_uri_get_scheme(from->uri), nullptr, g_uri_get_host(from->uri),
                                      g_uri_get_port(from->uri), g_uri_get_path(from->uri), g_uri_get_query(from->uri), nullptr);
            char* text = g_uri_to_string(clean);
            result = text;
            g_free(text);
            g_uri_unref(clean);
        } else {
            result = from->scheme + "://" + g_uri_get_host(from->uri) +
                     (from->port > 0 ? ":" + std::to_string(from->port) : std::string()) + "/";
        }
    }
    // Released on the one way out, after result has its own copy of the text.
    if (from) g_uri_unref(from->uri);
    if (to) g_uri_unref(to->uri);
    return result;
}

std::string externalLinkNotice(const std::string& scheme, const std::optional<std::string>& appName) {
    std::string lowered = lower(scheme);
    if (lowered == "data") return "To save this link, right-click it and choose Download Linked File.";
    if (lowered == "file" || lowered == "javascript") return "Open local files from Files.";
    if (!appName) return "No app on this computer opens " + lowered + ": links.";
    return "This link opens in " + *appName + ".";
}

std::string escapeHTML(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Each source character is replaced once, so the ampersands of the replacements are not
    // escaped again.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string sourceDocument(const std::string& html, const std::string& title, const std::string& address, size_t limit) {
    bool cut = false;
    // Cut before escaping, so the limit counts characters of the source and no escape sequence is
    // split.
    std::string shown = firstCharacters(html, limit, cut);
    std::string note;
    if (cut) {
        // A limit of 2000000 reads "2 million", one of 50000 "50,000".
        std::string words = limit >= 1'000'000 ? std::to_string(limit / 1'000'000) + " million" : digitsGrouped(limit);
        note = "<p class=note>This source is long. The first " + words + " characters are shown.</p>";
    }
    std::string heading = escapeHTML(title.empty() ? address : title);
    // The policy lets the document load nothing and run no scripts; its own inline styles are the
    // exception.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
           "<title>Source of " + heading + "</title>"
           "<style>:root{color-scheme:light dark}"
           "body{margin:0;font:12px/1.5 ui-monospace,SFMono-Regular,Menlo,monospace}"
           "header{padding:10px 16px;font:12px system-ui,sans-serif;color:GrayText;"
           "border-bottom:1px solid color-mix(in srgb,GrayText 30%,transparent)}"
           "pre{margin:0;padding:12px 16px;white-space:pre-wrap;word-break:break-all;tab-size:4}"
           ".note{padding:0 16px;font:12px system-ui,sans-serif;color:GrayText}</style>"
           "</head><body><header>" + escapeHTML(address) + "</header>" + note + "\n<pre>" + escapeHTML(shown) +
           "</pre>\n</body></html>";
}

}  // namespace vesk::web::page_rules
