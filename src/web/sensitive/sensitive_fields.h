#pragma once
// The page side of the sensitive-page detector: a watch script in every frame that reports the
// first password, payment-card or one-time-code field, and the handler of its one message.

#include <functional>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/json.h"
#include "core/intelligence/sensitive_page_detector.h"

namespace vesk::web {

// One report of a frame: the field's kind, the frame's web origin (none for a frame that is not
// http or https) and whether the frame is the page's main frame.
struct SensitiveFieldReport {
    SensitivePageDetector::Signal signal;
    std::optional<SiteOrigin> frameOrigin;
    bool isMainFrame = false;
};

using SensitiveFieldReceiver = std::function<void(const SensitiveFieldReport&)>;

namespace sensitive_fields {

// CSS selectors of the fields, joined with ",".
const std::string& selector();
// The finder functions shared by the watch script and the probe.
const std::string& functions();
// The watch script.
const std::string& script();
// The page-world watch of closed shadow roots, and this world's keeper of what it tells.
const std::string& closedRootScript();
const std::string& relayScript();
// An expression that evaluates to the first signal's raw value in the document, or null.
const std::string& probeExpression();

// Adds the watch script (document end, all frames, the browser's script world), the closed-root
// watch (document start, the page's world) with its relay (document start, the script world) and the handler
// "veskSensitive" to the content manager of one web view; each report reaches `receiver` on the
// main loop. Installing twice on one manager adds nothing; answers whether it installed.
bool install(WebKitUserContentManager* manager, SensitiveFieldReceiver receiver);

// The report a message holds; nothing for a message that names no signal.
std::optional<SensitiveFieldReport> report(const Json& message);

}  // namespace sensitive_fields
}  // namespace vesk::web
