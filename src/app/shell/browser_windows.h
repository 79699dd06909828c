#pragma once
// The registry of normal browser windows, front-most first: opens, restores, brings forward,
// closes and reopens them, and gives the session store the window records to save.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/window_registry.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/preferences.h"
#include "core/toasts/toast_center.h"

namespace vesk {

struct ClosedWindow {
    SavedWindow saved;
    Date closedAt;
    bool operator==(const ClosedWindow&) const = default;
};

class BrowserWindows : public WindowRegistry<WindowEntry> {
public:
    using MakeWindow = WindowEntry::MakeWindow;

    static constexpr std::size_t kClosedWindowsKept = 10;

    BrowserWindows(std::shared_ptr<BrowserSession> session, Preferences& preferences, PageViewMaker pages,
                   std::function<SiteIconPointer(const std::string& url)> icons, MakeWindow makeWindow);
    ~BrowserWindows();

    // The stored icon of a page, as every window's tabs get it; never a network request.
    SiteIconPointer cachedIcon(const std::string& url) const { return icons_ ? icons_(url) : nullptr; }
    Published<std::vector<ClosedWindow>> closedWindows;
    bool terminating = false;

    std::function<void(const std::vector<EntryPointer>&)> onOpen = [](const auto&) {};
    std::function<void(const EntryPointer&)> onFront = [](const auto&) {};
    std::function<void(const EntryPointer&, const EntryPointer& next)> onClose = [](const auto&, const auto&) {};
    // Asked before the last window closes: true when the application quits instead, so the
    // window and its tabs stay in the session.
    std::function<bool()> quitsWithLastWindow = [] { return false; };

    // The model of the front window `restore` builds, made ahead of any window: pages opened there
    // start loading while the rest of the launch is bound and built.
    BrowserModel& makeFrontModel();
    // Makes the saved windows, or one new window, without showing them: their pages can start
    // loading before the first window is drawn. `show` then presents them, the front one last.
    std::vector<EntryPointer> restore();
    void show(const std::vector<EntryPointer>& restored);
    EntryPointer open(const std::optional<SavedWindow>& saved, bool activate);
    EntryPointer openNew();
    EntryPointer openInNewWindow(const std::string& url);
    EntryPointer moveToNewWindow(const TabPointer& tab, const std::shared_ptr<BrowserModel>& model);
    EntryPointer reopenLastClosed();
    void bringToFront(const Gtk::Window* window);
    void close(const Gtk::Window* window);

    std::vector<SavedWindow> snapshot() const;
    std::optional<SavedWindow> closedWindowToKeep() const;
    std::optional<Date> lastClosedAt() const;

private:
    using ModelPointer = std::shared_ptr<BrowserModel>;
    ModelPointer makeModel(const std::optional<SavedWindow>& saved) const;
    // The window of `saved` around `made`, or around a model made for it.
    EntryPointer makeEntry(const std::optional<SavedWindow>& saved, ModelPointer made = nullptr);
    // Makes and registers a window at the front, not yet shown.
    EntryPointer add(const std::optional<SavedWindow>& saved, ModelPointer model = nullptr);
    // A new window takes the frame of the last closed one when it is the only window.
    std::optional<SavedWindow> newWindowRecord() const;
    void present(const EntryPointer& entry, bool activate);

    std::shared_ptr<BrowserSession> session_;
    Preferences& preferences_;
    PageViewMaker pages_;
    std::function<SiteIconPointer(const std::string& url)> icons_;
    MakeWindow makeWindow_;
    ModelPointer front_;
    Lifetime life_;
};

}  // namespace vesk
