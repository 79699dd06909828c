#include "web/contentblocking/blocked_loads.h"

#include <filesystem>

#include "core/files/library_paths.h"

namespace vesk::web::blocked_loads {

void loadExtension() {
    static bool loaded = [] {
        const char* folder = library_paths::isBundled() ? VESK_EXTENSIONS_INSTALLED : VESK_EXTENSIONS_BUILT;
        webkit_web_context_set_web_process_extensions_directory(webkit_web_context_get_default(), folder);
        return true;
    }();
    (void)loaded;
}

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
