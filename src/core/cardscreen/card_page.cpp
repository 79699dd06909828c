#include "core/cardscreen/card_page.h"

#include "core/base/published.h"

namespace vesk {

CardPage::CardPage(BrowserModel& browser) : browser_(browser) {
    selection_ += browser_.selected.observe([this] { selectionChanged(); });
    selection_ += browser_.tabs.observe([this] { selectionChanged(); });
    selectionChanged();
}

CardPage::~CardPage() {
    selection_.cut();
    tabObservation_.cut();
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
    tabObservation_.cut();
    followed_ = tab;
    if (!tab) {
        state.set(CardPageState{});
        return;
    }
    agentDriven_ = tab->agentOwner.has_value();
    auto changed = [this] { tabChanged(); };
    tabObservation_ +=
        observeAll(changed, tab->url, tab->pinned, tab->pageFailure, tab->requestedURL, tab->loading, tab->title);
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
    observations_ += browser.surface.observe([this, &browser] { surface.set(browser.surface.get()); });
    observations_ += browser.showFind.observe([this, &browser] { showFind.set(browser.showFind.get()); });
    observations_ += browser.bookmarks.observe([this, &browser] { bookmarks.set(browser.bookmarks.get()); });
    observations_ +=
        browser.bookmarkFolders.observe([this, &browser] { bookmarkFolders.set(browser.bookmarkFolders.get()); });
}

CardFocus::~CardFocus() { observations_.cut(); }

}  // namespace vesk
