/*
 * Turns the background browser's tabs into the list that windows observe. A change to the set of
 * tabs, or to one tab's address, title, failure, end or loading state, runs `republish()`, which
 * drops the per-tab observers, builds the whole list afresh, observes the tabs again and sets
 * `tabs`. A window shows an entry through its page object, which is carried over from one list to
 * the next. `openWindowForNewTabs` watches the same list and opens a window when a new tab id
 * turns up while none is open.
 */
#include "app/shell/background_tabs.h"

#include <set>

#include "app/shell/browser_windows.h"
#include "app/shell/tab_pages.h"
#include "core/base/main_loop.h"

namespace vesk {
namespace {

// An agent tab's page as a window shows it; commands go to the agent's tab.
class AgentPage : public PageView, public ShownPage {
public:
    explicit AgentPage(std::shared_ptr<web::BackgroundAgentTab> tab) : tab_(std::move(tab)) {}
    GtkWidget* widget() const override { return GTK_WIDGET(tab_->webView()); }
    void load(const std::string& url, std::optional<VisitTransition>) override { beginNavigation(url); }
    // A refusal thrown by the tab comes back as its text, and nothing means no refusal; `load`
    // drops that answer.
    std::optional<std::string> beginNavigation(const std::string& url) override {
        try {
            tab_->beginNavigation(url);
            return std::nullopt;
        } catch (const web::BackgroundBrowserFailure& refused) {
            return refused.what();
        }
    }
    void reload() override { webkit_web_view_reload(tab_->webView()); }
    void stopLoading() override { tab_->stopLoading(); }
    void reloadQuietly() override { webkit_web_view_reload(tab_->webView()); }
    // Both find calls answer at once with no match, so a caller waiting on `done` is not left
    // hanging.
    void countMatches(const std::string&, FindOptions, std::function<void(int)> done) override { done(0); }
    void findMatch(const std::string&, FindOptions, bool, std::function<void(bool)> done) override { done(false); }
    void presentNextSignIn() override {}
    void endSignIns() override {}

private:
    std::shared_ptr<web::BackgroundAgentTab> tab_;
};

}  // namespace

AgentTabsAdapter::AgentTabsAdapter(std::shared_ptr<web::BackgroundBrowser> browser) : browser_(std::move(browser)) {
    // Kept apart from the per-tab observations, which `republish()` cuts on each run; this one has
    // to outlast them.
    tabsObservation_ += browser_->tabs.observe([this] { republish(); });
    republish();
}

AgentTabsAdapter::~AgentTabsAdapter() { stopObserving(); }

void AgentTabsAdapter::stopObserving() {
    tabObservations_.cut();
    for (auto [view, handler] : viewObservations_) {
        // Disconnected while the reference taken in `republish()` still holds the view; after the
        // unref the view may be gone.
        g_signal_handler_disconnect(view, handler);
        g_object_unref(view);
    }
    viewObservations_.clear();
}

void AgentTabsAdapter::republish() {
    stopObserving();
    std::vector<BackgroundAgentTab> list;
    for (const auto& tab : browser_->tabs.get()) {
        list.push_back(BackgroundAgentTab{tab->id, tab->owner, tab->url.get(), tab->title.get(),
                                          std::make_shared<AgentPage>(tab), tab->failure.get(), tab->ended.get(),
                                          bool(webkit_web_view_is_loading(tab->webView())), tab->agentName,
                                          tab->projectPath});
        tabObservations_ += tab->url.observe([this] { republish(); });
        tabObservations_ += tab->title.observe([this] { republish(); });
        tabObservations_ += tab->failure.observe([this] { republish(); });
        tabObservations_ += tab->ended.observe([this] { republish(); });
        WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(tab->webView()));
        gulong handler = g_signal_connect_swapped(view, "notify::is-loading", G_CALLBACK(+[](AgentTabsAdapter* self) {
                                                      self->republish();
                                                  }),
                                                  this);
        viewObservations_.emplace_back(view, handler);
    }
    // Keep the page objects of tabs already listed, so windows keep what they show.
    const auto& current = tabs.get();
    // Each entry got a new page object above. With tabs a and b listed before and c new, a and b
    // take their old objects back and c keeps its new one.
    for (auto& entry : list) {
        for (const auto& old : current) {
            if (old.id == entry.id) entry.view = old.view;
        }
    }
    tabs.set(std::move(list));
}

BrowserTools::Connection BackgroundBrowserTools::connect(const std::string& owner, const std::string& agentName,
                                                        const std::optional<std::string>& projectPath,
                                                        bool allowInteraction, const std::filesystem::path& helper) {
    auto made = browser_->connection(owner, agentName, projectPath, allowInteraction, helper);
    return Connection{made.id, made.codexArguments, made.claudeArguments, made.instructions, made.sandboxShared};
}

void AgentTabsAdapter::close(const std::string& tabID) { browser_->close(tabID); }

namespace background_tabs {

void openWindowForNewTabs(AgentTabsAdapter& tabs, BrowserWindows& windows, const Lifetime& life,
                          Subscriptions& observations) {
    auto idsOf = [](const std::vector<BackgroundAgentTab>& shown) {
        std::set<std::string> ids;
        for (const auto& tab : shown) ids.insert(tab.id);
        return ids;
    };
    // Tabs listed at this point count as known and open no window; the observer shares the set and
    // updates it on each call.
    auto known = std::make_shared<std::set<std::string>>(idsOf(tabs.tabs.get()));
    auto alive = life.watch();
    observations += tabs.tabs.observe([&tabs, &windows, alive, idsOf, known] {
        auto ids = idsOf(tabs.tabs.get());
        bool appeared = false;
        // With a and b known, a list of b and c counts as an appearance through c; a change of
        // title alone leaves the ids equal and does not.
        for (const auto& id : ids) appeared = appeared || !known->contains(id);
        *known = ids;
        if (!appeared || !windows.entries().empty()) return;
        // Asked again a turn later, since a window may have opened or the owner ended in between;
        // the new window is shown without being activated.
        main_loop::post([&windows, alive] {
            if (!alive.isOver() && windows.entries().empty()) windows.open(std::nullopt, false);
        });
    });
}

}  // namespace background_tabs
}  // namespace vesk
