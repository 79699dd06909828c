#include "app/shell/browser_windows.h"

#include <algorithm>
#include <utility>

#include <gdk/x11/gdkx.h>

#include "app/shell/download_notices.h"
#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "ui/privacy/permission_alert.h"

namespace vesk {
namespace {

// What the window model knows of its GTK window. GTK cannot place windows: x and y are kept only
// to be written back.
class WindowFrame : public PlatformWindow {
public:
    explicit WindowFrame(Gtk::Window& window) : window_(window) {}

    SavedFrame frame() const override {
        // The same measure setFrame gives back: the default size, which follows the user's resizing.
        SavedFrame frame = kept_;
        int width = 0;
        int height = 0;
        window_.get_default_size(width, height);
        if (width <= 1 || height <= 1) {
            width = window_.get_width();
            height = window_.get_height();
        }
        frame.width = width;
        frame.height = height;
        return frame;
    }
    bool isFullScreen() const override { return window_.is_fullscreen(); }
    void setFullScreen(bool on) override { on ? window_.fullscreen() : window_.unfullscreen(); }
    bool isMaximized() const override { return window_.is_maximized(); }
    void setMaximized(bool on) override { on ? window_.maximize() : window_.unmaximize(); }
    void setFrame(const SavedFrame& frame) override {
        kept_ = frame;
        if (frame.width >= 100 && frame.height >= 100) {
            window_.set_default_size(static_cast<int>(frame.width), static_cast<int>(frame.height));
        }
    }
    void setFloating(bool floating) override { keepAbove(floating); }
    // The work area of the window's monitor on X11 (its whole geometry elsewhere).
    std::optional<SavedFrame> visibleArea() const override {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.gobj()));
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_.gobj()));
        GdkMonitor* monitor = display && surface ? gdk_display_get_monitor_at_surface(display, surface) : nullptr;
        if (!monitor) return std::nullopt;
        GdkRectangle area{};
        if (GDK_IS_X11_MONITOR(monitor)) gdk_x11_monitor_get_workarea(monitor, &area);
        else gdk_monitor_get_geometry(monitor, &area);
        if (area.width <= 0 || area.height <= 0) return std::nullopt;
        return SavedFrame{double(area.x), double(area.y), double(area.width), double(area.height)};
    }
    std::string title() const override { return window_.get_title(); }
    void setTitle(const std::string& title) override { window_.set_title(title); }
    bool hasAttachedSheet() const override {
        GListModel* toplevels = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
            auto* other = GTK_WINDOW(g_list_model_get_item(toplevels, i));
            bool sheet = gtk_window_get_transient_for(other) == window_.gobj() && gtk_window_get_modal(other) &&
                         gtk_widget_get_visible(GTK_WIDGET(other));
            g_object_unref(other);
            if (sheet) return true;
        }
        return false;
    }
    bool isVisible() const override { return window_.get_visible(); }
    bool beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded ended) override {
        alert_ = std::make_unique<PermissionAlertDialog>(window_, alert, std::move(ended));
        return true;
    }
    void endPermissionAlert() override { alert_.reset(); }

private:
    // Asks an X11 window manager to keep the window above the others (_NET_WM_STATE_ABOVE);
    // Wayland offers clients no such request.
    void keepAbove(bool above) const {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_.gobj()));
        if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
        GdkDisplay* display = gdk_surface_get_display(surface);
        ::Display* x = gdk_x11_display_get_xdisplay(display);
        XClientMessageEvent message{};
        message.type = ClientMessage;
        message.window = gdk_x11_surface_get_xid(surface);
        message.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE");
        message.format = 32;
        message.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
        message.data.l[1] = static_cast<long>(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_ABOVE"));
        message.data.l[3] = 1;  // from an application
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   reinterpret_cast<XEvent*>(&message));
        XFlush(x);
    }

    Gtk::Window& window_;
    SavedFrame kept_;
    std::unique_ptr<PermissionAlertDialog> alert_;
};

}  // namespace

std::shared_ptr<PlatformWindow> makeWindowFrame(Gtk::Window& window) { return std::make_shared<WindowFrame>(window); }

