#pragma once
// What is new on a page since the user's earlier read: each page of a normal window is scanned a
// second after it loads (and once more after its first ended scroll), saved as a version, and
// compared with the stored version at least six hours older; a tab whose page holds enough new
// material gets a page state and a fact on the address chip. Also the sites where the notice is
// off, and the removal of versions with history.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/history/history_model.h"
#include "core/intelligence/model_input_filter.h"
#include "core/memory/memory_page.h"
#include "core/memory/store_worker.h"
#include "core/memory/page_fingerprints.h"
#include "core/wording/calendar.h"

namespace vesk {

class SinceVisitModel {
public:
    struct PageState {
        std::string url;
        std::optional<std::string> siteName;
        SinceChange change;
        Date versionAt{};
        bool operator==(const PageState&) const = default;
    };

    SinceVisitModel(std::unique_ptr<PageFingerprints> store, ModelInputFilter& inputFilter, Calendar calendar,
                    std::function<Date()> now = vesk::now);
    ~SinceVisitModel();
    SinceVisitModel(const SinceVisitModel&) = delete;
    SinceVisitModel& operator=(const SinceVisitModel&) = delete;

    Published<std::map<std::string, PageState>> pages;
    Published<bool> activeHasNewParts{false};
    Published<std::vector<std::string>> dismissedSites;
    Published<std::optional<std::string>> storageError;

    HistoryModel* history = nullptr;
    std::function<std::shared_ptr<MemoryPage>(BrowserTab&)> pageOf;
    // Whether a chip label fits the chip (the view layer measures it); the long form when none.
    std::function<bool(const std::string& label)> labelFits;
    std::chrono::milliseconds readDelay{1000};
    bool readsLocalPages = false;

    // Loads the sites where the notice is off and reads the open pages; once.
    void start(std::function<void()> done = {});
    void attach(const std::shared_ptr<BrowserModel>& browser);
    void detach(const std::shared_ptr<BrowserModel>& browser);
    void focus(const std::shared_ptr<BrowserModel>& browser);
    void handle(PageEvent event, const TabPointer& tab);
    void shutdown();

    bool mayRead(const BrowserTab& tab) const;
    void read(const TabPointer& tab, std::chrono::milliseconds delay);
    // One read of the tab's page; `done` runs when it ended, whatever the outcome.
    void fingerprint(const TabPointer& tab, std::function<void()> done = {});
    void leavePage(BrowserTab& tab);
    void updateActive();

    // Turning the notice off and on for a site: one write chain, the latest list wins.
    void dismiss(const std::string& site, std::function<void()> done = {});
    void undismiss(const std::string& site, std::function<void()> done = {});

    // Removal with history.
    void removeVersions(std::optional<Date> since, std::function<void()> done = {});
    void removeVersionsBefore(Date cutoff, std::function<void()> done = {});
    void removeVersions(const std::set<std::string>& visits, Calendar::Interval during, std::function<void()> done = {});
    void removePages(const std::string& site, std::function<void()> done = {});

    // Wording.
    static std::string when(Date date, Date now, const Calendar& calendar);
    std::string label(const SinceChange& change) const;

    void flush();

private:
    void onStore(std::function<void(PageFingerprints&)> work, std::function<void(const std::string& error)> done);
    void track(const TabPointer& tab);
    void setFact(BrowserTab& tab);
    void forgetTabsOfNoWindow();
    void withhold(const SiteOrigin& origin);
    void writeDismissed(std::vector<std::string> sites, std::function<void()> done);
    TabPointer tabOf(const std::string& id) const;

    StoreWorker<PageFingerprints> worker_;
    ModelInputFilter& inputFilter_;
    Calendar calendar_;
    std::function<Date()> now_;
    Date sessionStart_;
    bool loaded_ = false;
    std::map<std::string, std::weak_ptr<BrowserTab>> tabs_;
    std::map<std::string, std::unique_ptr<OwnedTimer>> reads_;
    std::set<std::string> rereadAfterScroll_;
    std::vector<std::weak_ptr<BrowserModel>> windows_;
    std::weak_ptr<BrowserModel> browser_;
    std::vector<sigc::connection> observations_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vesk
