#include "app/shell/private_windows.h"

#include "app/shell/browser_windows.h"

#include "app/shell/download_notices.h"
#include "app/shell/tab_pages.h"
#include "core/base/main_loop.h"

namespace vesk {

PrivateWindows::Entry::~Entry() {
    window.reset();
    model.reset();
    if (network) g_object_unref(network);
}

PrivateWindows::PrivateWindows(std::shared_ptr<BrowserSession> session, Preferences& preferences, MakeWindow makeWindow)
    : session_(std::move(session)), preferences_(preferences), makeWindow_(std::move(makeWindow)) {}

PrivateWindows::EntryPointer PrivateWindows::open() {
    auto entry = std::make_shared<Entry>();
    entry->network = webkit_network_session_new_ephemeral();
    auto pages = tab_pages::privatePages(entry->network);
    entry->model = BrowserModel::make(BrowserModel::Options{.preferences = &preferences_,
                                                            .mode = BrowsingMode::private_,
                                                            .session = session_,
                                                            .pageViews = std::move(pages.pages),
                                                            .cachedIcons = std::move(pages.icons)});
    entry->toasts = std::make_unique<ToastCenter>(5.0, 8.0);
    entry->window = makeWindow_(entry->model, *entry->toasts);
    entry->frame = makeWindowFrame(*entry->window);
    entry->model->window = entry->frame;
    Gtk::Window* window = entry->window.get();
    window->signal_close_request().connect(
        [this, window] {
            close(window);
            return true;
        },
        false);
    std::weak_ptr<Entry> weak = entry;
    download_notices::install(*entry->model->downloads(), [weak](const auto&) -> std::optional<download_notices::Target> {
        auto shown = weak.lock();
        if (!shown) return std::nullopt;
        return download_notices::Target{shown->model, shown->toasts.get(), shown->window.get()};
    });
    entries_.push_back(entry);
    entry->window->present();
    return entry;
}

PrivateWindows::EntryPointer PrivateWindows::entry(const Gtk::Window* window) const {
    for (const auto& entry : entries_) {
        if (window && entry->window.get() == window) return entry;
    }
    return nullptr;
}

void PrivateWindows::close(const Gtk::Window* window) {
    auto found = entry(window);
    if (!found) return;
    std::erase(entries_, found);
    found->window->release();
    // Nothing of a private window's downloads outlives it.
    found->model->downloads()->cancelAll();
    found->model->closeWindow();
    found->window->set_visible(false);
    main_loop::post([found] {});
    onClose();
}

}  // namespace vesk
