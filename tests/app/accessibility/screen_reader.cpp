#include "app/accessibility/screen_reader.h"

#include <unistd.h>

#include <algorithm>
#include <future>
#include <regex>
#include <set>
#include <span>
#include <string_view>

#include "support/accessibility_bus.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

using accessibility_bus::call;

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
constexpr guint32 kFocusable = 11;  // ATSPI_STATE_FOCUSABLE
constexpr guint32 kVisible = 30;    // ATSPI_STATE_VISIBLE; GTK 4.8 tells no SHOWING

using Reference = std::pair<std::string, std::string>;  // bus name, object path

std::vector<Reference> children(GDBusConnection* bus, const Reference& of) {
    std::vector<Reference> found;
    GVariant* answer = call(bus, of.first, of.second, kAccessible, "GetChildren", nullptr, "(a(so))");
    if (!answer) return found;
    GVariantIter* iter = nullptr;
    const char *name = nullptr, *path = nullptr;
    g_variant_get(answer, "(a(so))", &iter);
    while (g_variant_iter_next(iter, "(&s&o)", &name, &path)) found.emplace_back(name, path);
    g_variant_iter_free(iter);
    g_variant_unref(answer);
    return found;
}

std::string text(GDBusConnection* bus, const Reference& of, const char* method) {
    std::string value;
    if (GVariant* answer = call(bus, of.first, of.second, kAccessible, method, nullptr, "(s)")) {
        const char* raw = nullptr;
        g_variant_get(answer, "(&s)", &raw);
        value = raw;
        g_variant_unref(answer);
    }
    return value;
}

std::string name(GDBusConnection* bus, const Reference& of) {
    std::string value;
    if (GVariant* answer = call(bus, of.first, of.second, "org.freedesktop.DBus.Properties", "Get",
                                g_variant_new("(ss)", kAccessible, "Name"), "(v)")) {
        GVariant* inner = nullptr;
        g_variant_get(answer, "(v)", &inner);
        if (g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING)) value = g_variant_get_string(inner, nullptr);
        g_variant_unref(inner);
        g_variant_unref(answer);
    }
    return value;
}

// The first word of the state set: states 0 to 31.
guint32 states(GDBusConnection* bus, const Reference& of) {
    guint32 word = 0;
    if (GVariant* answer = call(bus, of.first, of.second, kAccessible, "GetState", nullptr, "(au)")) {
        GVariantIter* iter = nullptr;
        g_variant_get(answer, "(au)", &iter);
        g_variant_iter_next(iter, "u", &word);
        g_variant_iter_free(iter);
        g_variant_unref(answer);
    }
    return word;
}

int level(GDBusConnection* bus, const Reference& of) {
    int found = 0;
    if (GVariant* answer = call(bus, of.first, of.second, kAccessible, "GetAttributes", nullptr, "(a{ss})")) {
        GVariantIter* iter = nullptr;
        const char *key = nullptr, *value = nullptr;
        g_variant_get(answer, "(a{ss})", &iter);
        while (g_variant_iter_next(iter, "{&s&s}", &key, &value))
            if (std::string(key) == "level") found = std::atoi(value);
        g_variant_iter_free(iter);
        g_variant_unref(answer);
    }
    return found;
}

std::optional<guint32> processOf(GDBusConnection* bus, const std::string& name) {
    GVariant* answer = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), "(u)");
    if (!answer) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(answer, "(u)", &pid);
    g_variant_unref(answer);
    return pid;
}

struct Walk {
    GDBusConnection* bus;
    std::vector<ScreenReaderNode> nodes;
    std::set<Reference> seen;

    void visit(const Reference& at, const std::string& above, int depth) {
        if (depth > 80 || nodes.size() > 30000 || !seen.insert(at).second) return;
        ScreenReaderNode node;
        node.role = text(bus, at, "GetRoleName");
        node.name = name(bus, at);
        const guint32 state = states(bus, at);
        // What is not shown, a closed popover or a pane not picked, no screen reader reaches.
        if (depth > 0 && !(state & (1u << kVisible))) return;
        node.focusable = state & (1u << kFocusable);
        if (node.role == "heading") node.level = level(bus, at);
        std::string step = node.role + (node.name.empty() ? "" : " \u201c" + node.name + "\u201d");
        node.path = above.empty() ? step : above + " \u203a " + step;
        nodes.push_back(node);
        // Unnamed groups, which a screen reader passes over, are left out of the paths.
        const std::string& under = node.role == "group" && node.name.empty() ? above : node.path;
        for (const Reference& child : children(bus, at)) visit(child, under, depth + 1);
    }
};

}  // namespace

