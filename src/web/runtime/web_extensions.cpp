#include "web/runtime/web_extensions.h"

#include <webkit/webkit.h>

#include "core/files/library_paths.h"

namespace vesk::web::web_extensions {

void load() {
    static bool loaded = [] {
        const char* folder = library_paths::isBundled() ? VESK_EXTENSIONS_INSTALLED : VESK_EXTENSIONS_BUILT;
        webkit_web_context_set_web_process_extensions_directory(webkit_web_context_get_default(), folder);
        return true;
    }();
    (void)loaded;
}

}  // namespace vesk::web::web_extensions
