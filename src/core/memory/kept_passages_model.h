#pragma once
// The main-thread model of kept passages: every passage newest first with its indexes by page and
// by visit, keeping a passage from a tab's selection, finding and painting passages in the tabs of
// normal windows, the passage of the day, removal with undo, withholding of passages kept on pages
// found sensitive, and search. The store runs on a serial worker of its own.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_model.h"
#include "core/files/preferences.h"
#include "core/history/history_model.h"
#include "core/intelligence/model_input_filter.h"
#include "core/memory/kept_passages.h"
#include "core/memory/memory_page.h"
#include "core/memory/store_worker.h"
#include "core/wording/calendar.h"

namespace vesk {

class KeptPassagesModel {
public:
    // Which of a page's passages the last look at a tab's page found.
    struct PageState {
        std::string url;
        std::vector<std::string> found;
        std::vector<std::string> missing;
        bool operator==(const PageState&) const = default;
    };
    using Undo = std::function<void()>;

    static constexpr int kSelectionLimit = 1000;
    static constexpr const char* kResurfaceKey = "VeskResurfaceKeptPassages";
    static constexpr const char* kTodayKey = "VeskKeptPassageToday";

    KeptPassagesModel(std::unique_ptr<KeptPassages> store, ModelInputFilter& inputFilter, Preferences& defaults,
                      Calendar calendar, std::function<Date()> now = vesk::now);
    ~KeptPassagesModel();
    KeptPassagesModel(const KeptPassagesModel&) = delete;
    KeptPassagesModel& operator=(const KeptPassagesModel&) = delete;

    Published<std::vector<KeptPassage>> passages;
    Published<std::map<std::string, PageState>> pages;
    Published<std::optional<KeptPassage>> today;
    Published<std::optional<std::string>> storageError;
    bool resurfaceEnabled() const { return resurfaceEnabled_; }
    void setResurfaceEnabled(bool enabled);

    // Links and hooks the workspace and the shell install.
    HistoryModel* history = nullptr;
    std::function<void(const std::string&)> notify;
    std::function<void(const std::string&, Undo)> notifyUndo;
    // The memory page of a tab's web view; nothing while the tab has none.
    std::function<std::shared_ptr<MemoryPage>(BrowserTab&)> pageOf;
    // The design system's ink for a dark or a light page.
    std::function<VeskRGBA(bool dark)> ink;

    // Loads the passages once; `done` runs when the load ended (also for later callers).
    void start(std::function<void()> done = {});
    bool loaded() const { return loaded_; }
    // Whether the load could not read the passages: what is shown then is not what is kept.
    bool loadFailed() const { return loadFailed_; }

    // Keeps the selection of the tab's page.
    void keep(const TabPointer& tab, std::function<void()> done = {});

    // Tabs and their pages.
    void attach(const std::shared_ptr<BrowserModel>& browser);
    void handle(PageEvent event, const TabPointer& tab);
    void check(const TabPointer& tab, std::function<void()> done = {});
    void anchor(const TabPointer& tab, bool fade, std::function<void()> done = {});
    void goTo(const KeptPassage& passage, const TabPointer& tab, std::function<void()> done = {});
    void open(const KeptPassage& passage, const TabPointer& tab);
    void updateFact(BrowserTab& tab);
    void forgetClosedTabs(const std::set<std::string>& ids);
    MemoryStyle style(std::optional<double> luminance) const;

    // The passage of the day. A view that shows `today` asks for it; until one has asked, nothing is
    // chosen, so no passage spends a resurfacing step unseen.
    void refreshToday();
    void hideToday();

    // Removal, restore and history purges.
    void remove(const KeptPassage& passage, std::function<void()> done = {});
    void restore(const KeptPassage& passage, std::function<void()> done = {});
    std::vector<KeptPassage> passagesIn(const std::set<std::string>& visits, Calendar::Interval keptDuring) const;
    void removePassages(const std::set<std::string>& visits, Calendar::Interval keptDuring, std::function<void()> done = {});
    void removePassages(std::optional<Date> since, std::function<void()> done = {});
    void removePassagesOfSite(const std::string& site, std::function<void()> done = {});

    // Passages another machine kept, changed or removed: shown at once, then written.
    void mergeSynced(std::vector<KeptPassage> putting, const std::set<std::string>& removing);

    // Finding.
    std::vector<KeptPassage> passagesOn(const std::string& address) const;
    std::vector<KeptPassage> passagesForVisit(const std::string& visitID) const;
    std::vector<KeptPassage> search(const std::string& query) const;
    std::optional<KeptPassage> excerpt(const HistoryVisit& visit, const std::vector<std::string>& terms) const;

    // Waits until the store's queued work is done (tests and shutdown).
    void flush();

private:
    // Runs `work` on the store's worker; `done` gets the failure's description, empty on success.
    void onStore(std::function<void(KeptPassages&)> work, std::function<void(const std::string& error)> done);
    void setPassages(std::vector<KeptPassage> list);
    void follow(const TabPointer& tab);
    bool followed(const BrowserTab& tab) const;
    std::vector<TabPointer> followedTabs(const std::string& pageKey) const;
    Json quotesOf(const std::vector<KeptPassage>& list) const;
    std::vector<std::string> idsAt(const std::vector<int>& indexes, const std::vector<KeptPassage>& list) const;
    // A tab's page and the passages kept on its address; none without a page or a passage.
    struct KeptOnPage {
        std::shared_ptr<MemoryPage> page;
        std::string address;
        std::vector<KeptPassage> list;
    };
    std::optional<KeptOnPage> keptOn(const TabPointer& tab) const;
    void setPageState(const std::string& tabID, std::optional<PageState> state);
    void pageChanged(const TabPointer& tab, bool paint);
    void unmark(const TabPointer& tab, std::function<void()> done = {});
    void updateFacts(const std::string& pageKey);
    void refreshTabs(const std::string& pageKey, std::function<void()> done);
    void removeIDs(const std::set<std::string>& ids, std::function<void()> done);
    void withhold(const SiteOrigin& origin);
    void saveToday(const std::string& day, const std::string& id, bool hidden);

    StoreWorker<KeptPassages> worker_;
    ModelInputFilter& inputFilter_;
    Preferences& defaults_;
    Calendar calendar_;
    std::function<Date()> now_;
    Date sessionStart_;
    bool resurfaceEnabled_ = true;
    std::map<std::string, std::vector<KeptPassage>> byURL_;
    std::map<std::string, std::vector<KeptPassage>> byVisit_;
    std::map<std::string, std::weak_ptr<BrowserTab>> tabs_;
    std::map<std::string, std::string> pendingReveal_;
    bool loading_ = false;
    bool loaded_ = false;
    bool loadFailed_ = false;
    bool todayAsked_ = false;
    void followToday();
    void chooseToday();
    std::vector<std::function<void()>> loadWaiters_;
    Subscriptions observations_;
    Lifetime life_;
};

}  // namespace vesk
