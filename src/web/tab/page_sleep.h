#pragma once
// What a web tab keeps while it sleeps (its page's history, to restore on waking) and whether its
// page must stay awake: something plays or captures, or the user typed text it would lose.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "web/tab/tab_part.h"

namespace vesk::web {

class PageSleep : TabPart {
public:
    using TabPart::TabPart;

    // The page's history as the engine serializes it.
    std::optional<std::string> interactionState() const;
    // Restores the kept history and goes to its current page; false when there is none to go to.
    bool restore(const std::string& kept);
    // Whether the navigation being decided is the restored page's, once.
    bool takeRestoring() { return std::exchange(restoring_, false); }
    // The user typed text into a field or editable element the page still holds; a page that does
    // not answer counts as holding some.
    void hasTypedText(std::function<void(bool)> done) const;
    // `mediaPlaying`: the page's own report that something plays, even silently.
    void needsToStayAwake(bool mediaPlaying, std::function<void(bool)> done) const;

private:
    bool restoring_ = false;  // until the restored page's navigation is decided
};

}  // namespace vesk::web
