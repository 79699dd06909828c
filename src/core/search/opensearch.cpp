/*
 * Downloads a site's search engine description, turns it into a user engine and stores it. add
 * starts the request, didSend checks the reply and starts the read, and didRead hands the bytes to
 * a thread, where engine parses them; save then runs back on the main loop. One heap-allocated
 * Fetch travels through the callbacks and is freed by the one that ends the chain. The Preferences
 * object is held by pointer throughout, so it must outlive the request.
 */
#include "core/search/opensearch.h"

#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include <libsoup/soup.h>
#include <libxml/parser.h>

#include "core/base/main_loop.h"
#include "core/files/preferences.h"
#include "core/search/search_http.h"
#include "core/site/address.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"
#include "core/xml/xml_document.h"

namespace vesk::opensearch {
namespace {

// The format's namespace lives on a9.com and ends in its version's path.
constexpr std::string_view kNamespaceHost = "http://a9.com/";
constexpr std::string_view kNamespaceEnd = "/opensearch/1.1/";
constexpr const char* kDamaged = "The site's search engine description is damaged, so the engine was not added.";

// Compares the start and the end, so whatever path lies between them is accepted; an element
// without a namespace is refused.
bool inFormatNamespace(const xmlNode* node) {
    if (!node->ns || !node->ns->href) return false;
    std::string_view href = reinterpret_cast<const char*>(node->ns->href);
    return href.starts_with(kNamespaceHost) && href.ends_with(kNamespaceEnd);
}

// Text and comment nodes sit among the elements as siblings, so the type is tested before the name
// and namespace.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name) && inFormatNamespace(node);
}

// The element's text without the spaces around it.
std::string content(const xmlNode* node) { return std::string(unicode::trimmed(xml::content(node))); }

// The template with {searchTerms} as "%s", the encodings as UTF-8 and other optional parameters
// left empty; none when it has no {searchTerms} or needs a parameter only a form could fill.
std::optional<std::string> resultsAddress(std::string_view pattern) {
    // Parameters in braces are replaced one by one and the rest is copied as it stands:
    // "?q={searchTerms}&n={count}&x={foo?}" becomes "?q=%s&n=20&x=". An opening brace without a
    // closing one refuses the whole template.
    if (pattern.size() > kLongestTemplate) return std::nullopt;
    std::string out;
    bool terms = false;
    for (std::size_t at = 0; at < pattern.size();) {
        if (pattern[at] != '{') {
            out += pattern[at++];
            continue;
        }
        std::size_t end = pattern.find('}', at);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view name = pattern.substr(at + 1, end - at - 1);
        if (name == "searchTerms") {
            out += "%s";
            terms = true;
        } else if (name == "inputEncoding" || name == "outputEncoding") {
            out += "UTF-8";
        } else if (name == "language") {
            out += "*";
        } else if (name == "count" || name == "startIndex" || name == "startPage") {
            out += name == "count" ? "20" : "1";
        } else if (!name.ends_with('?')) {
            // The question mark is part of the name compared above, so "count?" is left empty
            // instead of becoming 20, while an unknown name without the mark ends here.
            return std::nullopt;
        }
        at = end + 1;
    }
    if (!terms) return std::nullopt;
    return out;
}

// The first usable Url among the root's direct children wins. An empty method counts as GET, and a
// refused template does not end the search: the next Url is tried.
std::optional<std::string> htmlResults(const xmlNode* root) {
    for (const xmlNode* child = root->children; child; child = child->next) {
        if (!named(child, "Url")) continue;
        std::string type = xml::attribute(child, "type"), method = xml::attribute(child, "method");
        if (type != "text/html" || (!method.empty() && method != "get" && method != "GET")) continue;
        if (auto address = resultsAddress(xml::attribute(child, "template"))) return address;
    }
    return std::nullopt;
}

using Done = std::function<void(bool, std::string)>;

constexpr const char* kUnreachable =
    "The site's search engine description could not be loaded. Check your connection, then try again.";

// One description on its way: the request, its body and where the engine goes.
struct Fetch {
    Preferences* preferences;
    std::string description;
    Done done;
    SoupMessage* message;
    GInputStream* stream = nullptr;
    std::string body = std::string(kLargestDescription + 1, '\0');  // one byte more tells a larger file

