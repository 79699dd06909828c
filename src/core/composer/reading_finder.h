#pragma once
// Finds the pages the user read today that fit a task, and builds their block with live text from
// the user's open tabs. Reads history through `ReadingHistory`; main loop only, answers by callback.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/composer/reading_context.h"
#include "core/embeddings/embedding_index.h"
#include "core/history/day_summary.h"
#include "core/history/history_model.h"
#include "core/intelligence/model_input_filter.h"

namespace vesk {

class BrowserModel;

// What the reading context reads of history. Every answer comes on the main loop.
class ReadingHistory {
public:
    virtual ~ReadingHistory() = default;
    virtual bool captureHistory() const = 0;
    virtual std::vector<std::string> excludedSites() const = 0;
    // The day's visits (none when they cannot be read) and its summary.
    virtual void today(Date day, const Calendar& calendar,
                       std::function<void(std::optional<std::vector<HistoryVisit>>, std::optional<DaySummary>)> done) = 0;
    virtual void visits(const std::set<std::string>& ids, std::function<void(std::map<std::string, HistoryVisit>)> done) = 0;
    virtual std::int64_t foregroundSeconds(const HistoryVisit& visit) const = 0;
    virtual void score(const std::string& text, const std::vector<std::string>& ids, const std::set<std::string>& months,
                       std::function<void(std::map<std::string, double>)> done) = 0;
};

// The history model and its vector index.
class HistoryReading : public ReadingHistory {
public:
    HistoryReading(HistoryModel& history, std::shared_ptr<EmbeddingIndex> embeddings)
        : history_(history), embeddings_(std::move(embeddings)) {}
    bool captureHistory() const override { return history_.captureHistory.get(); }
    std::vector<std::string> excludedSites() const override { return history_.excludedSites.get(); }
    void today(Date day, const Calendar& calendar,
               std::function<void(std::optional<std::vector<HistoryVisit>>, std::optional<DaySummary>)> done) override;
    void visits(const std::set<std::string>& ids, std::function<void(std::map<std::string, HistoryVisit>)> done) override;
    std::int64_t foregroundSeconds(const HistoryVisit& visit) const override { return history_.foregroundSeconds(visit); }
    void score(const std::string& text, const std::vector<std::string>& ids, const std::set<std::string>& months,
               std::function<void(std::map<std::string, double>)> done) override {
        scoreWith(embeddings_, text, ids, months, std::move(done));
    }
    // Scores on a worker thread and answers on the main loop.
    static void scoreWith(std::shared_ptr<EmbeddingIndex> index, const std::string& text, const std::vector<std::string>& ids,
                          const std::set<std::string>& months, std::function<void(std::map<std::string, double>)> done);

private:
    HistoryModel& history_;
    std::shared_ptr<EmbeddingIndex> embeddings_;
};

class ReadingFinder {
public:
    using Clock = std::function<Date()>;
    ReadingFinder(ReadingHistory& history, ModelInputFilter& filter, Clock now, Calendar calendar)
        : history(history), filter(filter), now(std::move(now)), calendar(std::move(calendar)) {}

    ReadingHistory& history;
    ModelInputFilter& filter;
    Clock now;
    Calendar calendar;

    void pages(const std::string& text, const std::optional<std::string>& attachedURL,
               const std::optional<std::string>& pageURL, std::function<void(std::vector<ReadingPage>)> done);
    void block(const std::vector<ReadingPage>& pages, std::shared_ptr<BrowserModel> browser,
               std::function<void(std::string)> done);

    struct LiveText {
        std::string text;
        double fraction = 0;
    };
    static void liveText(const std::string& url, const std::shared_ptr<BrowserModel>& browser,
                         std::function<void(std::optional<LiveText>)> done);
    // The ids of the current episode's visits: the last episode's, and later visits of no episode.
    static std::set<std::string> currentEpisode(const std::vector<TimelineEpisode>& episodes,
                                                const std::vector<HistoryVisit>& visits);

private:
    Lifetime life_;
};

}  // namespace vesk
