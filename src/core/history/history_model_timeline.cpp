// The shown day, today's pending visits, timeline updates by an agent and the day's headline.

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/agents/agent_run.h"
#include "core/base/main_loop.h"
#include "core/history/day_headlines.h"
#include "core/history/history_model.h"
#include "core/history/store_outcome.h"

namespace vesk {
namespace {

std::vector<HistoryVisit> unlisted(const std::vector<HistoryVisit>& visits, const std::vector<TimelineEpisode>& episodes) {
    std::unordered_set<std::string_view> listed;
    std::size_t count = 0;
    for (const auto& episode : episodes) count += episode.visitIDs.size();
    listed.reserve(count);
    for (const auto& episode : episodes) listed.insert(episode.visitIDs.begin(), episode.visitIDs.end());
    std::vector<HistoryVisit> pending;
    for (const auto& visit : visits) {
        if (!listed.count(visit.id)) pending.push_back(visit);
    }
    return pending;
}

std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::milliseconds(std::int64_t(std::max(0.0, seconds) * 1000));
}

}  // namespace

void HistoryModel::TimelineTask::cancel() {
    cancelled = true;
    if (agent) agent->cancel();
}

void HistoryModel::setClient(IntelligenceClient& client) {
    intelligence_ = std::make_unique<BrowsingIntelligence>(client, *inputFilter_);
    search_.setIntelligence(intelligence_.get());
}

// Days.

void HistoryModel::select(Date date) {
    Date start = calendar_.startOfDay(date);
    rollOver();
    followsToday_ = start == todayStart_;
    if (start == day.get()) return;
    day.set(start);
    visits.set({});
    episodes.set({});
    headline.set(std::nullopt);
    reload();
}

void HistoryModel::rollOver() {
    Date today = startOfToday();
    if (today == todayStart_) return;
    todayStart_ = today;
    todayPendingCount.set(0);
    todayOwnPendingCount_ = 0;
    if (!followsToday_ || day.get() == today) return;
    day.set(today);
    visits.set({});
    episodes.set({});
    headline.set(std::nullopt);
}

std::vector<HistoryVisit> HistoryModel::pendingVisits() const { return unlisted(visits.get(), episodes.get()); }

void HistoryModel::setPendingCounts(const std::vector<HistoryVisit>& pending) {
    todayPendingCount.set(std::int64_t(pending.size()));
    todayOwnPendingCount_ = std::count_if(pending.begin(), pending.end(), [](const HistoryVisit& v) { return !v.source; });
}

void HistoryModel::refreshTodayPending(std::function<void()> done) {
    Date today = todayStart_;
    Calendar calendar = calendar_;
    serial(guarded([today, calendar](HistoryStore& store) {
               TimelineRead read{store.visits(today, calendar), std::nullopt};
               try {
                   read.summary = store.daySummary(today, calendar);
               } catch (const std::exception&) {
                   // Counted as a day without episodes.
               }
               return read;
           }),
           [this, today, done = std::move(done)](Outcome<TimelineRead> outcome) {
               if (!outcome.failed() && today == todayStart_) {
                   const auto& read = *outcome.value;
                   setPendingCounts(unlisted(read.visits, read.summary ? read.summary->episodes : std::vector<TimelineEpisode>{}));
               }
               if (done) done();
           });
}

// Timeline updates.

void HistoryModel::scheduleAutomaticUpdate() {
    idleTask_.cancel();
    if (!autoUpdateTimeline.get() || todayOwnPendingCount_ < kAutomaticThreshold) return;
    idleTask_.once(milliseconds(idleDelay), [this] {
        if (autoUpdateTimeline.get() && todayOwnPendingCount_ >= kAutomaticThreshold) updateTimeline(todayStart_, true);
    });
}

void HistoryModel::stopTimelineUpdate() {
    if (timelineTask_) timelineTask_->cancel();
}

void HistoryModel::updateTimeline(Date date, bool automatic) {
    Date target = calendar_.startOfDay(date);
    if (timelineTask_ || !intelligence_) return;
    if (automatic && ((automaticResumeAt_ && now_() < *automaticResumeAt_) || (agentReady && !agentReady()))) return;
    if (!automatic) automaticResumeAt_.reset();
    auto count = target == day.get() ? std::int64_t(pendingVisits().size()) : todayPendingCount.get();
    timelineActivity.set({TimelineActivity::State::updating, target, count, {}});
    timelineTask_ = std::make_shared<TimelineTask>();
    Calendar calendar = calendar_;
    // A link of the write chain, so every visit recorded before the update is read.
    serial(guarded([target, calendar](HistoryStore& store) {
               auto dayVisits = store.visits(target, calendar);
               return TimelineRead{std::move(dayVisits), store.daySummary(target, calendar)};
           }),
           [this, target, automatic](Outcome<TimelineRead> outcome) {
               if (outcome.failed())
                   return endTimelineUpdate(target, automatic, std::make_exception_ptr(std::runtime_error(outcome.error)));
               runTimelineUpdate(target, automatic, std::move(*outcome.value));
           });
}