BrowserWindows::BrowserWindows(std::shared_ptr<BrowserSession> session, Preferences& preferences, PageViewMaker pages,
                               std::function<SiteIconPointer(const std::string& url)> icons, MakeWindow makeWindow)
    : session_(std::move(session)),
      preferences_(preferences),
      pages_(std::move(pages)),
      icons_(std::move(icons)),
      makeWindow_(std::move(makeWindow)) {
    auto alive = life_.watch();
    session_->windows = [this, alive] { return alive.isOver() ? std::vector<SavedWindow>{} : snapshot(); };
    session_->closedWindow = [this, alive] {
        return alive.isOver() ? std::optional<SavedWindow>{} : closedWindowToKeep();
    };
    session_->reportStorageError = [this, alive](const std::optional<std::string>& message) {
        if (!alive.isOver() && !entries_.empty()) entries_.front()->model->storageError.set(message);
    };
    download_notices::install(*session_->downloads(), [this, alive](const std::optional<std::string>& tabID)
                                  -> std::optional<download_notices::Target> {
        if (alive.isOver() || entries_.empty()) return std::nullopt;
        EntryPointer found = entries_.front();
        for (const auto& entry : entries_) {
            if (tabID && entry->model->tab(*tabID)) found = entry;
        }
        return download_notices::Target{found->model, found->toasts.get(), found->window.get()};
    });
    if (session_->savedClosedWindow()) {
        closedWindows.set({ClosedWindow{*session_->savedClosedWindow(), Date{}}});
    }
}

BrowserWindows::~BrowserWindows() {
    life_.end();
    for (const auto& entry : entries_) entry->window->release();
}

std::vector<std::shared_ptr<BrowserModel>> BrowserWindows::models() const {
    std::vector<std::shared_ptr<BrowserModel>> list;
    for (const auto& entry : entries_) list.push_back(entry->model);
    return list;
}

BrowserWindows::ModelPointer BrowserWindows::makeModel(const std::optional<SavedWindow>& saved) const {
    return BrowserModel::make(BrowserModel::Options{.preferences = &preferences_,
                                                    .session = session_,
                                                    .restoring = saved,
                                                    .pageViews = pages_,
                                                    .cachedIcons = icons_});
}

BrowserWindows::EntryPointer BrowserWindows::makeEntry(const std::optional<SavedWindow>& saved, ModelPointer made) {
    auto entry = std::make_shared<Entry>();
    entry->model = made ? std::move(made) : makeModel(saved);
    entry->toasts = std::make_unique<ToastCenter>(5.0, 8.0);
    entry->window = makeWindow_(entry->model, *entry->toasts);
    entry->frame = makeWindowFrame(*entry->window);
    if (saved && saved->frame) entry->frame->setFrame(*saved->frame);
    entry->model->window = entry->frame;
    auto alive = life_.watch();
    std::weak_ptr<BrowserModel> weakModel = entry->model;
    entry->model->moveToNewWindow = [this, alive, weakModel](const TabPointer& tab) {
        if (auto model = weakModel.lock(); model && !alive.isOver()) moveToNewWindow(tab, model);
    };
    entry->model->openInNewWindow = [this, alive](const std::string& url) {
        if (!alive.isOver()) openInNewWindow(url);
    };
    Gtk::Window* window = entry->window.get();
    window->signal_close_request().connect(
        [this, alive, window] {
            if (!alive.isOver() && !terminating) close(window);
            return true;
        },
        false);
    window->property_is_active().signal_changed().connect([this, alive, window] {
        if (!alive.isOver() && window->is_active()) bringToFront(window);
    });
    return entry;
}

void BrowserWindows::present(const EntryPointer& entry, bool activate) {
    if (activate) {
        entry->window->present();
    } else {
        entry->window->set_visible(true);
    }
}

BrowserWindows::EntryPointer BrowserWindows::add(const std::optional<SavedWindow>& saved, ModelPointer model) {
    auto entry = makeEntry(saved, std::move(model));
    entries_.insert(entries_.begin(), entry);
    onOpen({entry});
    onFront(entry);
    session_->scheduleSave();
    return entry;
}

BrowserWindows::EntryPointer BrowserWindows::open(const std::optional<SavedWindow>& saved, bool activate) {
    auto entry = add(saved);
    present(entry, activate);
    return entry;
}

std::optional<SavedWindow> BrowserWindows::newWindowRecord() const {
    const auto& closed = closedWindows.get();
    if (!entries_.empty() || closed.empty() || !closed.back().saved.frame) return std::nullopt;
    SavedWindow record = SavedWindow::fresh();
    record.tabs.clear();
    record.selected.reset();
    record.frame = closed.back().saved.frame;
    return record;
}

BrowserWindows::EntryPointer BrowserWindows::openNew() { return open(newWindowRecord(), true); }