    // The stream is null until the send succeeds; the message is set from the start, since add
    // checks it before making a Fetch.
    ~Fetch() {
        if (stream) g_object_unref(stream);
        g_object_unref(message);
    }
};

// Saves the engine under its site name, unless one of the user's engines has that name.
void save(Preferences& preferences, const std::string& description,
          const std::variant<UserSearchEngine, std::string>& found, const Done& done) {
    if (auto* problem = std::get_if<std::string>(&found)) return done(false, *problem);
    UserSearchEngine made = std::get<UserSearchEngine>(found);
    // The host is added before the comparison, so engines of two sites that share a short name can
    // both be kept.
    made.name = siteName(made.name, description);
    for (const UserSearchEngine& each : user_search_engines::all(preferences)) {
        if (unicode::lowercased(each.name) == unicode::lowercased(made.name))
            return done(false,
                        "You already have a search engine named “" + made.name + "”, so this one was not added.");
    }
    if (auto problem = user_search_engines::save(preferences, made)) return done(false, *problem);
    done(true, "“" + made.name + "” is now one of your search engines, searching " + made.address +
                   ". Give it a keyword in Settings ▸ General.");
}

void didRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
    gsize size = 0;
    GError* error = nullptr;
    bool read = g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &size, &error);
    g_clear_error(&error);
    if (!read) return fetch->done(false, kUnreachable);
    // The buffer was made at full size for the read to write into; this cuts it to the bytes that
    // arrived.
    fetch->body.resize(size);
    // What the thread needs is moved out, so the stream and message are released here, when fetch
    // goes out of scope, and not on the thread.
    std::thread([preferences = fetch->preferences, description = std::move(fetch->description),
                 done = std::move(fetch->done), body = std::move(fetch->body)]() mutable {
        // engine(body) runs while this capture is built, so on the reader thread; the posted
        // function carries its result to the main loop.
        main_loop::post([preferences, description = std::move(description), done = std::move(done),
                         found = engine(body)] { save(*preferences, description, found, done); });
    }).detach();
}

void didSend(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
    GError* error = nullptr;
    fetch->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    g_clear_error(&error);
    if (!fetch->stream || soup_message_get_status(fetch->message) != 200) return fetch->done(false, kUnreachable);
    // Ownership passes to the pending read, which writes straight into body: the Fetch must stay
    // alive and body keep its size until didRead takes it back.
    Fetch* reading = fetch.release();
    g_input_stream_read_all_async(reading->stream, reading->body.data(), reading->body.size(), G_PRIORITY_DEFAULT,
                                  nullptr, &didRead, reading);
}

}  // namespace

std::variant<UserSearchEngine, std::string> engine(std::string_view description) {
    // add reads at most one byte over the limit, enough for a larger file to fail here instead of
    // being parsed cut short.
    if (description.size() > kLargestDescription) {
        return "The site's search engine description is larger than " + std::to_string(kLargestDescription / 1024) +
               " KB, so the engine was not added.";
    }
    xml::Document text = xml::read(description);
    if (text.declaresEntities) {
        return std::string(
            "The site's search engine description declares entities, which Vesk does not read, so the engine was not "
            "added.");
    }
    const xmlNode* root = text.root();
    if (!root || !named(root, "OpenSearchDescription")) return std::string(kDamaged);
    UserSearchEngine found;
    for (const xmlNode* child = root->children; child; child = child->next) {
        // Among several ShortName elements the last one wins.
        if (named(child, "ShortName")) found.name = content(child);
    }
    if (found.name.empty())
        return std::string("The site's search engine description has no name, so the engine was not added.");
    if (graphemes::count(found.name) > kLongestName) {
        return "The site's search engine name is longer than " + std::to_string(kLongestName) +
               " characters, so the engine was not added.";
    }
    auto address = htmlResults(root);
    if (!address) {
        return std::string(
            "The site's search engine description has no results page Vesk can use, so the engine was not added.");
    }
    found.address = *address;
    if (auto problem = user_search_engines::problem(found, {}))
        return "The site's search engine cannot be added. " + *problem;
    return found;
}

std::string siteName(std::string_view name, std::string_view description) {
    std::string own(unicode::trimmed(name));
    auto parts = parseAddress(description);
    if (!parts || !parts->host || parts->host->empty()) return own;
    std::string host = unicode::lowercased(*parts->host);
    if (own.empty()) return host;
    std::string site = " (" + host + ")";
    // A name that already ends in the host is left as it is, so applying this twice adds one
    // suffix.
    return own.ends_with(site) ? own : own + site;
}

void add(Preferences& preferences, const std::string& description, std::function<void(bool, std::string)> done) {
    SoupMessage* message = soup_message_new("GET", description.c_str());
    // The scheme is compared as written, in lower case. When the address is refused, done runs
    // before add returns and no Fetch exists yet, so the message is released by hand.
    std::string scheme = description.substr(0, description.find(':'));
    if (!message || (scheme != "https" && scheme != "http")) {
        if (message) g_object_unref(message);
        return done(false, kUnreachable);
    }
    xmlInitParser();  // on the main thread, before a reader thread uses the library
    soup_session_send_async(search_http::session(), message, G_PRIORITY_DEFAULT, nullptr, &didSend,
                            new Fetch{&preferences, description, std::move(done), message});
}

}  // namespace vesk::opensearch
