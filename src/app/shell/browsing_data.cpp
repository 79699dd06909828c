#include "app/shell/browsing_data.h"

#include <algorithm>

#include "app/shell/app_delegate.h"
#include "app/shell/browser_windows.h"
#include "app/shell/tab_pages.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "web/browsingdata/website_data.h"
#include "web/favicons/favicon_store.h"

namespace vesk::browsing_data {

BrowsingDataCleaner::Services services(VeskAppDelegate& app) {
    BrowsingDataCleaner::Services made;
    made.now = [] { return vesk::now(); };
    made.clearHistory = [&app](std::optional<Date> since, HistoryModel::RemovalDone done) {
        app.workspace().history().clear(since, std::move(done));
    };
    made.forgetClosed = [&app] {
        int tabs = 0;
        for (const auto& entry : app.windows().entries()) {
            tabs += entry->model->closedTabCount();
            entry->model->forgetClosedTabs();
        }
        for (const auto& closed : app.windows().closedWindows.get()) {
            tabs += static_cast<int>(std::count_if(closed.saved.tabs.begin(), closed.saved.tabs.end(),
                                                   [](const SavedTab& tab) { return !tab.url.empty(); }));
        }
        app.windows().closedWindows.set({});
        app.session()->scheduleSave();
        return tabs;
    };
    made.websiteDataTypes = web::website_data::typeNames();
    made.removeWebsiteData = [](const std::set<std::string>& types, std::optional<Date> since, BrowsingDataCleaner::Done done) {
        web::website_data::remove(tab_pages::normalSession(), types, since, vesk::now(), std::move(done));
    };
    made.hostsVisitedSince = [&app](Date since, std::function<void(std::optional<std::set<std::string>>)> done) {
        app.workspace().history().hostsVisitedSince(since, std::move(done));
    };
    made.removeCookiesOf = [](const std::set<std::string>& hosts,
                              std::function<void(int, std::optional<std::string>)> done) {
        web::website_data::removeCookies(tab_pages::normalSession(), hosts, std::move(done));
    };
    made.removeIcons = [](std::optional<Date> since) { return tab_pages::normalFavicons()->removeIcons(since); };
    made.clearDownloads = [&app](std::optional<Date> since) { return app.session()->downloads()->clearInactive(since); };
    made.deleteThreads = [&app](std::optional<Date> since) {
        return app.workspace().projectActions().deleteThreads(since);
    };
    made.clearTabGroups = [&app] {
        app.workspace().tabGroups().clearSavedGroups();
        return true;
    };
    return made;
}

}  // namespace vesk::browsing_data
