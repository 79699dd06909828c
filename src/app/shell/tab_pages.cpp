#include "app/shell/tab_pages.h"

#include <filesystem>

#include <gtk/gtk.h>

#include "app/shell/content_blocking.h"
#include "app/shell/download_notices.h"
#include "app/shell/key_window.h"
#include "core/files/library_paths.h"
#include "core/webapps/web_apps.h"
#include "ui/design/design_system.h"
#include "ui/pageoverlay/page_overlay_view.h"
#include "ui/pages/save_page_panel.h"
#include "ui/passwords/autofill_popover.h"
#include "ui/reader/reader_button.h"
#include "web/browsingdata/network_session.h"
#include "web/browsingdata/session_cookies.h"
#include "web/tab/page_commands.h"
#include "web/webapps/web_app_pages.h"

namespace vesk::tab_pages {
namespace {

GtkWindow* activeWindow() {
    GApplication* application = g_application_get_default();
    return GTK_IS_APPLICATION(application) ? keyWindow(GTK_APPLICATION(application)) : nullptr;
}

web::WebTabContext context(WebKitNetworkSession* session, std::shared_ptr<web::FaviconStore> favicons,
                           Preferences& preferences, std::shared_ptr<HTTPSOnlyMode> httpsOnly) {
    web::WebTabContext context;
    context.session = session;
    context.favicons = std::move(favicons);
    context.contentFilters = ContentBlocking::pageFilters();
    context.preferences = &preferences;
    context.hostWindow = activeWindow;
    context.didVisit = [](BrowserTab& tab, const PageContext& page, std::optional<VisitTransition> transition) {
        if (tab.didVisit) tab.didVisit({page, tab.id(), tab.openerID, transition, tab.agentOwner.has_value()});
    };
    context.adoptDownload = download_notices::adopt;
    context.overlay = [](WebKitWebView* view, bool create) -> web::PageOverlay* {
        return create ? PageOverlayView::attached(view) : PageOverlayView::existing(view);
    };
    context.httpsOnly = std::move(httpsOnly);
    context.autofill = [&preferences](BrowserTab& tab) -> std::unique_ptr<AutofillPresenting> {
        return std::make_unique<AutofillPopover>(
            [&tab] {
                auto page = web::WebTab::of(tab);
                return page ? page->view() : nullptr;
            },
            preferences);
    };
    return context;
}

IconLookup iconsOf(std::shared_ptr<web::FaviconStore> favicons) {
    return [favicons](const std::string& url) { return favicons->cachedIcon(url); };
}

}  // namespace

std::shared_ptr<web::FaviconStore> normalFavicons() {
    static auto favicons = web::FaviconStore::make(library_paths::profileFolder() / "Favicons", true);
    return favicons;
}

namespace {

std::filesystem::path normalSessionFolder() { return library_paths::profileFolder() / "WebKit"; }

std::unique_ptr<web::SessionCookies>& sessionCookies() {
    static std::unique_ptr<web::SessionCookies> keeper;
    return keeper;
}

}  // namespace

WebKitNetworkSession* normalSession() {
    static WebKitNetworkSession* session = web::network_session::persistent(normalSessionFolder());
    return session;
}

void keepSessionCookies(bool restoring) {
    if (sessionCookies()) return;
    sessionCookies() = std::make_unique<web::SessionCookies>(
        normalSession(), web::SessionCookies::file(normalSessionFolder()), restoring);
}

void saveSessionCookies() {
    if (sessionCookies()) sessionCookies()->flush();
}

PageViewMaker normalPages(Preferences& preferences, std::shared_ptr<HTTPSOnlyMode> httpsOnly) {
    ContentBlocking::followSession(normalSession(), preferences);
    web::network_session::followProxy(normalSession(), preferences);
    return web::WebTab::maker(context(normalSession(), normalFavicons(), preferences, std::move(httpsOnly)));
}

IconLookup normalIcons() { return iconsOf(normalFavicons()); }

PrivatePages privatePages(WebKitNetworkSession* session, Preferences& preferences,
                          std::shared_ptr<HTTPSOnlyMode> httpsOnly) {
    auto favicons = web::FaviconStore::make(library_paths::profileFolder() / "Favicons", false);
    ContentBlocking::followSession(session, preferences);
    web::network_session::followProxy(session, preferences);
    return {web::WebTab::maker(context(session, favicons, preferences, std::move(httpsOnly))), iconsOf(favicons)};
}

WebKitWebView* viewOf(const TabPointer& tab) {
    if (!tab) return nullptr;
    auto page = web::WebTab::of(*tab);
    return page ? page->view() : nullptr;
}

GtkWidget* widgetOf(const TabPointer& tab) {
    if (WebKitWebView* view = viewOf(tab)) return GTK_WIDGET(view);
    auto* shown = tab ? dynamic_cast<ShownPage*>(tab->webView.get()) : nullptr;
    return shown ? shown->widget() : nullptr;
}

void goForward(const TabPointer& tab) {
    if (WebKitWebView* view = viewOf(tab)) webkit_web_view_go_forward(view);
}

void showInspector(const TabPointer& tab) {
    WebKitWebView* view = viewOf(tab);
    if (!view) return;
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
    webkit_web_inspector_show(webkit_web_view_get_inspector(view));
}

void viewSource(const TabPointer& tab) {
    if (auto page = tab ? web::WebTab::of(*tab) : nullptr) page->viewSource([](TabPointer) {});
}

void showCertificate(const TabPointer& tab) {
    if (auto page = tab ? web::WebTab::of(*tab) : nullptr) page->showCertificate();
}

void toggleReader(const TabPointer& tab, Preferences& preferences) {
    if (auto page = tab ? web::WebTab::of(*tab) : nullptr)
        page->toggleReader(readerLook(preferences.get<double>(DesignSystem::kTextScaleKey, 1.0)));
}

void restyleReaders(const std::vector<std::shared_ptr<BrowserModel>>& windows, Preferences& preferences) {
    ReaderLook look = readerLook(preferences.get<double>(DesignSystem::kTextScaleKey, 1.0));
    for (const auto& window : windows) {
        for (const auto& tab : window->tabs.get()) {
            if (auto page = tab->showsReader.get() ? web::WebTab::of(*tab) : nullptr) page->restyleReader(look);
        }
    }
}

TabPointer pageForCommands(const BrowserModel& browser) {
    if (browser.surface.get() != BrowserSurface::browse) return nullptr;
    TabPointer tab = browser.active();
    if (!tab || tab->url.get().empty() || !tab->webView || tab->pageFailure.get()) return nullptr;
    return tab;
}

namespace {

// The window that shows the tab, or the application's active one.
GtkWindow* windowOf(const TabPointer& tab) {
    GtkWidget* widget = widgetOf(tab);
    GtkRoot* root = widget ? gtk_widget_get_root(widget) : nullptr;
    return GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : activeWindow();
}

void savePage(const TabPointer& tab, std::vector<PageSaveFormat> formats) {
    if (!tab || !web::WebTab::of(*tab)) return;
    auto panel = SavePagePanel::make(web::page_commands::suggestedFileName(tab->title.get(), tab->url.get()), std::move(formats));
    std::weak_ptr<BrowserTab> weak = tab;
    panel->run(windowOf(tab), [weak](std::optional<SavePageChoice> choice) {
        auto shown = weak.lock();
        if (!choice || !shown) return;
        auto report = [weak](std::optional<std::string> error) {
            if (auto owner = weak.lock(); owner && error) owner->post(TabNotice::make(*error));
        };
        // The page may have gone to sleep while the panel was open.
        auto page = web::WebTab::of(*shown);
        if (!page) {
            std::string name = std::filesystem::path(choice->file).filename().string();
            return report(name + " was not saved. Open a page, then try again.");
        }
        page->save(choice->format, choice->file, report);
    });
}

}  // namespace

void savePageAs(const BrowserModel& browser) {
    savePage(pageForCommands(browser), {PageSaveFormat::webArchive, PageSaveFormat::pdf});
}

void exportAsPDF(const BrowserModel& browser) { savePage(pageForCommands(browser), {PageSaveFormat::pdf}); }

void installAsApp(const BrowserModel& browser) {
    TabPointer tab = pageForCommands(browser);
    auto page = tab ? web::WebTab::of(*tab) : nullptr;
    if (!page) return;
    if (browser.mode() != BrowsingMode::normal) {
        tab->post(TabNotice::make("Apps are installed from a window that is not private."));
        return;
    }
    std::weak_ptr<BrowserTab> weak = tab;
    web::largestIcon(page->view(), [weak, url = tab->url.get(), name = tab->title.get()](std::string icon) {
        auto installed = WebApps::forThisUser().install(name, url, icon);
        auto owner = weak.lock();
        if (!owner) return;
        owner->post(TabNotice::make(installed.ok() ? installed.value->name +
                                                         " is installed as an app: start it from your applications, or "
                                                         "remove it in Settings › General."
                                                   : installed.error));
    });
}

void printPreview(const BrowserModel& browser) {
    TabPointer tab = pageForCommands(browser);
    auto page = tab ? web::WebTab::of(*tab) : nullptr;
    if (!page) return;
    std::weak_ptr<BrowserTab> weak = tab;
    page->printPreview([weak](std::optional<std::string> error) {
        if (auto owner = weak.lock(); owner && error) owner->post(TabNotice::make(*error));
    });
}

void saveScreenshot(const BrowserModel& browser) {
    savePage(pageForCommands(browser), {PageSaveFormat::visibleScreenshot, PageSaveFormat::wholePageScreenshot});
}

}  // namespace vesk::tab_pages
