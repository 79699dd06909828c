#include "app/shell/private_windows.h"

#include "app/shell/download_notices.h"
#include "app/shell/tab_pages.h"
#include "core/base/main_loop.h"

namespace vesk {

PrivateWindowEntry::~PrivateWindowEntry() {
    window.reset();
    model.reset();
    if (network) g_object_unref(network);
}

PrivateWindows::PrivateWindows(std::shared_ptr<BrowserSession> session, Preferences& preferences, MakeWindow makeWindow,
                               Front front)
    : session_(std::move(session)), preferences_(preferences), makeWindow_(std::move(makeWindow)), front_(std::move(front)) {}

PrivateWindows::EntryPointer PrivateWindows::open() {
    auto entry = std::make_shared<Entry>();
    entry->network = webkit_network_session_new_ephemeral();
    auto pages = tab_pages::privatePages(entry->network, preferences_, httpsOnly);
    auto front = front_ ? front_() : nullptr;
    auto model = BrowserModel::makePrivate(
        session_, &preferences_, front ? std::optional(front->tabLayout.get()) : std::nullopt,
        front ? front->sidebarVisible.get() : true, std::move(pages.pages), std::move(pages.icons));
    model->openInNewWindow = life_.guard([this](const std::string& url) {
        auto opened = open();
        if (auto tab = opened->model->active()) tab->load(url, VisitTransition::link);
    });
    entry->build(std::move(model), makeWindow_, [this](const Gtk::Window* window) { close(window); });
    std::weak_ptr<Entry> weak = entry;
    download_notices::install(*entry->model->downloads(), [weak](const auto&) -> std::optional<download_notices::Target> {
        auto shown = weak.lock();
        if (!shown) return std::nullopt;
        return shown->noticeTarget();
    });
    addBack({entry});
    if (tabSleep) tabSleep->attach(entry->model);
    entry->window->present();
    return entry;
}

void PrivateWindows::close(const Gtk::Window* window) {
    auto found = entry(window);
    if (!found) return;
    remove(found);
    if (tabSleep) tabSleep->detach(found->model);
    found->shut();
    // The network session goes with the entry once its website data is removed.
    auto* holder = new std::function<void()>([found, alive = life_.watch(), this]() mutable {
        found.reset();
        if (!alive.isOver()) onSessionEnded();
    });
    WebKitWebsiteDataManager* data = webkit_network_session_get_website_data_manager(found->network);
    webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, +[](GObject* source, GAsyncResult* result, gpointer user) {
        GError* error = nullptr;
        if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
            g_warning("A private window's website data was not removed: %s", error->message);
            g_error_free(error);
        }
        auto* done = static_cast<std::function<void()>*>(user);
        main_loop::post(std::move(*done));
        delete done;
    }, holder);
    onClose();
}

}  // namespace vesk
