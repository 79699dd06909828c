// The chosen spelling languages bound to the checkers: the engine's for pages, and the one
// Vesk's own text fields underline with.

#include "app/shell/app_delegate.h"
#include "core/spelling/spell_checker.h"
#include "web/spelling/page_spelling.h"

namespace vesk {

void VeskAppDelegate::bindSpelling() {
    auto apply = [this] {
        auto& checker = SpellChecker::shared();
        auto languages = spelling::chosen(preferences_, checker.installed());
        checker.use(languages);
        web::page_spelling::apply(languages);
    };
    apply();
    preferences_.changed().connect(life_.guard([apply](const std::string& key) {
        if (key == spelling::kLanguagesKey) apply();
    }));
}

}  // namespace vesk
