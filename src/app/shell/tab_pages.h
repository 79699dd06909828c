#pragma once
// The pages of a window's tabs: the web tab of the user's own tabs, or an agent's page a window
// follows, and the few page commands the menus reach directly on the web view.

#include <memory>

#include <webkit/webkit.h>

#include "core/browser/browser_model.h"
#include "core/browser/browser_tab.h"
#include "core/files/preferences.h"
#include "web/tab/web_tab.h"

namespace vesk {

// A page of another owner (an agent's background tab) that a browser window can show.
class ShownPage {
public:
    virtual ~ShownPage() = default;
    virtual GtkWidget* widget() const = 0;
};

namespace tab_pages {

// The stored site icon of an address, if any.
using IconLookup = std::function<SiteIconPointer(const std::string& url)>;

// Pages of normal windows: one persistent network session with its data and cookies in the profile's
// folder, and site icons stored on disk. `preferences` are those the settings window reads;
// `httpsOnly` is the run's one HTTPS-Only Mode, shared with private windows.
PageViewMaker normalPages(Preferences& preferences, std::shared_ptr<HTTPSOnlyMode> httpsOnly);
// The persistent network session of normal windows, made on first use.
WebKitNetworkSession* normalSession();
// Keeps the session cookies of normal windows for the next launch; with `restoring` (the launch
// restores tabs), first gives back those of the last run, else drops them. Before the first page.
void keepSessionCookies(bool restoring);
// Writes the session cookies not yet kept (at quit).
void saveSessionCookies();
IconLookup normalIcons();
// The site icons of normal windows, stored in the running profile's folder.
std::shared_ptr<web::FaviconStore> normalFavicons();
// Pages of a private window: its own ephemeral session; site icons stay in memory.
struct PrivatePages {
    PageViewMaker pages;
    IconLookup icons;
};
PrivatePages privatePages(WebKitNetworkSession* session, Preferences& preferences,
                          std::shared_ptr<HTTPSOnlyMode> httpsOnly);

// The widget that shows the tab's page, or nothing while it has none.
GtkWidget* widgetOf(const TabPointer& tab);
WebKitWebView* viewOf(const TabPointer& tab);

void goForward(const TabPointer& tab);
void showInspector(const TabPointer& tab);
// Opens the page's source in a read-only tab after it.
void viewSource(const TabPointer& tab);
// The certificate of the tab's page or of its failure, in a window of its own.
void showCertificate(const TabPointer& tab);
// Shows the tab's article in Reader View at the user's text size, or its page again.
void toggleReader(const TabPointer& tab, Preferences& preferences);
// The articles shown in the windows' tabs take the user's text size.
void restyleReaders(const std::vector<std::shared_ptr<BrowserModel>>& windows, Preferences& preferences);

// The tab the page commands act on: the selected tab of a window that shows its pages, when that
// tab shows a live page; otherwise nothing.
TabPointer pageForCommands(const BrowserModel& browser);
// Ask where to save the page of `pageForCommands` and save it, as a web archive or PDF, as PDF
// alone, or as a PNG screenshot of its visible part or whole. A failed save is posted on the tab;
// cancelling is silent.
void savePageAs(const BrowserModel& browser);
void exportAsPDF(const BrowserModel& browser);
void saveScreenshot(const BrowserModel& browser);
// The page as it prints, in the toolkit's print preview; a notice on the tab when it cannot be shown.
void printPreview(const BrowserModel& browser);
// The page's site as an app of its own, with its name and largest icon; the tab says how it went.
void installAsApp(const BrowserModel& browser);

}  // namespace tab_pages
}  // namespace vesk
