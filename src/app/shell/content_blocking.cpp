/*
 * Joins the filter lists chosen in the preferences to the one set of compiled filters that pages
 * share. The constructor hooks the lists, the site permissions and the on/off switch into that set
 * and then loads what was compiled earlier; `start` begins the downloads separately. The shared
 * filters and the address chip's section can outlive this object, so what they hold is either weak
 * or cleared in the destructor. Tracking and cookie settings take their own path, applied per
 * network session.
 */
#include "app/shell/content_blocking.h"

#include "core/files/library_paths.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "core/site/site_origin.h"
#include "ui/addressbar/address_chip.h"
#include "ui/contentblocking/blocked_chip_section.h"
#include "web/browsingdata/network_session.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

std::filesystem::path folder() { return library_paths::cache() / "ContentFilters"; }

// Reads both settings afresh on each call, so one function serves every change; tracking
// prevention counts as on while its key is unset.
void applyTracking(WebKitNetworkSession* session, Preferences& preferences) {
    web::applyTrackingSettings(
        session, preferences.get(filter_lists::kTrackingKey, true),
        filter_lists::cookiePolicyFrom(preferences.get<std::string>(filter_lists::kCookiesKey, "")));
}

}  // namespace

// The local static makes the store on the first call and returns the same one afterwards. The
// pointer to it is never deleted, so no destructor runs for it at exit.
const std::shared_ptr<web::ContentFilters>& ContentBlocking::pageFilters() {
    // Kept to the end of the process, as the pages' network session is.
    static auto* filters =
        new std::shared_ptr<web::ContentFilters>(std::make_shared<web::ContentFilters>(folder() / "Store"));
    return *filters;
}

// The first function picks the two keys that matter and the second reapplies both settings
// together. `preferences` is held by reference and must outlive the following.
void ContentBlocking::followSession(WebKitNetworkSession* session, Preferences& preferences) {
    web::network_session::followPreferences(
        session, preferences,
        [](const std::string& key) { return key == filter_lists::kTrackingKey || key == filter_lists::kCookiesKey; },
        [session, &preferences] { applyTracking(session, preferences); });
}

ContentBlocking::ContentBlocking(Preferences& preferences, std::shared_ptr<PermissionStore> permissions)
    : preferences_(preferences), permissions_(std::move(permissions)) {
    const auto& filters = pageFilters();
    // The engine's functions copy the shared pointer, so the lists can compile and forget rules
    // without depending on this object.
    ContentFilterLists::Engine engine{
        [filters](const std::string& identifier, std::shared_ptr<const std::string> rules, auto done) {
            filters->compile(identifier, std::move(rules), std::move(done));
        },
        [filters](const std::string& identifier) { filters->forget(identifier); }};
    lists_ = std::make_unique<ContentFilterLists>(preferences_, folder() / "lists.json", std::move(engine));
    // The switch, the permission test and the list names are all in place before `load` below, so
    // filters that come in find them ready.
    filters->setEnabled(lists_->enabled.get());
    // A site is exempt only when its origin has a stored `allow`. An address without an origin, or
    // a permission store that is gone, answers false, and blocking stays on.
    filters->allows = [permissions = std::weak_ptr(permissions_)](const std::string& url) {
        auto store = permissions.lock();
        auto origin = SiteOrigin::fromURL(url);
        return store && origin && store->decision(PermissionKind::adsAndTrackers, *origin) == PermissionDecision::allow;
    };
    // A raw pointer is enough here because the destructor clears `listNames` before `lists_` is
    // destroyed.
    filters->listNames = [lists = lists_.get()] {
        std::vector<std::string> names;
        for (const auto& list : lists->lists.get()) names.push_back(list.address);
        return names;
    };
    observations_ += lists_->enabled.observe(life_.guard([this] { pageFilters()->setEnabled(lists_->enabled.get()); }));
    filters->load(lists_->compiledIdentifiers());
    bindChipSection();
}

void ContentBlocking::bindChipSection() {
    // The section is not removed with this object, so its function captures no `this` and looks
    // the permission store up weakly; returning null means the chip shows no such section.
    AddressChip::setSection(AddressChipFact::Kind::blockedContent,
                            [permissions = std::weak_ptr(permissions_)](const AddressChipFact&, const TabPointer& tab,
                                                                        std::function<void()> close) -> Gtk::Widget* {
                                auto page = tab ? web::WebTab::of(*tab) : nullptr;
                                auto origin = tab ? SiteOrigin::fromURL(tab->url.get()) : std::nullopt;
                                auto store = permissions.lock();
                                if (!page || !origin || !store) return nullptr;
                                bool allowed = store->decision(PermissionKind::adsAndTrackers, *origin) ==
                                               PermissionDecision::allow;
                                // A private window leaves no decision behind.
                                std::function<void(bool)> change;
                                if (!tab->isPrivate) {
                                    // Switching the exemption off stores `ask`, which the test in
                                    // `allows` treats as not exempt. The decision is written
                                    // before the reload so that the new load runs under it. The
                                    // tab is held weakly, so a section left open does not keep a
                                    // closed tab alive.
                                    change = [store, origin = *origin, shown = std::weak_ptr(tab)](bool allow) {
                                        store->set(allow ? PermissionDecision::allow : PermissionDecision::ask,
                                                   {PermissionKind::adsAndTrackers}, origin);
                                        if (auto reloaded = shown.lock()) reloaded->reload();
                                    };
                                }
                                return Gtk::make_managed<BlockedChipSection>(page->blockedLoads(), allowed,
                                                                             std::move(change), std::move(close));
                            });
}

// Cuts the observation and clears both functions first, since the shared filters live on and would
// otherwise call into lists already destroyed.
ContentBlocking::~ContentBlocking() {
    observations_.cut();
    pageFilters()->allows = nullptr;
    pageFilters()->listNames = nullptr;
}

void ContentBlocking::start() {
    // A test run downloads only the lists it names, from its own server.
    if (library_paths::isTestRun() && !preferences_.contains(filter_lists::kListsKey)) return;
    if (OnboardingRecord{preferences_}.completed()) return lists_->startRefreshing();
    walkThrough_ += preferences_.changed().connect(life_.guard([this](const std::string& key) {
        // Other keys are ignored, and so is a change of this key that leaves the walk-through
        // unfinished. The connection is cut before refreshing starts, so later changes cannot
        // start it again.
        if (key != OnboardingRecord::kCompletedKey || !OnboardingRecord{preferences_}.completed()) return;
        walkThrough_.cut();
        lists_->startRefreshing();
    }));
}

}  // namespace vesk
