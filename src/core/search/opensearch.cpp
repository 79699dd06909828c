#include "core/search/opensearch.h"

#include <memory>
#include <optional>
#include <string_view>

#include <libsoup/soup.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "core/files/preferences.h"
#include "core/search/search_http.h"
#include "core/text/unicode.h"

namespace vesk::opensearch {
namespace {

// The format's namespace lives on a9.com and ends in its version's path.
constexpr std::string_view kNamespaceHost = "http://a9.com/";
constexpr std::string_view kNamespaceEnd = "/opensearch/1.1/";
constexpr const char* kDamaged = "The site's search engine description is damaged, so the engine was not added.";

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

bool inFormatNamespace(const xmlNode* node) {
    if (!node->ns || !node->ns->href) return false;
    std::string_view href = reinterpret_cast<const char*>(node->ns->href);
    return href.starts_with(kNamespaceHost) && href.ends_with(kNamespaceEnd);
}

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name) && inFormatNamespace(node);
}

std::string attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

std::string content(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value ? std::string(unicode::trimmed(reinterpret_cast<const char*>(value))) : "";
    xmlFree(value);
    return out;
}

// The template with {searchTerms} as "%s", the encodings as UTF-8 and other optional parameters
// left empty; none when it has no {searchTerms} or needs a parameter only a form could fill.
std::optional<std::string> resultsAddress(std::string_view pattern) {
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
            return std::nullopt;
        }
        at = end + 1;
    }
    if (!terms) return std::nullopt;
    return out;
}

using Done = std::function<void(bool, std::string)>;

constexpr const char* kUnreachable =
    "The site's search engine description could not be loaded. Check your connection, then try again.";

void fetched(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::pair<Preferences*, Done>> call(static_cast<std::pair<Preferences*, Done>*>(data));
    auto& [preferences, done] = *call;
    GError* error = nullptr;
    GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
    guint status = soup_message_get_status(soup_session_get_async_result_message(SOUP_SESSION(source), result));
    g_clear_error(&error);
    if (!body || status != 200) {
        if (body) g_bytes_unref(body);
        return done(false, kUnreachable);
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
    auto found = engine(std::string_view(bytes ? bytes : "", size));
    g_bytes_unref(body);
    if (auto* problem = std::get_if<std::string>(&found)) return done(false, *problem);
    UserSearchEngine made = std::get<UserSearchEngine>(found);
    if (auto problem = user_search_engines::save(*preferences, made)) return done(false, *problem);
    done(true, "“" + made.name + "” is now one of your search engines. Give it a keyword in Settings ▸ Search.");
}

std::optional<std::string> htmlResults(const xmlNode* root) {
    for (const xmlNode* child = root->children; child; child = child->next) {
        if (!named(child, "Url")) continue;
        std::string type = attribute(child, "type"), method = attribute(child, "method");
        if (type != "text/html" || (!method.empty() && method != "get" && method != "GET")) continue;
        if (auto address = resultsAddress(attribute(child, "template"))) return address;
    }
    return std::nullopt;
}

}  // namespace

std::variant<UserSearchEngine, std::string> engine(std::string_view description) {
    if (description.size() > kLargestDescription) return std::string(kDamaged);
    // No network, no external entities, no DTD: the text alone.
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlReadMemory(description.data(), static_cast<int>(description.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!root || !named(root, "OpenSearchDescription")) return std::string(kDamaged);
    UserSearchEngine found;
    for (const xmlNode* child = root->children; child; child = child->next) {
        if (named(child, "ShortName")) found.name = content(child);
    }
    if (found.name.empty())
        return std::string("The site's search engine description has no name, so the engine was not added.");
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

void add(Preferences& preferences, const std::string& description, std::function<void(bool, std::string)> done) {
    SoupMessage* message = soup_message_new("GET", description.c_str());
    std::string scheme = description.substr(0, description.find(':'));
    if (!message || (scheme != "https" && scheme != "http")) {
        if (message) g_object_unref(message);
        return done(false, kUnreachable);
    }
    soup_session_send_and_read_async(search_http::session(), message, G_PRIORITY_DEFAULT, nullptr, &fetched,
                                     new std::pair<Preferences*, Done>(&preferences, std::move(done)));
    g_object_unref(message);
}

}  // namespace vesk::opensearch
