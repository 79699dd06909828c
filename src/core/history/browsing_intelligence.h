#pragma once
// History's client of the agents: search by description, where an agent reads the library folder
// and names visit ids, which are checked against the store before anything is shown.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/history/history_store.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/model_input_filter.h"

namespace vesk {

class BrowsingIntelligenceError : public std::runtime_error {
public:
    enum class Kind { emptyQuery, invalidResponse };
    static BrowsingIntelligenceError emptyQuery();
    static BrowsingIntelligenceError notJSON();
    static BrowsingIntelligenceError missingFields();
    Kind kind() const { return kind_; }

private:
    BrowsingIntelligenceError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

struct HistoryMatch {
    HistoryVisit visit;
    std::string reason;  // trimmed, at most 1,000 characters
    double relevance = 0;  // 0...1
    bool operator==(const HistoryMatch&) const = default;
};

class BrowsingIntelligence {
public:
    using Found = std::function<void(std::vector<HistoryMatch>)>;
    using Failed = std::function<void(std::string message)>;

    static const std::string& searchSchema();

    BrowsingIntelligence(IntelligenceClient& client, ModelInputFilter& filter) : client_(&client), filter_(&filter) {}
    void setInputFilter(ModelInputFilter& filter) { filter_ = &filter; }

    // Asks an agent to find pages in the library folder; the answer's ids are checked on the
    // store's queue. Exactly one of `found` and `failed` runs, on the main loop, unless cancelled.
    std::shared_ptr<CompletionCall> findPages(const std::string& description, std::shared_ptr<HistoryStore> store,
                                              int limit, Date now, const Calendar& calendar, Found found, Failed failed);

    static std::string searchPrompt(const std::string& description, Date now, const Calendar& calendar, int limit);
    // The answer's candidates, in the agent's order; throws BrowsingIntelligenceError.
    struct Candidate {
        std::string id;
        std::string reason;
        double relevance = 0;
    };
    static std::vector<Candidate> candidates(const std::string& answer);
    // The stored visits of the candidates, most relevant first, at most `limit`.
    static std::vector<HistoryMatch> validatedMatches(const std::vector<Candidate>& candidates, HistoryStore& store,
                                                      int limit);

private:
    IntelligenceClient* client_;
    ModelInputFilter* filter_;
};

}  // namespace vesk
