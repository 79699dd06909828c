#include "web/sensitive/sensitive_fields.h"

#include <charconv>

#include "core/text/unicode.h"
#include "web/runtime/page_scripts.h"

namespace vesk::web::sensitive_fields {
namespace {

constexpr const char* kHandler = "veskSensitive";
constexpr const char* kInstalledMark = "vesk-sensitive-fields";

std::string singleQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

void addScript(WebKitUserContentManager* manager, const std::string& source, WebKitUserScriptInjectionTime time,
               const char* world) {
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, time, world,
                                                 nullptr, nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, time, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

const std::string& selector() {
    static const std::string text = [] {
        std::string list;
        for (auto token : SensitivePageDetector::autocompleteTokens())
            list += "[autocomplete~=\"" + std::string(token) + "\" i],";
        return list + "input[type=\"password\" i]";
    }();
    return text;
}

const std::string& functions() {
    static const std::string text = [] {
        std::string tokens;
        for (auto token : SensitivePageDetector::autocompleteTokens())
            tokens += (tokens.empty() ? "\"" : ",\"") + std::string(token) + "\"";
        return "const tokens = [" + tokens + "];\nconst selector = " + singleQuoted(selector()) +
               scriptSource("sensitive_finder.js");
    }();
    return text;
}

const std::string& script() {
    static const std::string text = "(() => {\n  if (globalThis.__veskSensitiveWatch) return;\n"
                                    "  globalThis.__veskSensitiveWatch = true;\n  " +
                                    functions() + scriptSource("sensitive_watch.js") + "})();\n";
    return text;
}

const std::string& closedRootScript() {
    static const std::string text = "(() => {\n" + functions() + scriptSource("closed_root_watch.js") + "})();\n";
    return text;
}

const std::string& relayScript() {
    static const std::string text = "(() => {\n" + functions() + scriptSource("closed_root_relay.js") + "})();\n";
    return text;
}

const std::string& probeExpression() {
    static const std::string text =
        "(() => { " + functions() + " return findSignal(document) || closedRootSignal(); })()";
    return text;
}

std::optional<SensitiveFieldReport> report(const Json& message) {
    const Json* raw = json::member(message, "signal");
    if (!raw || !raw->is_string()) return std::nullopt;
    auto signal = SensitivePageDetector::signal(raw->get<std::string>());
    if (!signal) return std::nullopt;
    SensitiveFieldReport result{*signal, std::nullopt, json::boolean(message, "isMainFrame")};
    const Json& frame = json::object(message, "frame");
    std::string protocol = unicode::lowercased(json::string(frame, "protocol"));
    if (protocol.ends_with(':')) protocol.pop_back();
    std::string host = json::string(frame, "host");
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string portText = json::string(frame, "port");
    int port = 0;
    if (!portText.empty()) {
        auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (error != std::errc() || end != portText.data() + portText.size()) port = 0;
    }
    if ((protocol == "http" || protocol == "https") && !host.empty()) result.frameOrigin = SiteOrigin(protocol, host, port);
    return result;
}

bool install(WebKitUserContentManager* manager, SensitiveFieldReceiver receiver) {
    if (g_object_get_data(G_OBJECT(manager), kInstalledMark)) return false;
    g_object_set_data(G_OBJECT(manager), kInstalledMark, GINT_TO_POINTER(1));
    // Closed shadow roots are reachable only from the page's own world, before its scripts run.
    addScript(manager, closedRootScript(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr);
    addScript(manager, relayScript(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld);
    addScript(manager, script(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kScriptWorld);
    onScriptMessage(manager, kHandler, [receiver = std::move(receiver)](const Json& message) {
        if (auto parsed = report(message)) receiver(*parsed);
    });
    return true;
}

}  // namespace vesk::web::sensitive_fields