BrowserWindows::EntryPointer BrowserWindows::openInNewWindow(const std::string& url) {
    auto entry = open(std::nullopt, true);
    if (auto tab = entry->model->active()) tab->load(url, VisitTransition::link);
    return entry;
}

BrowserWindows::EntryPointer BrowserWindows::moveToNewWindow(const TabPointer& tab,
                                                             const std::shared_ptr<BrowserModel>& model) {
    if (!tab || !model || tab->agentOwner) return nullptr;
    const auto& tabs = model->tabs.get();
    if (std::none_of(tabs.begin(), tabs.end(), [&](const auto& each) { return each->id() == tab->id(); })) return nullptr;
    auto own = std::count_if(tabs.begin(), tabs.end(), [](const auto& each) { return !each->agentOwner; });
    if (own <= 1) return nullptr;
    TabPointer moved = model->detach(tab);
    if (!moved) return nullptr;
    auto entry = open(std::nullopt, true);
    entry->model->adopt(moved);
    return entry;
}

BrowserWindows::EntryPointer BrowserWindows::reopenLastClosed() {
    if (closedWindows.get().empty()) return nullptr;
    ClosedWindow record = closedWindows.get().back();
    closedWindows.update([](auto& list) { list.pop_back(); });
    return open(record.saved, true);
}

BrowserModel& BrowserWindows::makeFrontModel() {
    const auto& saved = session_->savedWindows();
    front_ = makeModel(saved.empty() ? newWindowRecord() : std::optional(saved.front()));
    return *front_;
}

std::vector<BrowserWindows::EntryPointer> BrowserWindows::restore() {
    auto front = std::exchange(front_, nullptr);
    if (session_->savedWindows().empty()) return {add(newWindowRecord(), std::move(front))};
    std::vector<EntryPointer> restored;
    for (const auto& saved : session_->savedWindows())
        restored.push_back(makeEntry(saved, restored.empty() ? std::move(front) : nullptr));
    entries_.insert(entries_.end(), restored.begin(), restored.end());
    onOpen(restored);
    onFront(entries_.front());
    return restored;
}

void BrowserWindows::show(const std::vector<EntryPointer>& restored) {
    for (auto it = restored.rbegin(); it != restored.rend(); ++it) present(*it, *it == restored.front());
}

BrowserWindows::EntryPointer BrowserWindows::entry(const Gtk::Window* window) const {
    if (!window) return nullptr;
    for (const auto& entry : entries_) {
        if (entry->window.get() == window) return entry;
    }
    return nullptr;
}

void BrowserWindows::bringToFront(const Gtk::Window* window) {
    auto found = entry(window);
    if (!found) return;
    if (entries_.front() != found) {
        std::erase(entries_, found);
        entries_.insert(entries_.begin(), found);
        session_->scheduleSave();
    }
    onFront(entries_.front());
}

void BrowserWindows::close(const Gtk::Window* window) {
    auto found = entry(window);
    if (!found) return;
    if (entries_.size() == 1 && quitsWithLastWindow()) return;
    std::erase(entries_, found);
    SavedWindow record = found->model->windowSnapshot();
    bool hasPage = std::any_of(record.tabs.begin(), record.tabs.end(), [](const auto& tab) { return !tab.url.empty(); });
    if (hasPage) {
        closedWindows.update([&](auto& list) {
            list.push_back(ClosedWindow{record, now()});
            while (list.size() > kClosedWindowsKept) list.erase(list.begin());
        });
    }
    EntryPointer next = entries_.empty() ? nullptr : entries_.front();
    onClose(found, next);
    found->window->release();
    found->model->closeWindow();
    found->window->set_visible(false);
    // The window goes once the signal that closed it has returned.
    main_loop::post([found] {});
    if (next) onFront(next);
    session_->scheduleSave();
}

std::vector<SavedWindow> BrowserWindows::snapshot() const {
    std::vector<SavedWindow> records;
    for (const auto& entry : entries_) records.push_back(entry->model->windowSnapshot());
    return records;
}

std::optional<SavedWindow> BrowserWindows::closedWindowToKeep() const {
    if (!entries_.empty() || closedWindows.get().empty()) return std::nullopt;
    return closedWindows.get().back().saved;
}

std::optional<Date> BrowserWindows::lastClosedAt() const {
    if (closedWindows.get().empty()) return std::nullopt;
    return closedWindows.get().back().closedAt;
}

}  // namespace vesk
