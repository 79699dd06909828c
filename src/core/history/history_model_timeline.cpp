// The shown day, today's pending visits, and when the timeline writer is asked to update a day.

#include <algorithm>

#include "core/history/day_headlines.h"
#include "core/history/history_model.h"
#include "core/history/store_outcome.h"

namespace vesk {
namespace {

// Negative delays count as zero and fractions of a millisecond are cut off, so 0.0019 gives 1 and
// -5 gives 0.
std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::milliseconds(std::int64_t(std::max(0.0, seconds) * 1000));
}

}  // namespace

// Needs `inputFilter_` to be set, as it is dereferenced here. The model owns the new object; the
// search and the timeline only get its raw pointer, so both must be handed the new one whenever it
// is replaced.
void HistoryModel::setClient(IntelligenceClient& client) {
    intelligence_ = std::make_unique<BrowsingIntelligence>(client, *inputFilter_);
    search_.setIntelligence(intelligence_.get());
    timeline_.setIntelligence(intelligence_.get());
}

// Days.

void HistoryModel::select(Date date) {
    Date start = calendar_.startOfDay(date);
    // Comes before the comparison below, so that after midnight the choice is measured against the
    // new today.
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
    // Today's counts restart whatever is shown, but the shown day moves along only if it was
    // following today; an older day the user picked stays.
    if (!followsToday_ || day.get() == today) return;
    day.set(today);
    visits.set({});
    episodes.set({});
    headline.set(std::nullopt);
}

std::vector<HistoryVisit> HistoryModel::pendingVisits() const { return unlistedVisits(visits.get(), episodes.get()); }

// Visits with a `source` count in the shown total but not towards automatic updates: 20 pending, 8
// of them with a source, leave 12 of their own, below the threshold of 15.
void HistoryModel::setPendingCounts(const std::vector<HistoryVisit>& pending) {
    todayPendingCount.set(std::int64_t(pending.size()));
    todayOwnPendingCount_ = std::count_if(pending.begin(), pending.end(), [](const HistoryVisit& v) { return !v.source; });
}

void HistoryModel::refreshTodayPending(std::function<void()> done) {
    Date today = todayStart_;
    Calendar calendar = calendar_;
    // The day and calendar are copied in because the read runs on the store's queue, while the
    // model's own fields belong to the main loop.
    serial(guarded([today, calendar](HistoryStore& store) {
               TimelineWriter::DayRead read{store.visits(today, calendar), std::nullopt};
               try {
                   read.summary = store.daySummary(today, calendar);
               } catch (const std::exception&) {
                   // Counted as a day without episodes.
               }
               return read;
           }),
           [this, today, done = std::move(done)](Outcome<TimelineWriter::DayRead> outcome) {
               // The day may roll over while the read waits; its counts would then describe
               // yesterday and are dropped. A failed read keeps the earlier counts, and `done`
               // runs in every case.
               if (!outcome.failed() && today == todayStart_) {
                   const auto& read = *outcome.value;
                   setPendingCounts(unlistedVisits(
                       read.visits, read.summary ? read.summary->episodes : std::vector<TimelineEpisode>{}));
               }
               if (done) done();
           });
}

// Timeline updates.

void HistoryModel::scheduleAutomaticUpdate() {
    // Each call restarts the wait, so the update comes only after `idleDelay` seconds without
    // another.
    idleTask_.cancel();
    if (!autoUpdateTimeline.get() || todayOwnPendingCount_ < kAutomaticThreshold) return;
    idleTask_.once(milliseconds(idleDelay), [this] {
        // Checked again because the setting or the count may have changed during the wait.
        if (autoUpdateTimeline.get() && todayOwnPendingCount_ >= kAutomaticThreshold) updateTimeline(todayStart_, true);
    });
}

void HistoryModel::updateTimeline(Date date, bool automatic) {
    Date target = calendar_.startOfDay(date);
    auto count = target == day.get() ? std::int64_t(pendingVisits().size()) : todayPendingCount.get();
    timeline_.update(target, automatic, count);
}

// Another day may have been selected while the writer worked; its episodes are then not shown
// here.
void HistoryModel::episodesPlaced(Date placed, const std::vector<TimelineEpisode>& list) {
    if (placed == day.get()) episodes.set(list);
}

void HistoryModel::headlineWritten(Date written, const std::string& signature, const DayHeadline& made) {
    // A headline fits only the episodes it was written from, so it is dropped if their signature
    // has changed since.
    if (day.get() == written && day_headlines::signature(episodes.get()) == signature) headline.set(made);
}

}  // namespace vesk
