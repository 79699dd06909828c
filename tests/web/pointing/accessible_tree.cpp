/*
 * Reads the accessibility bus through blocking AT-SPI calls and gathers the nodes of web documents
 * with one title. webAccessibles asks each bus name that is not a bus service for the roots below
 * a fixed path and hands each new root to one Reader, whose recursive walk descends through
 * GetChildren. Recording starts at a document whose name matches and covers what lies below it. A
 * call without an answer costs only that detail or branch, so a partial tree is a normal result.
 */
#include "web/pointing/accessible_tree.h"

#include <functional>
#include <regex>
#include <set>

#include <gio/gio.h>

#include "support/accessibility_bus.h"

namespace vesk::testing {
namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kWebRoots = "/org/a11y/webkit/accessible";
constexpr guint32 kDocumentWeb = 95;  // ATSPI_ROLE_DOCUMENT_WEB

using accessibility_bus::call;

// The object paths right below `path` that `name` serves.
std::vector<std::string> childPaths(GDBusConnection* bus, const std::string& name, const std::string& path) {
    std::vector<std::string> paths;
    GVariant* answer = call(bus, name, path, "org.freedesktop.DBus.Introspectable", "Introspect", nullptr, "(s)");
    if (!answer) return paths;
    const char* xml = nullptr;
    g_variant_get(answer, "(&s)", &xml);
    // An outer node element without a name attribute does not match, so only named children give a
    // path.
    static const std::regex node(R"re(<node name="([^"]+)")re");
    std::string text(xml);
    for (std::sregex_iterator at(text.begin(), text.end(), node), end; at != end; ++at) paths.push_back(path + "/" + (*at)[1].str());
    g_variant_unref(answer);
    return paths;
}

struct Reader {
    GDBusConnection* bus;
    std::string document;
    std::vector<AccessibleNode> nodes;
    std::set<std::pair<std::string, std::string>> seen;

    void walk(const std::string& name, const std::string& path, int depth, bool inside) {
        // The same path can exist in two processes, so a visit is keyed by bus name and path
        // together. This ends cycles, while the other two limits bound a runaway tree.
        if (depth > 64 || nodes.size() > 20000 || !seen.insert({name, path}).second) return;
        AccessibleNode node;
        guint32 role = 0;
        if (GVariant* value = call(bus, name, path, kAccessible, "GetRole", nullptr, "(u)")) {
            g_variant_get(value, "(u)", &role);
            g_variant_unref(value);
        }
        if (GVariant* value = call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", kAccessible, "Name"), "(v)")) {
            GVariant* inner = nullptr;
            g_variant_get(value, "(v)", &inner);
            if (g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING)) node.name = g_variant_get_string(inner, nullptr);
            g_variant_unref(inner);
            g_variant_unref(value);
        }
        if (GVariant* attributes = call(bus, name, path, kAccessible, "GetAttributes", nullptr, "(a{ss})")) {
            GVariantIter* iter = nullptr;
            const char *key = nullptr, *text = nullptr;
            g_variant_get(attributes, "(a{ss})", &iter);
            while (g_variant_iter_next(iter, "{&s&s}", &key, &text)) {
                if (std::string(key) == "computed-role") node.role = text;
                if (std::string(key) == "id") node.id = text;
            }
            g_variant_iter_free(iter);
            g_variant_unref(attributes);
        }
        if (role == kDocumentWeb) {
            // A document with another title ends its branch, even when it is nested inside a
            // matching one.
            if (node.name != document) return;
            inside = true;
        }
        if (inside) nodes.push_back(node);
        GVariant* children = call(bus, name, path, kAccessible, "GetChildren", nullptr, "(a(so))");
        if (!children) return;
        GVariantIter* iter = nullptr;
        const char *childName = nullptr, *childPath = nullptr;
        // childName and childPath point into the reply, so they are copied before it is released.
        std::vector<std::pair<std::string, std::string>> next;
        g_variant_get(children, "(a(so))", &iter);
        while (g_variant_iter_next(iter, "(&s&o)", &childName, &childPath)) next.emplace_back(childName, childPath);
        g_variant_iter_free(iter);
        g_variant_unref(children);
        for (const auto& [each, at] : next) walk(each, at, depth + 1, inside);
    }
};

}  // namespace

std::optional<std::vector<AccessibleNode>> webAccessibles(const std::string& document, std::string& error) {
    GDBusConnection* bus = accessibility_bus::join(error);
    if (!bus) return std::nullopt;
    Reader reader{bus, document};
    std::set<std::string> roots;  // a sandboxed process answers under two names
    for (const std::string& name : accessibility_bus::names(bus)) {
        if (name.starts_with("org.freedesktop.") || name.starts_with("org.a11y.")) continue;
        // The reader's seen set would not catch the second name, as its key includes the name;
        // roots therefore compares the path alone.
        for (const std::string& root : childPaths(bus, name, kWebRoots))
            if (roots.insert(root).second) reader.walk(name, root, 0, false);
    }
    g_object_unref(bus);
    // No matching document gives an empty list, which is distinct from the nullopt of an
    // unreachable bus.
    return reader.nodes;
}

}  // namespace vesk::testing
