#pragma once
// Helpers for suites that drive a real web view (display suites only).

#include <optional>
#include <string>

#include <webkit/webkit.h>

namespace vesk::testing {

// Runs `script` in the page (in the named script world when given) and answers its value as text;
// nothing when the script failed or gave no answer within `timeoutMs`.
std::optional<std::string> evaluate(WebKitWebView* view, const std::string& script, const char* world = nullptr,
                                    int timeoutMs = 10000);

// The window shown over `parent` (a dialog or panel made transient for it), if any.
GtkWindow* windowOver(GtkWindow* parent);

}  // namespace vesk::testing
