/*
 * Watches the published inputs and turns them into the values the start page shows. The
 * constructor subscribes and rebuilds once; after that a change goes through schedule, which posts
 * one main-loop task, and that task calls rebuild, which reads the inputs again and sets the
 * results. While the page is hidden a change only sets stale_, and setShown settles it later. The
 * closed tabs and folded groups take no part in this: they are copied across as soon as they
 * change.
 */
#include "core/startpagescreen/start_page_model.h"

#include <algorithm>

#include "core/base/main_loop.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/projects/project_library.h"
#include "core/threads/agent_hub.h"

namespace vesk {

StartPageModel::Inputs StartPageModel::from(BrowserModel& browser, TabGroupingCoordinator& groups, AgentHub& hub,
                                            ProjectLibrary& library, AgentRuntime& runtime) {
    // The values are matched to the members of Inputs by position, so both must keep the same
    // order. Inputs holds references and the lambdas capture by reference, so the models must
    // outlive what is built from them; lifetime and held stay unset here.
    return Inputs{groups.sections,
                  browser.tabsRevision,
                  browser.layoutRevision,
                  hub.threads,
                  hub.busyThreadIDs,
                  library.projects,
                  library.isRefreshing,
                  runtime.providers,
                  runtime.isCheckingInstallations,
                  library.availableProjectIDs,
                  library.lastRefreshed,
                  browser.recentlyClosed,
                  browser.foldedGroups,
                  [&browser] { return snapshot(browser); },
                  [&library](const std::string& folder) { return library.projectID(folder); },
                  [&runtime] { return intelligence_availability::of(runtime); }};
}

// The group id is left empty because a tab does not carry it here; snapshot fills it in.
StartTabInfo StartPageModel::info(const BrowserTab& tab, bool selected) {
    return StartTabInfo{tab.id(),         tab.url.get(),       tab.title.get(), tab.openerID,
                        tab.createdAt,    tab.lastActivatedAt, selected,        tab.agentOwner.has_value(),
                        tab.pinned.get(), std::nullopt};
}

std::vector<StartTabInfo> StartPageModel::snapshot(const BrowserModel& browser) {
    std::vector<StartTabInfo> tabs;
    const auto& groups = browser.manualGroups.get();
    for (const auto& tab : browser.orderedTabs()) {
        auto made = info(*tab, browser.selected.get() == tab->id());
        // A tab listed by several groups takes the first one; a tab in none keeps an empty group
        // id.
        auto group = std::ranges::find_if(
            groups, [&](const auto& g) { return std::ranges::find(g.tabIDs, tab->id()) != g.tabIDs.end(); });
        if (group != groups.end()) made.tabGroupID = group->id;
        tabs.push_back(std::move(made));
    }
    return tabs;
}

StartPageModel::StartPageModel(Inputs inputs, ProjectsToday::Name name, Now now)
    : inputs_(std::move(inputs)), name_(std::move(name)), now_(std::move(now)) {
    auto later = [this] { schedule(); };
    observations_ += std::vector<sigc::connection>{inputs_.sections.observe(later),
                                                   inputs_.tabsRevision.observe(later),
                                                   inputs_.layoutRevision.observe(later),
                                                   inputs_.threads.observe(later),
                                                   inputs_.busy.observe(later),
                                                   inputs_.projects.observe(later),
                                                   inputs_.isRefreshing.observe(later),
                                                   inputs_.providers.observe(later),
                                                   inputs_.isCheckingInstallations.observe(later)};
    if (inputs_.held) observations_ += inputs_.held->observe(later);
    observations_ += inputs_.recentlyClosed.observe([this] { closed.set(inputs_.recentlyClosed.get()); });
    observations_ += inputs_.foldedGroups.observe([this] { folded.set(inputs_.foldedGroups.get()); });
    // Copied once by hand so that both fields are filled before the first change arrives.
    closed.set(inputs_.recentlyClosed.get());
    folded.set(inputs_.foldedGroups.get());
    rebuild();
}

// Cuts the subscriptions before any member goes, since their callbacks use this; a task already
// posted is stopped by its watch on life_.
StartPageModel::~StartPageModel() { observations_.cut(); }

void StartPageModel::setShown(bool shown) {
    shown_ = shown;
    // The lifetime is tested before rebuild, which would read the inputs through their references.
    if (!shown_ || !stale_ || (inputs_.lifetime && inputs_.lifetime->isOver())) return;
    stale_ = false;
    rebuild();
}

void StartPageModel::schedule() {
    if (!shown_) {
        stale_ = true;
        return;
    }
    if (scheduled_) return;
    scheduled_ = true;
    // The task can run after this object is gone, so it holds its own watch and tests that before
    // it touches any member.
    auto alive = life_.watch();
    main_loop::post([this, alive] {
        if (alive.isOver() || (inputs_.lifetime && inputs_.lifetime->isOver())) return;
        // Cleared before the rebuild, so that a change made during it can post another task.
        scheduled_ = false;
        if (shown_) rebuild();
        else stale_ = true;
    });
}

void StartPageModel::rebuild() {
    ++rebuilds_;
    const Date now = now_();
    const auto calendar = Calendar::current();
    const auto tabs = inputs_.tabs ? inputs_.tabs() : std::vector<StartTabInfo>{};
    const auto& threads = inputs_.threads.get();
    const auto& busy = inputs_.busy.get();
    const auto& projects = inputs_.projects.get();

    auto links = [&](const std::vector<std::string>& addresses) {
        return StartCards::taskLink(addresses, threads, busy, name_);
    };
    auto madeCards = StartCards::make(inputs_.sections.get(), tabs, links, now);
    auto madeToday =
        ProjectsToday::make(threads, busy, projects, inputs_.available.get(), inputs_.projectID, name_, now, calendar);
    // Must come before the facts are made, as they are worked out from madeToday.
    if (inputs_.held) madeToday.held = inputs_.held->get();
    // Blank tabs and agents' tabs are not counted: five tabs with one of each give 3.
    const int count = static_cast<int>(
        std::ranges::count_if(tabs, [](const StartTabInfo& tab) { return !tab.isAgent && !tab.url.empty(); }));
    // Counted while madeCards still holds the cards; it is moved away below.
    const int groups = static_cast<int>(std::ranges::count_if(
        madeCards, [](const StartGroupCard& card) { return card.kind == StartGroupCard::Kind::group; }));
    auto madeFacts = ProjectsToday::facts(count, groups, threads, busy, madeToday, name_, now, calendar);
    const auto madeAvailability = inputs_.availability ? inputs_.availability() : IntelligenceAvailability::unavailable;
    // An empty project list counts as loading during a refresh or before the first one has
    // finished; an empty list after that is simply empty.
    const bool loading = projects.empty() && (inputs_.isRefreshing.get() || !inputs_.lastRefreshed.get().has_value());

    cards.set(std::move(madeCards));
    today.set(std::move(madeToday));
    facts.set(std::move(madeFacts));
    tabCount.set(count);
    availability.set(madeAvailability);
    projectsLoading.set(loading);
}

}  // namespace vesk
