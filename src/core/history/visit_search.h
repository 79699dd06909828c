#pragma once
// The search of History: word search with the pages of matching kept passages first, search by
// description through an agent, and the short list of recent searches kept in the preferences.
// The history model owns it and hears through `Host` of store failures. Main loop only.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/files/preferences.h"
#include "core/history/browsing_intelligence.h"
#include "core/history/history_store.h"

namespace vesk {

// One remembered search; `id()` is its query lower-cased.
struct RecentHistorySearch {
    std::string query;
    bool describe = false;  // a search by description
    Date date;
    std::string id() const;
    bool operator==(const RecentHistorySearch&) const = default;
};

// What the word search needs of a kept passage that matches the query.
struct KeptMatch {
    std::string id;
    std::optional<std::string> visitID;
    std::string url;
    std::string title;
    Date createdAt;
    bool sensitive = false;
};

// What the search uses of the model: the store it reads, where recent searches are kept, and the
// calendar and clock of the shown days.
struct VisitSearchServices {
    std::shared_ptr<HistoryStore> store;
    Preferences& preferences;
    const Calendar& calendar;
    const std::function<Date()>& now;
};

class VisitSearch {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // A store read failed: `message` is shown, `description` logged.
        virtual void searchFailed(const std::string& message, const std::string& description, bool outOfSpace) = 0;
    };

    struct AISearch {
        enum class State { idle, searching, done, failed };
        State state = State::idle;
        std::string query;  // trimmed; empty when idle
        std::string message;
        bool operator==(const AISearch&) const = default;
    };

    VisitSearch(Host& host, VisitSearchServices services);
    VisitSearch(const VisitSearch&) = delete;
    VisitSearch& operator=(const VisitSearch&) = delete;

    static constexpr int kTextLimit = 60;
    static constexpr int kDescribedLimit = 20;
    static constexpr std::size_t kRecentSearches = 6;

    Published<std::string> query;
    Published<std::vector<HistoryVisit>> textResults;
    Published<std::optional<std::string>> textQuery;
    Published<AISearch> aiSearch;
    Published<std::vector<HistoryMatch>> aiMatches;
    Published<std::vector<RecentHistorySearch>> recentSearches;
    // Kept passages matching a query, best first.
    std::function<std::vector<KeptMatch>(const std::string& query)> keptMatches;

    // The agent that searches by description; none until set.
    void setIntelligence(BrowsingIntelligence* intelligence) { intelligence_ = intelligence; }

    void searchText();
    void clearSearch();
    // Stops a running word search and search by description; what is shown stays.
    void stop();
    void findWithAI();
    void cancelAISearch();
    void retryAISearch();
    void rememberSearch(const std::string& text, bool describe);
    void forgetSearch(const RecentHistorySearch& search);

    // Shows the stored form of visits that changed, and drops visits that are gone.
    void replace(const std::vector<HistoryVisit>& changed);
    void drop(const std::set<std::string>& ids);

private:
    std::vector<HistoryVisit> withKeptPassagesFirst(std::vector<HistoryVisit> results,
                                                    const std::vector<KeptMatch>& kept,
                                                    const std::map<std::string, HistoryVisit>& fetched) const;
    void saveRecentSearches();
    std::vector<RecentHistorySearch> readRecentSearches() const;

    Host& host_;
    VisitSearchServices services_;
    BrowsingIntelligence* intelligence_ = nullptr;
    std::shared_ptr<std::atomic<bool>> textTask_;
    std::shared_ptr<AgentTask> aiTask_;
    Lifetime life_;
};

}  // namespace vesk
