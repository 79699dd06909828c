#pragma once
// The count of a page's loads the content filters blocked, from the web process extension.

#include <string>

#include <webkit/webkit.h>

namespace vesk::web::blocked_loads {

// The user message a page's blocked load sends to its view.
inline constexpr const char* kMessage = "vesk.blocked-load";

// Whether a user message from a page is a blocked load.
bool isBlockedLoad(WebKitUserMessage* message);

// "1 blocked", "12 blocked".
std::string label(int count);
// "1 request was blocked on this page.", "3 requests were blocked on this page."
std::string sentence(int count);

}  // namespace vesk::web::blocked_loads
