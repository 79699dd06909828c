/*
 * Recognises the message for a blocked load by its name alone and words the count for display,
 * with a singular form in the full sentence.
 */
#include "web/contentblocking/blocked_loads.h"

namespace vesk::web::blocked_loads {

bool isBlockedLoad(WebKitUserMessage* message) {
    const char* name = webkit_user_message_get_name(message);
    return name && std::string_view(name) == kMessage;
}

std::string label(int count) { return std::to_string(count) + " blocked"; }

std::string sentence(int count) {
    if (count == 1) return "1 request was blocked on this page.";
    return std::to_string(count) + " requests were blocked on this page.";
}

}  // namespace vesk::web::blocked_loads