void HistoryModel::runTimelineUpdate(Date target, bool automatic, TimelineRead read) {
    if (timelineTask_->cancelled) return endTimelineUpdate(target, automatic, std::make_exception_ptr(AgentCancelledError()));
    auto summary = std::make_shared<DaySummary>(
        read.summary.value_or(DaySummary{1, calendar_.dayKey(target), calendar_.timeZone.empty() ? Calendar::current().timeZone
                                                                                                 : calendar_.timeZone,
                                         now_(), {}, std::nullopt}));
    auto pending = unlisted(read.visits, summary->episodes);
    std::optional<Date> lastEnd;
    for (const auto& episode : summary->episodes) lastEnd = std::max(lastEnd.value_or(episode.endedAt), episode.endedAt);
    if (automatic) {
        std::erase_if(pending, [&](const HistoryVisit& v) { return v.source || (lastEnd && v.visitedAt < *lastEnd); });
    } else if (lastEnd && std::any_of(pending.begin(), pending.end(),
                                      [&](const HistoryVisit& v) { return v.visitedAt < *lastEnd; })) {
        // Something older than the latest episode: the whole day is grouped again.
        summary->episodes.clear();
        pending = read.visits;
    }
    if (pending.empty()) {
        failedHeadlines_.clear();  // a refreshed day asks once more for a headline that failed
        timelineActivity.set({});
        if (target == day.get()) episodes.set(summary->episodes);
        return finishTimelineTask();
    }
    timelineActivity.set({TimelineActivity::State::updating, target, std::int64_t(pending.size()), {}});
    auto onPart = [this, target, summary](const std::vector<TimelineEpisode>& part,
                                                std::function<void(std::exception_ptr)> resume) {
        summary->episodes = part;
        summary->updatedAt = now_();
        serial(guarded([saved = *summary](HistoryStore& store) {
                   store.saveTimelinePart(saved);
                   return true;
               }),
               [this, target, part, resume](Outcome<bool> outcome) {
                   if (outcome.failed()) return resume(std::make_exception_ptr(std::runtime_error(outcome.error)));
                   if (target == day.get()) episodes.set(part);
                   resume(nullptr);
               });
    };
    timelineTask_->agent = intelligence_->extendTimeline(
        summary->episodes, read.visits, std::move(pending), calendar_, onPart,
        life_.guard([this, target, automatic](std::variant<std::vector<TimelineEpisode>, std::exception_ptr> result) {
            auto* error = std::get_if<std::exception_ptr>(&result);
            endTimelineUpdate(target, automatic, error ? *error : nullptr);
        }));
}

void HistoryModel::endTimelineUpdate(Date target, bool automatic, std::exception_ptr error) {
    if (!error) {
        automaticResumeAt_.reset();
        // A refreshed day asks once more for a headline that failed before.
        failedHeadlines_.clear();
        auto finish = [this, target] {
            timelineActivity.set({});
            if (target == todayStart_) scheduleAutomaticUpdate();
            finishTimelineTask();
        };
        if (target == todayStart_) return refreshTodayPending(finish);
        return finish();
    }
    if (isCancellation(error)) {
        timelineActivity.set({});
    } else {
        timelineActivity.set({TimelineActivity::State::failed, target, 0, "The timeline was not updated. " + describe(error)});
        if (automatic) automaticResumeAt_ = now_() + std::chrono::duration<double>(kAutomaticPause);
    }
    finishTimelineTask();
}

void HistoryModel::finishTimelineTask() {
    auto ended = std::exchange(timelineTask_, nullptr);
    if (!ended) return;
    for (auto& waiting : ended->whenEnded) waiting();
}

// Headlines.

void HistoryModel::writeHeadlineIfNeeded() {
    const auto& shown = episodes.get();
    if (shown.empty() || !intelligence_) return;
    if (timelineActivity.get().state == TimelineActivity::State::updating) return;
    if (headlineTask_) return;
    std::string signature = day_headlines::signature(shown);
    if (const auto& current = headline.get()) {
        if (current->signature == signature) return;
        double age = (now_() - current->writtenAt).count();
        if (day.get() == todayStart_ && age < day_headlines::kTodayRewritePause) return;
    }
    if (failedHeadlines_.count(signature)) return;
    Date taken = day.get();
    // Each episode's pages: the day's visits whose id it lists, counted through one index of them.
    std::unordered_map<std::string_view, std::int64_t> visitsByID;
    for (const auto& visit : visits.get()) ++visitsByID[visit.id];
    std::map<std::string, std::int64_t> pages;
    for (const auto& episode : shown) {
        std::unordered_set<std::string_view> ids(episode.visitIDs.begin(), episode.visitIDs.end());
        std::int64_t& count = pages[episode.id];
        for (std::string_view id : ids) {
            if (auto found = visitsByID.find(id); found != visitsByID.end()) count += found->second;
        }
    }
    isWritingHeadline.set(true);
    auto end = [this] {
        isWritingHeadline.set(false);
        headlineTask_.reset();
    };
    headlineTask_ = intelligence_->writeHeadline(
        shown, pages, taken, calendar_,
        life_.guard([this, taken, signature, end](std::variant<std::string, std::exception_ptr> written) {
            if (auto* error = std::get_if<std::exception_ptr>(&written)) {
                if (!isCancellation(*error)) failedHeadlines_.insert(signature);
                return end();
            }
            if (headlineTask_ && headlineTask_->cancelled()) return end();
            DayHeadline made{std::get<std::string>(written), signature, now_()};
            Calendar calendar = calendar_;
            // Read, compare and save in one store operation, after every earlier history write.
            serial([taken, calendar, made](HistoryStore& store) {
                       try {
                           store.saveHeadline(taken, calendar, made);
                       } catch (const std::exception&) {
                       }
                       return true;
                   },
                   [this, taken, signature, made, end](bool) {
                       bool cancelled = headlineTask_ && headlineTask_->cancelled();
                       if (!cancelled && day.get() == taken && day_headlines::signature(episodes.get()) == signature)
                           headline.set(made);
                       end();
                   });
        }));
}

}  // namespace vesk
