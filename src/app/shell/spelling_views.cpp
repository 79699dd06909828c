#include "app/shell/spelling_views.h"

#include "core/base/lifetime.h"
#include "core/files/preferences.h"
#include "core/spelling/spell_checker.h"
#include "web/spelling/page_spelling.h"

namespace vesk::spelling_views {

void bind(Preferences& preferences, const Lifetime& life) {
    auto apply = [&preferences] {
        auto& checker = SpellChecker::shared();
        auto languages = spelling::chosen(preferences, checker.installed());
        checker.use(languages);
        web::page_spelling::apply(languages);
    };
    apply();
    preferences.changed().connect(life.guard([apply](const std::string& key) {
        if (key == spelling::kLanguagesKey) apply();
    }));
}

}  // namespace vesk::spelling_views