std::optional<std::vector<ScreenReaderNode>> ownAccessibles(std::string& error) {
    GDBusConnection* bus = accessibility_bus::join(error);
    if (!bus) return std::nullopt;
    std::optional<Reference> application;
    for (const Reference& each : children(bus, {kRegistry, kRoot}))
        if (processOf(bus, each.first) == static_cast<guint32>(::getpid())) application = each;
    if (!application) {
        error = "this process has no application on the registry's desktop";
        g_object_unref(bus);
        return std::nullopt;
    }
    Walk walk{bus};
    for (const Reference& window : children(bus, *application)) walk.visit(window, "", 0);
    g_object_unref(bus);
    return walk.nodes;
}

std::optional<std::vector<ScreenReaderNode>> readOwnAccessibles(std::string& error, int timeoutMs) {
    std::string failure;
    auto reading = std::async(std::launch::async, [&] { return ownAccessibles(failure); });
    if (!runUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs)) {
        error = "the tree took longer than " + std::to_string(timeoutMs) + " ms to read";
        reading.wait();
        return std::nullopt;
    }
    auto nodes = reading.get();
    if (!nodes) error = failure;
    return nodes;
}

std::vector<std::string> unnamedControls(const std::vector<ScreenReaderNode>& nodes) {
    static const std::set<std::string> controls = {
        "push button",     "toggle button",   "check box",   "radio button",
        "radio",           "switch",          "combo box",   "entry",
        "password text",   "spin button",     "slider",      "link",
        "menu item",       "page tab",        "menu button", "push button menu",
        "check menu item", "radio menu item", "tree item",   "button",
        "checkbox",        "text box",        "tab",         "search box",
        "spin box"};
    // GTK names what has no name of its own by its class: "GtkButton", "gtkmm__GtkButton".
    static const std::regex className(R"((gtkmm__|Gtk[A-Z]).*)");
    std::vector<std::string> found;
    std::set<std::string> listed;
    for (const ScreenReaderNode& node : nodes) {
        if (!listed.insert(node.path).second) continue;
        const bool byClass = std::regex_match(node.name, className);
        const bool control = controls.contains(node.role);
        if (node.name.find("gtkmm__") != std::string::npos)
            found.push_back(node.role + " named by its class at " + node.path);
        else if (control && (node.name.empty() || byClass)) found.push_back(node.role + " without a name at " + node.path);
        else if (readsTwice(node.name)) found.push_back(node.role + " whose name is read twice at " + node.path);
    }
    return found;
}

bool readsTwice(const std::string& name) {
    // A space, then the separators between the parts of a name.
    static constexpr std::string_view separators[] = {" ",   ", ", " \u00b7 ", " \u2014 ", " \u2013 ",
                                                      " - ", ": ", "; ",       " | ",      " / "};
    const auto parts = std::span(separators).subspan(1);
    const std::string_view whole(name);
    auto partsAt = [&](std::string_view text, std::size_t at) {
        return std::ranges::any_of(parts,
                                   [&](std::string_view separator) { return text.substr(at).starts_with(separator); });
    };
    for (std::size_t at = 1; at < whole.size(); ++at) {
        const std::string_view first = whole.substr(0, at);
        const bool several = std::ranges::any_of(
            parts, [&](std::string_view separator) { return first.find(separator) != std::string_view::npos; });
        for (std::string_view separator : separators) {
            if (!whole.substr(at).starts_with(separator)) continue;
            const std::string_view rest = whole.substr(at + separator.size());
            if (rest == first) return true;
            // Parts that start over, with more following: "A, B A, B, C".
            if (several && rest.starts_with(first) && partsAt(rest, first.size())) return true;
        }
    }
    return false;
}

}  // namespace vesk::testing
