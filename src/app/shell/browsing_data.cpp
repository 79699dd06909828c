/*
 * Builds the table of functions a browsing data cleaner calls, each forwarding to the store that
 * holds one kind of data. History, threads and saved tab groups go through the workspace, closed
 * tabs through the windows, and website data, cookies and icons through what the normal tab pages
 * use. The callbacks copy `stores`, a struct of references, so the three stores must outlive the
 * cleaner.
 */
#include "app/shell/browsing_data.h"

#include <algorithm>

#include "app/shell/browser_windows.h"
#include "app/shell/tab_pages.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/workspace/workspace_model.h"
#include "web/browsingdata/website_data.h"
#include "web/favicons/favicon_store.h"

namespace vesk::browsing_data {

BrowsingDataCleaner::Services services(Stores stores) {
    BrowsingDataCleaner::Services made;
    made.now = [] { return vesk::now(); };
    made.clearHistory = [stores](std::optional<Date> since, HistoryModel::RemovalDone done) {
        stores.workspace.history().clear(since, std::move(done));
    };
    // Counts each list before emptying it, because the result is the number of tabs forgotten.
    // Open windows with 3 and 1 closed tabs, plus a closed window of 4 saved tabs of which one has
    // no URL, give 3 + 1 + 3 = 7.
    made.forgetClosed = [stores] {
        int tabs = 0;
        for (const auto& entry : stores.windows.entries()) {
            tabs += entry->model->closedTabCount();
            entry->model->forgetClosedTabs();
        }
        for (const auto& closed : stores.windows.closedWindows.get()) {
            tabs += static_cast<int>(std::count_if(closed.saved.tabs.begin(), closed.saved.tabs.end(),
                                                   [](const SavedTab& tab) { return !tab.url.empty(); }));
        }
        stores.windows.closedWindows.set({});
        stores.session.scheduleSave();
        return tabs;
    };
    made.websiteDataTypes = web::website_data::typeNames();
    made.removeWebsiteData = [](const std::set<std::string>& types, std::optional<Date> since, BrowsingDataCleaner::Done done) {
        // The end of the period is read when the removal runs, not when this table is made.
        web::website_data::remove(tab_pages::normalSession(), types, since, vesk::now(), std::move(done));
    };
    made.hostsVisitedSince = [stores](Date since, std::function<void(std::optional<std::set<std::string>>)> done) {
        stores.workspace.history().hostsVisitedSince(since, std::move(done));
    };
    made.removeCookiesOf = [](const std::set<std::string>& hosts,
                              std::function<void(int, std::optional<std::string>)> done) {
        web::website_data::removeCookies(tab_pages::normalSession(), hosts, std::move(done));
    };
    made.removeIcons = [](std::optional<Date> since) { return tab_pages::normalFavicons()->removeIcons(since); };
    made.clearDownloads = [stores](std::optional<Date> since) {
        return stores.session.downloads()->clearInactive(since);
    };
    made.deleteThreads = [stores](std::optional<Date> since) {
        return stores.workspace.projectActions().deleteThreads(since);
    };
    // Takes no start time: saved groups are cleared whatever period the other removals get.
    made.clearTabGroups = [stores] {
        stores.workspace.tabGroups().clearSavedGroups();
        return true;
    };
    return made;
}

}  // namespace vesk::browsing_data
