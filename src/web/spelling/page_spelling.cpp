#include "web/spelling/page_spelling.h"

#include <webkit/webkit.h>

namespace vesk::web::page_spelling {

void apply(const std::vector<std::string>& languages) {
    WebKitWebContext* context = webkit_web_context_get_default();
    std::vector<const char*> codes;
    for (const auto& code : languages) codes.push_back(code.c_str());
    codes.push_back(nullptr);
    // The menu's guesses consult the languages even while checking is off.
    webkit_web_context_set_spell_checking_languages(context, codes.data());
    webkit_web_context_set_spell_checking_enabled(context, !languages.empty());
}

}  // namespace vesk::web::page_spelling
