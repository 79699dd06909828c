#pragma once
// History's client of the agents: timelines of a day's visits, day headlines, and search by
// description, where an agent reads the library folder and names visit ids. Every answer is
// checked against what was sent or stored before anything of it is kept.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/agents/agent_run.h"
#include "core/base/lifetime.h"
#include "core/history/history_store.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/model_input_filter.h"
#include "core/text/unicode.h"

namespace vesk {

class BrowsingIntelligenceError : public std::runtime_error {
public:
    enum class Kind { invalidResponse, emptyQuery };
    // "The answer could not be used: " and the reason.
    static BrowsingIntelligenceError invalidResponse(const std::string& reason);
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

// A run of agent calls that can be stopped: cancelling stops the call under way and any later step,
// and the run then ends with AgentCancelledError.
class AgentTask {
public:
    void cancel();
    bool cancelled() const { return cancelled_; }
    void setCall(std::shared_ptr<CompletionCall> call);

private:
    bool cancelled_ = false;
    std::shared_ptr<CompletionCall> call_;
};

std::string describe(const std::exception_ptr& error);

class BrowsingIntelligence {
public:
    using Found = std::function<void(std::vector<HistoryMatch>)>;
    using Failed = std::function<void(std::string message)>;
    using Episodes = std::vector<TimelineEpisode>;
    // Takes a part of the timeline and resumes the extension with nothing, or stops it with an error.
    using OnPart = std::function<void(const Episodes& part, std::function<void(std::exception_ptr)> resume)>;
    using Extended = std::function<void(std::variant<Episodes, std::exception_ptr>)>;
    using Written = std::function<void(std::variant<std::string, std::exception_ptr>)>;

    static constexpr std::size_t kBatch = 200;
    static constexpr std::size_t kPreviousVisits = 5;

    static const std::string& searchSchema();
    static const std::string& timelineSchema();
    static const std::string& headlineSchema();

    BrowsingIntelligence(IntelligenceClient& client, ModelInputFilter& filter) : client_(&client), filter_(&filter) {}
    void setInputFilter(ModelInputFilter& filter) { filter_ = &filter; }

    // Has an agent place the pending visits of a day in episodes, at most 200 a call, each call
    // continuing the latest episode so far. Every batch's whole list goes to `onPart` before the
    // next; `done` gets the final list or the error that ended it. Both run on the main loop.
    std::shared_ptr<AgentTask> extendTimeline(const Episodes& episodes, const std::vector<HistoryVisit>& dayVisits,
                                              std::vector<HistoryVisit> pending, const Calendar& calendar,
                                              OnPart onPart, Extended done);
    static std::string timelinePrompt(const std::optional<TimelineEpisode>& previous,
                                      const std::vector<HistoryVisit>& previousVisits,
                                      const std::vector<HistoryVisit>& newVisits, const Calendar& calendar, Date now);
    // The episodes so far with the answer applied; throws BrowsingIntelligenceError.
    static Episodes applyTimeline(const std::string& answer, const Episodes& episodes,
                                  const std::vector<HistoryVisit>& newVisits);

    // The day's headline sentence, cleaned; `done` runs once on the main loop.
    std::shared_ptr<AgentTask> writeHeadline(const Episodes& episodes, const std::map<std::string, std::int64_t>& pages,
                                             Date day, const Calendar& calendar, Written done);

    // The JSON object of an answer as `read` accepts it: the trimmed text, else the object cut out of
    // it. Throws "it was not JSON." or "it did not have the requested fields.".
    template <class T>
    static T decode(const std::string& answer, const std::function<std::optional<T>(const Json&)>& read) {
        if (auto whole = json::parse(unicode::trimmed(answer))) {
            if (auto value = read(*whole)) return std::move(*value);
        }
        auto object = extractedObject(answer);
        if (!object) throw BrowsingIntelligenceError::notJSON();
        auto value = read(*object);
        if (!value) throw BrowsingIntelligenceError::missingFields();
        return std::move(*value);
    }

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
    static std::optional<Json> extractedObject(const std::string& answer);
    struct TimelineRun;
    void extendBatch(std::shared_ptr<AgentTask> task, std::shared_ptr<TimelineRun> run);

    IntelligenceClient* client_;
    ModelInputFilter* filter_;
    Lifetime life_;
};

}  // namespace vesk
