#include "core/history/timeline_writer.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/agents/agent_run.h"
#include "core/history/day_headlines.h"
#include "core/history/store_outcome.h"
#include "core/history/store_queue.h"

namespace vesk {

std::vector<HistoryVisit> unlistedVisits(const std::vector<HistoryVisit>& visits,
                                         const std::vector<TimelineEpisode>& episodes) {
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

void TimelineWriter::Task::cancel() {
    cancelled = true;
    if (agent) agent->cancel();
}

TimelineWriter::TimelineWriter(Host& host, TimelineWriterServices services)
    : host_(host), services_(std::move(services)) {}

// Timeline updates.

void TimelineWriter::stopUpdate(std::function<void()> then) {
    if (!task_) {
        if (then) then();
        return;
    }
    if (then) task_->whenEnded.push_back(std::move(then));
    task_->cancel();
}

void TimelineWriter::stopUpdateOf(Date day) {
    const auto& shown = activity.get();
    if (task_ && shown.state == Activity::State::updating && shown.day == day) task_->cancel();
}

void TimelineWriter::update(Date target, bool automatic, std::int64_t pending) {
    if (task_ || !intelligence_) return;
    if (automatic && ((automaticResumeAt_ && services_.now() < *automaticResumeAt_) || (agentReady && !agentReady())))
        return;
    if (!automatic) automaticResumeAt_.reset();
    activity.set({Activity::State::updating, target, pending, {}});
    task_ = std::make_shared<Task>();
    Calendar calendar = services_.calendar;
    // A link of the write chain, so every visit recorded before the update is read.
    onStoreQueue(*services_.store, life_, guarded([target, calendar](HistoryStore& store) {
        auto dayVisits = store.visits(target, calendar);
        return DayRead{std::move(dayVisits), store.daySummary(target, calendar)};
    }),
                 [this, target, automatic](Outcome<DayRead> outcome) {
                     if (outcome.failed())
                         return end(target, automatic, std::make_exception_ptr(std::runtime_error(outcome.error)));
                     run(target, automatic, std::move(*outcome.value));
                 });
}

void TimelineWriter::run(Date target, bool automatic, DayRead read) {
    if (task_->cancelled) return end(target, automatic, std::make_exception_ptr(AgentCancelledError()));
    const Calendar& calendar = services_.calendar;
    auto summary = std::make_shared<DaySummary>(
        read.summary.value_or(DaySummary{1,
                                         calendar.dayKey(target),
                                         calendar.timeZone.empty() ? Calendar::current().timeZone : calendar.timeZone,
                                         services_.now(),
                                         {},
                                         std::nullopt}));
    auto pending = unlistedVisits(read.visits, summary->episodes);
    std::optional<Date> lastEnd;
    for (const auto& episode : summary->episodes)
        lastEnd = std::max(lastEnd.value_or(episode.endedAt), episode.endedAt);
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
        activity.set({});
        host_.episodesPlaced(target, summary->episodes);
        return finishTask();
    }
    activity.set({Activity::State::updating, target, std::int64_t(pending.size()), {}});
    auto onPart = [this, target, summary](const std::vector<TimelineEpisode>& part,
                                          std::function<void(std::exception_ptr)> resume) {
        summary->episodes = part;
        summary->updatedAt = services_.now();
        onStoreQueue(*services_.store, life_, guarded([saved = *summary](HistoryStore& store) {
            store.saveTimelinePart(saved);
            return true;
        }),
                     [this, target, part, resume](Outcome<bool> outcome) {
                         if (outcome.failed())
                             return resume(std::make_exception_ptr(std::runtime_error(outcome.error)));
                         host_.episodesPlaced(target, part);
                         resume(nullptr);
                     });
    };
    task_->agent = intelligence_->extendTimeline(
        summary->episodes, read.visits, std::move(pending), calendar, onPart,
        life_.guard([this, target, automatic](std::variant<std::vector<TimelineEpisode>, std::exception_ptr> result) {
            auto* error = std::get_if<std::exception_ptr>(&result);
            end(target, automatic, error ? *error : nullptr);
        }));
}

void TimelineWriter::end(Date target, bool automatic, std::exception_ptr error) {
    if (!error) {
        automaticResumeAt_.reset();
        // A refreshed day asks once more for a headline that failed before.
        failedHeadlines_.clear();
        auto finish = [this, target] {
            activity.set({});
            if (host_.isToday(target)) host_.todayUpdated();
            finishTask();
        };
        if (host_.isToday(target)) return host_.recountToday(finish);
        return finish();
    }
    if (isCancellation(error)) {
        activity.set({});
    } else {
        activity.set({Activity::State::failed, target, 0, "The timeline was not updated. " + describe(error)});
        if (automatic) automaticResumeAt_ = services_.now() + std::chrono::duration<double>(kAutomaticPause);
    }
    finishTask();
}

void TimelineWriter::finishTask() {
    auto ended = std::exchange(task_, nullptr);
    if (!ended) return;
    for (auto& waiting : ended->whenEnded) waiting();
}

// Headlines.

bool TimelineWriter::forgetFailedHeadlines() {
    bool any = !failedHeadlines_.empty();
    failedHeadlines_.clear();
    return any;
}

void TimelineWriter::stopHeadline() {
    if (headlineTask_) headlineTask_->cancel();
}

void TimelineWriter::writeHeadlineIfNeeded(const Day& shown) {
    const auto& episodes = shown.episodes;
    if (episodes.empty() || !intelligence_) return;
    if (activity.get().state == Activity::State::updating) return;
    if (headlineTask_) return;
    std::string signature = day_headlines::signature(episodes);
    if (const auto& current = shown.headline) {
        if (current->signature == signature) return;
        double age = (services_.now() - current->writtenAt).count();
        if (host_.isToday(shown.start) && age < day_headlines::kTodayRewritePause) return;
    }
    if (failedHeadlines_.count(signature)) return;
    Date taken = shown.start;
    // Each episode's pages: the day's visits whose id it lists, counted through one index of them.
    std::unordered_map<std::string_view, std::int64_t> visitsByID;
    for (const auto& visit : shown.visits) ++visitsByID[visit.id];
    std::map<std::string, std::int64_t> pages;
    for (const auto& episode : episodes) {
        std::unordered_set<std::string_view> ids(episode.visitIDs.begin(), episode.visitIDs.end());
        std::int64_t& count = pages[episode.id];
        for (std::string_view id : ids) {
            if (auto found = visitsByID.find(id); found != visitsByID.end()) count += found->second;
        }
    }
    isWritingHeadline.set(true);
    headlineTask_ = intelligence_->writeHeadline(
        episodes, pages, taken, services_.calendar,
        life_.guard([this, taken, signature](std::variant<std::string, std::exception_ptr> written) {
            if (auto* error = std::get_if<std::exception_ptr>(&written)) {
                if (!isCancellation(*error)) failedHeadlines_.insert(signature);
                isWritingHeadline.set(false);
                headlineTask_.reset();
                return;
            }
            saveHeadline(taken, signature, std::get<std::string>(written));
        }));
}

void TimelineWriter::saveHeadline(Date taken, const std::string& signature, const std::string& text) {
    auto end = [this] {
        isWritingHeadline.set(false);
        headlineTask_.reset();
    };
    if (headlineTask_ && headlineTask_->cancelled()) return end();
    DayHeadline made{text, signature, services_.now()};
    Calendar calendar = services_.calendar;
    // Read, compare and save in one store operation, after every earlier history write.
    onStoreQueue(
        *services_.store, life_,
        [taken, calendar, made](HistoryStore& store) {
            try {
                store.saveHeadline(taken, calendar, made);
            } catch (const std::exception&) {}
            return true;
        },
        [this, taken, signature, made, end](bool) {
            if (!(headlineTask_ && headlineTask_->cancelled())) host_.headlineWritten(taken, signature, made);
            end();
        });
}

}  // namespace vesk
