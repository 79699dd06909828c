#include "web/runtime/page_scripts.h"

#include <stdexcept>

#include <gio/gio.h>
#include <jsc/jsc.h>

#include "core/base/glib_bytes.h"

namespace vesk::web {
namespace {

struct Handler {
    std::function<void(const Json&)> callback;
};

void deliver(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* handler = static_cast<Handler*>(data);
    char* text = jsc_value_to_json(value, 0);
    if (!text) return;
    auto parsed = json::parse(text);
    g_free(text);
    if (parsed) handler->callback(*parsed);
}

}  // namespace

std::string scriptSource(const std::string& name) {
    std::string path = "/vesk/scripts/" + name;
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) throw std::runtime_error("Missing page script " + name);
    return glib_bytes::taken(bytes);
}

void installScript(WebKitUserContentManager* manager, const std::string& name, ScriptFrames frames,
                   ScriptTime time, const char* world) {
    std::string source = scriptSource(name);
    auto injected = frames == ScriptFrames::allFrames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                      : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    auto when = time == ScriptTime::documentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                  : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
    // No world: the page's own.
    WebKitUserScript* script = world ? webkit_user_script_new_for_world(source.c_str(), injected, when, world, nullptr, nullptr)
                                     : webkit_user_script_new(source.c_str(), injected, when, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

void onScriptMessage(WebKitUserContentManager* manager, const std::string& name,
                     std::function<void(const Json&)> callback, const char* world) {
    webkit_user_content_manager_register_script_message_handler(manager, name.c_str(), world);
    auto* handler = new Handler{std::move(callback)};
    std::string signal = "script-message-received::" + name;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(deliver), handler,
                          [](gpointer data, GClosure*) { delete static_cast<Handler*>(data); },
                          GConnectFlags{});
}

}  // namespace vesk::web
