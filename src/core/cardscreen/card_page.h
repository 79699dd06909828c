#pragma once
// The card's mirrors of its window model: `CardFocus` keeps the four values the card's own layout
// depends on, `CardPage` the digest of the selected tab that the page views depend on. Both drop
// repeats, so the window's and the tab's many other changes never reach the card. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"

namespace vesk {

struct CardPageState {
    TabPointer tab;  // compared by identity
    bool isEmptyStartTab = false;
    std::optional<PageFailure> failure;
    std::string title;

    bool operator==(const CardPageState& other) const {
        return tab.get() == other.tab.get() && isEmptyStartTab == other.isEmptyStartTab && failure == other.failure &&
               title == other.title;
    }
};

class CardPage {
public:
    // Follows the current selection before it returns.
    explicit CardPage(BrowserModel& browser);
    ~CardPage();
    CardPage(const CardPage&) = delete;
    CardPage& operator=(const CardPage&) = delete;

    Published<CardPageState> state;

private:
    void selectionChanged();
    void follow(const TabPointer& tab);
    void tabChanged();

    BrowserModel& browser_;
    std::weak_ptr<BrowserTab> followed_;
    bool agentDriven_ = false;
    bool delivered_ = false;
    Subscriptions selection_;
    Subscriptions tabObservation_;
};

class CardFocus {
public:
    explicit CardFocus(BrowserModel& browser);
    ~CardFocus();
    CardFocus(const CardFocus&) = delete;
    CardFocus& operator=(const CardFocus&) = delete;

    Published<BrowserSurface> surface;
    Published<bool> showFind;
    Published<std::vector<Bookmark>> bookmarks;
    Published<std::vector<std::string>> bookmarkFolders;
    CardPage& page() { return page_; }

private:
    CardPage page_;
    Subscriptions observations_;
};

}  // namespace vesk
