#include "core/card/take_over.h"

#include <glib.h>

namespace vesk {

TabPointer CardTakeOver::takeOver(BrowserModel& browser, const TabPointer& agentTab) {
    TabPointer taken = browser.takeOver(agentTab);
    if (!taken) return nullptr;
    yoursNow.set(taken->id());
    // Never cancelled: it clears only an id that still matches, and nothing once the card is gone.
    struct Step {
        Lifetime::Watch alive;
        CardTakeOver* owner;
        std::string id;
    };
    auto* step = new Step{life_.watch(), this, taken->id()};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, guint(kGreeting.count()),
        +[](gpointer data) -> gboolean {
            auto* due = static_cast<Step*>(data);
            if (!due->alive.isOver() && due->owner->yoursNow.get() == due->id) due->owner->yoursNow.set(std::nullopt);
            return G_SOURCE_REMOVE;
        },
        step, +[](gpointer data) { delete static_cast<Step*>(data); });
    return taken;
}

}  // namespace vesk
