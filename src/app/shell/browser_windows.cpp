/*
 * Keeps the open normal windows, front one first, with a bounded list of closed ones, and ties
 * both to the session that saves them. An entry is built from a model and a window, listed,
 * announced through `onOpen` and `onFront`, and then presented; `close` takes it out and may keep
 * a record for reopening. At launch `makeFrontModel` can come first, `restore` then builds the
 * entries and `show` presents them. Callbacks handed to the session, models and windows check a
 * lifetime watch, as their holders can outlive this object.
 */
#include "app/shell/browser_windows.h"

#include <algorithm>
#include <utility>

#include "app/shell/download_notices.h"
#include "core/base/identifiers.h"
#include "core/base/main_loop.h"

namespace vesk {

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
        if (!alive.isOver() && !entries().empty()) entries().front()->model->storageError.set(message);
    };
    download_notices::install(
        *session_->downloads(),
        [this, alive](const std::optional<std::string>& tabID) -> std::optional<download_notices::Target> {
            if (alive.isOver() || entries().empty()) return std::nullopt;
            // The front window is the fallback for a download that has no tab id or whose tab is
            // in no window.
            EntryPointer found = entries().front();
            for (const auto& entry : entries()) {
                if (tabID && entry->model->tab(*tabID)) found = entry;
            }
            return found->noticeTarget();
        });
    if (session_->savedClosedWindow()) {
        // The window kept by the session gets a default `Date`, which `lastClosedAt()` answers
        // while this record is the newest.
        closedWindows.set({ClosedWindow{*session_->savedClosedWindow(), Date{}}});
    }
}

BrowserWindows::~BrowserWindows() {
    // Ended first, so a handler that fires while the windows are released returns early.
    life_.end();
    for (const auto& entry : entries()) entry->window->release();
}

BrowserWindows::ModelPointer BrowserWindows::makeModel(const std::optional<SavedWindow>& saved) const {
    return BrowserModel::make(BrowserModel::Options{.preferences = &preferences_,
                                                    .session = session_,
                                                    .restoring = saved,
                                                    .pageViews = pages_,
                                                    .cachedIcons = icons_});
}

BrowserWindows::EntryPointer BrowserWindows::makeEntry(const std::optional<SavedWindow>& saved, ModelPointer made) {
    auto alive = life_.watch();
    auto entry = std::make_shared<Entry>();
    // Closing is ignored while terminating, so windows that go during the quit stay listed and
    // `snapshot()` still records them.
    entry->build(made ? std::move(made) : makeModel(saved), makeWindow_, [this, alive](const Gtk::Window* window) {
        if (!alive.isOver() && !terminating) close(window);
    });
    if (saved && saved->frame) entry->frame->setFrame(*saved->frame);
    // The model holds this callback; a strong pointer to itself would keep it alive for good.
    std::weak_ptr<BrowserModel> weakModel = entry->model;
    entry->model->moveToNewWindow = [this, alive, weakModel](const TabPointer& tab) {
        if (auto model = weakModel.lock(); model && !alive.isOver()) moveToNewWindow(tab, model);
    };
    entry->model->openInNewWindow = alive.guard([this](const std::string& url) { openInNewWindow(url); });
    Gtk::Window* window = entry->window.get();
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
    addFront(entry);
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

// Gives a new window the frame of the one closed last, without its tabs; nothing when a window is
// open, none was closed or the frame is unknown.
std::optional<SavedWindow> BrowserWindows::newWindowRecord() const {
    const auto& closed = closedWindows.get();
    if (!entries().empty() || closed.empty() || !closed.back().saved.frame) return std::nullopt;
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
    // Agent tabs do not count: with one own tab and two agent tabs `own` is 1 and the move is
    // refused, as it would leave the old window without a tab of its own.
    if (own <= 1) return nullptr;
    // Detached before the new window opens, so a refusal here leaves no empty window behind.
    TabPointer moved = model->detach(tab);
    if (!moved) return nullptr;
    auto entry = open(std::nullopt, true);
    entry->model->adopt(moved);
    return entry;
}

BrowserWindows::EntryPointer BrowserWindows::reopenLastClosed() {
    if (closedWindows.get().empty()) return nullptr;
    // Copied, because the pop below destroys the element.
    ClosedWindow record = closedWindows.get().back();
    closedWindows.update([](auto& list) { list.pop_back(); });
    return open(record.saved, true);
}

// Makes the model of the coming front window ahead of the window itself; `restore()` takes it
// over. Both pick the first saved window, or `newWindowRecord()` when there is none, so a change
// to one choice must be made in the other.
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
    // Unlike `add`, this path schedules no save and announces all the windows in one `onOpen`.
    addBack(restored);
    onOpen(restored);
    onFront(entries().front());
    return restored;
}

void BrowserWindows::show(const std::vector<EntryPointer>& restored) {
    // Runs from back to front: for A, B, C the order is C, B, A, and A alone is activated, as the
    // last step.
    for (auto it = restored.rbegin(); it != restored.rend(); ++it) present(*it, *it == restored.front());
}

void BrowserWindows::bringToFront(const Gtk::Window* window) {
    auto found = entry(window);
    if (!found) return;
    if (raise(found)) session_->scheduleSave();
    onFront(entries().front());
}

void BrowserWindows::close(const Gtk::Window* window) {
    auto found = entry(window);
    if (!found) return;
    // If this returns, the last window stays listed, so `snapshot()` still holds it and no closed
    // record is made.
    if (entries().size() == 1 && quitsWithLastWindow()) return;
    remove(found);
    SavedWindow record = found->model->windowSnapshot();
    bool hasPage = std::any_of(record.tabs.begin(), record.tabs.end(), [](const auto& tab) { return !tab.url.empty(); });
    // One tab with an address is enough; a window of blank tabs is not kept. Past the limit the
    // oldest record goes first.
    if (hasPage) {
        closedWindows.update([&](auto& list) {
            list.push_back(ClosedWindow{record, now()});
            while (list.size() > kClosedWindowsKept) list.erase(list.begin());
        });
    }
    EntryPointer next = entries().empty() ? nullptr : entries().front();
    // Called after the entry has left the list but before it is shut; `next` is null when this was
    // the last window.
    onClose(found, next);
    found->shut();
    // The window goes once the signal that closed it has returned.
    main_loop::post([found] {});
    if (next) onFront(next);
    session_->scheduleSave();
}

std::vector<SavedWindow> BrowserWindows::snapshot() const {
    std::vector<SavedWindow> records;
    for (const auto& entry : entries()) records.push_back(entry->model->windowSnapshot());
    return records;
}

// Answers while no window is open, when `snapshot()` is empty; with a window open there is nothing
// to keep.
std::optional<SavedWindow> BrowserWindows::closedWindowToKeep() const {
    if (!entries().empty() || closedWindows.get().empty()) return std::nullopt;
    return closedWindows.get().back().saved;
}

std::optional<Date> BrowserWindows::lastClosedAt() const {
    if (closedWindows.get().empty()) return std::nullopt;
    return closedWindows.get().back().closedAt;
}

}  // namespace vesk
