#include "core/card/card_page.h"

namespace vesk {

CardPage::CardPage(BrowserModel& browser) : browser_(browser) {
    selection_.push_back(browser_.selected.observe([this] { selectionChanged(); }));
    selection_.push_back(browser_.tabs.observe([this] { selectionChanged(); }));
    selectionChanged();
}

CardPage::~CardPage() {
    for (auto& connection : selection_) connection.disconnect();
    for (auto& connection : tabObservation_) connection.disconnect();
}

void CardPage::selectionChanged() {
    const auto& id = browser_.selected.get();
    TabPointer tab = id ? browser_.tab(*id) : nullptr;
    // The state holds the followed tab; the same tab object again changes nothing.
    if (delivered_ && tab == state.get().tab) return;
    delivered_ = true;
    follow(tab);
}

void CardPage::follow(const TabPointer& tab) {
    for (auto& connection : tabObservation_) connection.disconnect();
    tabObservation_.clear();
    followed_ = tab;
    if (!tab) {
        state.set(CardPageState{});
        return;
    }
    agentDriven_ = tab->agentOwner.has_value();
    auto changed = [this] { tabChanged(); };
    tabObservation_.push_back(tab->url.observe(changed));
    tabObservation_.push_back(tab->pinned.observe(changed));
    tabObservation_.push_back(tab->pageFailure.observe(changed));
    tabObservation_.push_back(tab->requestedURL.observe(changed));
    tabObservation_.push_back(tab->loading.observe(changed));
    tabObservation_.push_back(tab->title.observe(changed));
    tabChanged();
}

void CardPage::tabChanged() {
    TabPointer tab = followed_.lock();
    if (!tab) return;
    CardPageState next;
    next.tab = tab;
    next.failure = tab->pageFailure.get();
    next.title = tab->title.get();
    next.isEmptyStartTab = !next.failure && !tab->requestedURL.get() && tab->url.get().empty() && !agentDriven_ &&
                           !tab->pinned.get() && !tab->loading.get();
    state.set(std::move(next));
}

CardFocus::CardFocus(BrowserModel& browser)
    : surface(browser.surface.get()),
      showFind(browser.showFind.get()),
      bookmarks(browser.bookmarks.get()),
      bookmarkFolders(browser.bookmarkFolders.get()),
      page_(browser) {
    observations_.push_back(browser.surface.observe([this, &browser] { surface.set(browser.surface.get()); }));
    observations_.push_back(browser.showFind.observe([this, &browser] { showFind.set(browser.showFind.get()); }));
    observations_.push_back(browser.bookmarks.observe([this, &browser] { bookmarks.set(browser.bookmarks.get()); }));
    observations_.push_back(
        browser.bookmarkFolders.observe([this, &browser] { bookmarkFolders.set(browser.bookmarkFolders.get()); }));
}

CardFocus::~CardFocus() {
    for (auto& connection : observations_) connection.disconnect();
}

}  // namespace vesk
