#include "core/cardscreen/take_over.h"

#include "core/base/next_turn.h"

namespace vesk {

TabPointer CardTakeOver::takeOver(BrowserModel& browser, const TabPointer& agentTab) {
    TabPointer taken = browser.takeOver(agentTab);
    if (!taken) return nullptr;
    yoursNow.set(taken->id());
    // Never cancelled: it clears only an id that still matches, and nothing once the card is gone.
    main_loop::after(life_, kGreeting, [this, id = taken->id()] {
        if (yoursNow.get() == id) yoursNow.set(std::nullopt);
    });
    return taken;
}

}  // namespace vesk
