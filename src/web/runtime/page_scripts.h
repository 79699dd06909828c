#pragma once
// Page scripts: resources installed as user scripts in a named script world, and the
// message handlers they post to through window.webkit.messageHandlers.<name>.

#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/json.h"

namespace vesk::web {

// The world every page script of the browser runs in, out of the page's reach.
inline constexpr const char* kScriptWorld = "vesk";

enum class ScriptFrames { mainFrame, allFrames };
enum class ScriptTime { documentStart, documentEnd };

// The text of the compiled-in resource "/vesk/scripts/<name>"; throws when it is missing.
std::string scriptSource(const std::string& name);

// Installs the script resource `name` in `world` of `manager`.
void installScript(WebKitUserContentManager* manager, const std::string& name, ScriptFrames frames,
                   ScriptTime time, const char* world = kScriptWorld);

// Registers handler `name` in `world`; every message arrives on the main loop as JSON.
// The handler lives as long as the manager.
void onScriptMessage(WebKitUserContentManager* manager, const std::string& name,
                     std::function<void(const Json&)> handler, const char* world = kScriptWorld);

}  // namespace vesk::web
