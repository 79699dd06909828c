#include "app/shell/tab_pages.h"

#include <gtk/gtk.h>

#include "core/base/identifiers.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"

namespace vesk::tab_pages {
namespace {

GtkWindow* activeWindow() {
    GApplication* application = g_application_get_default();
    return GTK_IS_APPLICATION(application) ? gtk_application_get_active_window(GTK_APPLICATION(application)) : nullptr;
}

WebKitNetworkSession* normalSession() {
    static WebKitNetworkSession* session = [] {
        auto folder = library_paths::support() / "WebKit";
        private_files::createFolder(folder / "Data");
        private_files::createFolder(folder / "Cache");
        return webkit_network_session_new((folder / "Data").c_str(), (folder / "Cache").c_str());
    }();
    return session;
}

web::WebTabContext context(WebKitNetworkSession* session, std::shared_ptr<web::FaviconStore> favicons) {
    web::WebTabContext context;
    context.session = session;
    context.favicons = std::move(favicons);
    context.hostWindow = activeWindow;
    return context;
}

}  // namespace

PageViewMaker normalPages() {
    static auto favicons = web::FaviconStore::make(library_paths::support() / "Favicons", true);
    return web::WebTab::maker(context(normalSession(), favicons));
}

PageViewMaker privatePages(WebKitNetworkSession* session) {
    auto favicons = web::FaviconStore::make(library_paths::support() / "Favicons", false);
    return web::WebTab::maker(context(session, favicons));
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

namespace {

struct SaveRequest {
    std::weak_ptr<web::WebTab> page;
    std::weak_ptr<BrowserTab> tab;
    web::PageSaveFormat format;
};

void saveChosen(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<SaveRequest> request(static_cast<SaveRequest*>(data));
    GFile* file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
    char* path = file ? g_file_get_path(file) : nullptr;
    if (auto page = request->page.lock(); page && path) {
        page->save(request->format, path, [owner = request->tab](std::optional<std::string> error) {
            auto shown = owner.lock();
            if (error && shown) shown->post(TabNotice::make(*error));
        });
    }
    g_free(path);
    if (file) g_object_unref(file);
    g_object_unref(dialog);
}

}  // namespace

void saveAs(const TabPointer& tab, web::PageSaveFormat format) {
    auto page = tab ? web::WebTab::of(*tab) : nullptr;
    if (!page) return;
    bool pdf = format == web::PageSaveFormat::pdf;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        pdf ? "Export as PDF" : "Save Page As", activeWindow(), GTK_FILE_CHOOSER_ACTION_SAVE, "Save", "Cancel");
    std::string name = tab->title.get().empty() ? std::string("Page") : tab->title.get();
    for (char& c : name)
        if (c == '/') c = '-';
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), (name + (pdf ? ".pdf" : ".mhtml")).c_str());
    auto* request = new SaveRequest{page, tab, format};
    g_signal_connect(chooser, "response", G_CALLBACK(saveChosen), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void print(const TabPointer& tab) {
    WebKitWebView* view = viewOf(tab);
    if (!view) return;
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_run_dialog(operation, activeWindow());
    g_object_unref(operation);
}

}  // namespace vesk::tab_pages
