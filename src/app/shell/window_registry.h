#pragma once
// What every window of a run is made of, normal or private, and the registry both kinds keep
// their windows in.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/window.h>

#include "app/shell/download_notices.h"
#include "app/shell/vesk_window.h"
#include "core/browser/browser_model.h"
#include "core/toasts/toast_center.h"

namespace vesk {

// What a window model knows of its GTK window.
std::shared_ptr<PlatformWindow> makeWindowFrame(Gtk::Window& window);

// The work area of a shown window's monitor on X11 (its whole geometry elsewhere); none before it shows.
std::optional<SavedFrame> screenAreaOf(const Gtk::Window& window);

struct WindowEntry {
    using MakeWindow = std::function<std::unique_ptr<VeskWindow>(std::shared_ptr<BrowserModel>, ToastCenter&)>;

    std::shared_ptr<BrowserModel> model;
    std::unique_ptr<ToastCenter> toasts;
    std::unique_ptr<VeskWindow> window;
    std::shared_ptr<PlatformWindow> frame;

    // Gives `made` its toasts, a window from `makeWindow` and the window's frame. Closing the
    // window asks `closing`, which decides whether it goes.
    void build(std::shared_ptr<BrowserModel> made, const MakeWindow& makeWindow,
               std::function<void(const Gtk::Window*)> closing);
    // Where the downloads of the window's tabs tell of themselves.
    download_notices::Target noticeTarget() const;
    // Lets go of the window's views and ends its model's window (and a private model's tabs),
    // then hides the window; the window goes with the entry.
    void shut();
};

// The open windows of one kind, in the order their owner keeps them.
template <class KindOfEntry>
class WindowRegistry {
public:
    using Entry = KindOfEntry;
    using EntryPointer = std::shared_ptr<Entry>;

    const std::vector<EntryPointer>& entries() const { return entries_; }
    std::vector<std::shared_ptr<BrowserModel>> models() const {
        std::vector<std::shared_ptr<BrowserModel>> list;
        for (const auto& entry : entries_) list.push_back(entry->model);
        return list;
    }
    EntryPointer entry(const Gtk::Window* window) const {
        if (!window) return nullptr;
        auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [window](const auto& entry) { return entry->window.get() == window; });
        return found == entries_.end() ? nullptr : *found;
    }

protected:
    void addFront(EntryPointer entry) { entries_.insert(entries_.begin(), std::move(entry)); }
    void addBack(const std::vector<EntryPointer>& added) {
        entries_.insert(entries_.end(), added.begin(), added.end());
    }
    // Moves a registered window to the front: false when it was there already.
    bool raise(const EntryPointer& entry) {
        if (entries_.front() == entry) return false;
        std::erase(entries_, entry);
        entries_.insert(entries_.begin(), entry);
        return true;
    }
    void remove(const EntryPointer& entry) { std::erase(entries_, entry); }

private:
    std::vector<EntryPointer> entries_;
};

}  // namespace vesk
