/*
 * Holds the observable state of the history view, meaning the shown day with its visits, episodes
 * and headline, the list of days and today's pending counts, and keeps it in step with the store.
 * Store work is handed to serial as a guarded job, and a second function receives the Outcome and
 * updates the state, the address index, the search and the vectors. Several methods hand in a
 * change and then a reload, so they need the jobs to run in that order. Removals first stop
 * running work, then tell the purge handlers, then clean up and reload. Loads carry a generation
 * and the day they were made for, so a late result cannot overwrite a newer view.
 */
#include "core/history/history_model.h"

#include <algorithm>

#include <glib.h>

#include "core/base/main_loop.h"
#include "core/files/private_files.h"
#include "core/history/day_headlines.h"
#include "core/history/store_outcome.h"
#include "core/site/address.h"
#include "core/site/site_key.h"

namespace vesk {
namespace {

// An id that is not in the list is ignored; nothing is added.
void replaceByID(std::vector<HistoryVisit>& list, const HistoryVisit& visit) {
    for (auto& shown : list) {
        if (shown.id == visit.id) shown = visit;
    }
}

// The description goes through "%s", so a percent sign in it is not taken as a format.
void log(const std::string& description) {
    g_log_structured("Vesk", G_LOG_LEVEL_WARNING, "MESSAGE", "Vesk history storage: %s", description.c_str());
}

}  // namespace

// An index passed in is shared with its other owners; without one the model makes its own under
// index/vectors in the library. The initialisers of search_, timeline_ and vectors_ read store_,
// calendar_ and now_, so those members have to be declared ahead of them.
HistoryModel::HistoryModel(std::shared_ptr<HistoryStore> store, Preferences& preferences, Calendar calendar,
                           Clock clock, std::shared_ptr<EmbeddingIndex> embeddings)
    : store_(std::move(store)),
      preferences_(preferences),
      calendar_(std::move(calendar)),
      now_(std::move(clock)),
      settings_(preferences_),
      search_(*this, {store_, preferences_, calendar_, now_}),
      timeline_(*this, {store_, calendar_, now_}),
      vectors_(embeddings ? std::move(embeddings)
                          : std::make_shared<EmbeddingIndex>(store_->library().root() / "index" / "vectors",
                                                             EmbeddingModels::automatic)),
      tabs_(*this) {
    // Start of the span that markSensitive covers: visits from before this session are left out of
    // it.
    sessionStart_ = now_();
    todayStart_ = startOfToday();
    day.set(todayStart_);
    setInputFilter(ModelInputFilter::shared());
    auto life = life_.watch();
    // The store calls this from its queue, so the report is posted to the main loop before it
    // touches the model. The guard drops it when the model has gone in the meantime.
    auto hook = [this, life](const std::string& message) {
        main_loop::post(life.guard([this, message] {
            log(message);
            storageError.set(message);
        }));
    };
    store_->queue().async([store = store_.get(), hook] { store->onDamagedFile = hook; });
}

HistoryModel::~HistoryModel() {
    // On the store's own queue, so no job is reporting while the hook goes.
    store_->queue().async([store = store_.get()] { store->onDamagedFile = nullptr; });
}

Date HistoryModel::startOfToday() const { return calendar_.startOfDay(now_()); }

// Settings.

void HistoryModel::setAutoUpdateTimeline(bool value) {
    settings_.setAutoUpdateTimeline(value);
    // Turning it on may start the idle timer right away if enough visits are pending. Turning it
    // off cancels a waiting timer, not an update that already runs.
    if (value) scheduleAutomaticUpdate();
    else idleTask_.cancel();
}

void HistoryModel::setRetention(HistoryRetention value) {
    // Compared before the new value is stored, so choosing the same retention again starts no
    // removal.
    bool changed = value != retention.get();
    settings_.setRetention(value);
    if (changed) enforceRetention(true);
}

void HistoryModel::setInputFilter(ModelInputFilter& filter) {
    // Only the address is kept, so the filter has to live as long as the model uses it.
    inputFilter_ = &filter;
    if (intelligence_) intelligence_->setInputFilter(filter);
    // Dropping the earlier connection first keeps a replaced filter's detector from marking visits
    // here.
    sensitiveObservation_.cut();
    sensitiveObservation_ +=
        filter.detector().flagged().connect([this](const SiteOrigin& origin) { markSensitive(origin); });
}

// Lifecycle.

void HistoryModel::start() {
    // Has to be handed in ahead of the retention, index and load jobs below, which use the store
    // it prepares. A failure is shown, and those jobs are still handed in.
    serial(guarded([](HistoryStore& store) {
               store.prepare();
               return true;
           }),
           [this](Outcome<bool> outcome) {
               if (outcome.failed()) storageError.set("History could not be opened. " + outcome.error);
           });
    enforceRetention(false);
    // The hourly check notices a new day in a program left running. lastRetentionDay moves on only
    // after a run that did not fail, so a failed one is tried again an hour later.
    retentionTimer_.repeat(std::chrono::hours(1), [this] {
        if (lastRetentionDay.get() != startOfToday()) enforceRetention(true);
    });
    rebuildAddressIndex();
    reload();
}

void HistoryModel::reload(std::function<void()> done) { load(std::move(done)); }

void HistoryModel::opened() {
    // Each opening asks once more for a headline that failed before.
    bool retryHeadline = timeline_.forgetFailedHeadlines();
    // The checks wait for the load, because pendingVisits compares the visits and episodes held
    // here and these may be out of date until then. Pending visits that all carry a source do not
    // start an update.
    reload([this, retryHeadline] {
        if (autoUpdateTimeline.get() && day.get() == todayStart_) {
            auto pending = pendingVisits();
            if (std::any_of(pending.begin(), pending.end(), [](const HistoryVisit& v) { return !v.source; }))
                updateTimeline(day.get(), true);
        }
        if (retryHeadline) writeHeadlineIfNeeded();
    });
}

void HistoryModel::load(std::function<void()> done) {
    // Comes before day is read below, so a view that follows today loads the new day after
    // midnight.
    rollOver();
    // When a second load starts before the first has answered, the first one's number is no longer
    // current and its data is dropped. Its done still runs.
    auto generation = loadGeneration_.next();
    Date shown = day.get();
    Calendar calendar = calendar_;
    struct Loaded {
        std::vector<HistoryVisit> visits;
        std::optional<DaySummary> summary;
        std::vector<HistoryDay> days;
    };
    // Visits, summary and day list come from one job, so no other store job can slip between the
    // three reads.
    serial(guarded([shown, calendar](HistoryStore& store) {
               auto shownVisits = store.visits(shown, calendar);
               auto summary = store.daySummary(shown, calendar);
               return Loaded{std::move(shownVisits), std::move(summary), store.storedDays(calendar)};
           }),
           [this, generation, shown, done = std::move(done)](Outcome<Loaded> outcome) {
               bool current = loadGeneration_.isCurrent(generation) && shown == day.get();
               if (outcome.failed()) {
                   report("Couldn’t open this day in History.", outcome.error, outcome.outOfSpace);
                   // Set after a failure too, so loadedDay tells that the attempt for this day is
                   // over; the visits keep their earlier value.
                   if (current) loadedDay.set(shown);
               } else if (current) {
                   auto& loaded = *outcome.value;
                   visits.set(std::move(loaded.visits));
                   episodes.set(loaded.summary ? loaded.summary->episodes : std::vector<TimelineEpisode>{});
                   days.set(std::move(loaded.days));
                   headline.set(loaded.summary ? loaded.summary->headline : std::nullopt);
                   loadedDay.set(shown);
                   // With another day shown, the loaded visits say nothing about today, so today's
                   // counts need a read of their own. It takes done along, and the return keeps
                   // done from running twice.
                   if (shown != todayStart_) return refreshTodayPending(std::move(done));
                   setPendingCounts(pendingVisits());
               }
               if (done) done();
           });
}

void HistoryModel::shutdown() {
    // Timers and running work stop first, so nothing new is started while the last write is
    // prepared.
    retentionTimer_.cancel();
    idleTask_.cancel();
    timeline_.stopUpdate();
    search_.stop();
    timeline_.stopHeadline();
    vectors_.stop();
    // Foreground seconds still waiting are written before the program ends.
    if (auto batch = tabs_.takeForeground(); !batch.empty()) {
        // Goes straight to the queue, as no result has to come back to the model; the job catches
        // its own exceptions and logs them.
        store_->queue().async([store = store_.get(), batch] {
            try {
                store->addForeground(batch);
            } catch (const std::exception& error) {
                log(error.what());
            }
        });
    }
    // Comes last so that it covers the foreground batch queued above.
    store_->queue().flush();
}

std::int64_t HistoryModel::totalVisits() const {
    std::int64_t total = 0;
    // Adds up the day list in memory, so the total is as fresh as the last load plus what apply
    // has counted since.
    for (const auto& entry : days.get()) total += entry.visitCount;
    return total;
}

// Storage reports.

void HistoryModel::reportStorage(const std::string& message, const std::exception& error) {
    report(message, error.what(), isOutOfSpace(error));
}

void HistoryModel::report(const std::string& message, const std::string& description, bool outOfSpace) {
    // Logged each time, while a message equal to the last one shown is not set again. A visit
    // saved by record clears that memory, so the same trouble can be shown anew later.
    log(description);
    std::string shown = outOfSpace ? kOutOfSpace : message;
    if (shown == lastStorageMessage_) return;
    lastStorageMessage_ = shown;
    storageError.set(shown);
}

// Recording.

void HistoryModel::record(const PageVisit& visit) {
    // The checks run from cheap to costly, and a page that fails one is dropped without a report.
    // An address that does not parse counts as not recordable.
    if (!captureHistory.get()) return;
    if (visit.isAgent && !captureAgentVisits.get()) return;
    const std::string& url = visit.context.url;
    auto parts = parseAddress(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return;
    if (SiteKey::matchingRule(std::string_view(url), excludedSites.get())) return;
    // Built by value here, so the time is that of the visit and not of the job, and the job needs
    // nothing from the caller. An agent's visit gets the agent transition whatever it came with.
    // Either the page's own flag or the detector makes it sensitive; a missing flag counts as
    // false.
    HistoryStore::Visit request{
        url,
        visit.context.title,
        visit.context.text,
        now_(),
        visit.tabID,
        visit.openerTabID,
        visit.isAgent ? std::optional(VisitTransition::agent) : visit.transition,
        visit.context.isSensitive.value_or(false) || inputFilter_->detector().isSensitive(std::string_view(url))};
    serial(guarded([request](HistoryStore& store) { return store.append(request); }),
           [this](Outcome<HistoryVisit> outcome) {
               if (outcome.failed())
                   return report("Couldn’t save this page to History.", outcome.error, outcome.outOfSpace);
               // The stored visit is passed on, not the request, because the store decides whether
               // it is new or a repeat and fills in id and count.
               if (addressHistory) addressHistory->record(*outcome.value);
               apply(*outcome.value);
               lastStorageMessage_.reset();
               recordedHere.emit({*outcome.value});
           });
}

void HistoryModel::apply(const HistoryVisit& visit) {
    tabs_.visited(visit);
    // Before the day comparison: the first visit after midnight moves a view that follows today,
    // so the visit lands in the new day's list and not in yesterday's.
    rollOver();
    vectors_.add(visit);
    Date local = calendar_.startOfDay(visit.visitedAt);
    if (local == day.get()) {
        visits.update([&](std::vector<HistoryVisit>& shown) {
            auto same =
                std::find_if(shown.begin(), shown.end(), [&](const HistoryVisit& v) { return v.id == visit.id; });
            // A repeat comes back under a known id and replaces its row in place.
            if (same != shown.end()) {
                *same = visit;
                return;
            }
            // Keeps the list by time, equal times in order of arrival: a 9:10 visit goes after an
            // existing 9:10 and before 9:20.
            auto later = std::find_if(shown.begin(), shown.end(),
                                      [&](const HistoryVisit& v) { return v.visitedAt > visit.visitedAt; });
            shown.insert(later, visit);
        });
    }
    // A visitCount of 2 or more is a repeat of a visit counted earlier, so it changes neither the
    // day totals nor the pending counts.
    if (visit.visitCount != 1) return;
    days.update([&](std::vector<HistoryDay>& list) {
        // The list runs from newest to oldest. With 10 May and 8 May present, a visit of 9 May
        // stops at 8 May and is inserted before it.
        auto entry = std::find_if(list.begin(), list.end(), [&](const HistoryDay& d) { return d.day <= local; });
        if (entry != list.end() && entry->day == local) entry->visitCount += 1;
        else list.insert(entry, {local, 1});
    });
    if (local != todayStart_) return;
    todayPendingCount.set(todayPendingCount.get() + 1);
    // Visits that carry a source count as pending but not toward the threshold of the automatic
    // update.
    if (!visit.source) ++todayOwnPendingCount_;
    scheduleAutomaticUpdate();
}

void HistoryModel::replace(const std::vector<HistoryVisit>& changed) {
    if (changed.empty()) return;
    // The whole batch goes in one update of visits; changed visits of other days find no row
    // there.
    visits.update([&](auto& list) {
        for (const auto& visit : changed) replaceByID(list, visit);
    });
    search_.replace(changed);
}

void HistoryModel::recordForeground(const std::string& tabID, const std::string& url, double seconds) {
    tabs_.addForeground(tabID, url, seconds);
}

void HistoryModel::flushForeground(std::function<void()> done) {
    auto batch = tabs_.takeForeground();
    // An empty batch still goes through serial, so done keeps its place behind the jobs handed in
    // earlier. stopWorkBeforeRemoving relies on this call for its first step.
    serial(guarded([batch](HistoryStore& store) {
               return batch.empty() ? std::vector<HistoryVisit>{} : store.addForeground(batch);
           }),
           [this, done = std::move(done)](Outcome<std::vector<HistoryVisit>> outcome) {
               if (outcome.failed()) report("Couldn’t save this page to History.", outcome.error, outcome.outOfSpace);
               else replace(*outcome.value);
               if (done) done();
           });
}

void HistoryModel::markSensitive(const SiteOrigin& origin) {
    Date since = sessionStart_;
    // The end is fixed now, so visits made while the job waits fall outside the span.
    Date until = now_();
    serial(guarded([origin, since, until](HistoryStore& store) { return store.markSensitive(origin, since, until); }),
           [this](Outcome<std::vector<HistoryVisit>> outcome) {
               if (outcome.failed())
                   return report("Couldn’t save changes to History.", outcome.error, outcome.outOfSpace);
               std::set<std::string> ids;
               for (const auto& visit : *outcome.value) ids.insert(visit.id);
               // Visits that became sensitive lose their vectors but stay in history; their rows
               // are replaced and sent to listeners again in the new state.
               purgeEmbeddings(ids);
               replace(*outcome.value);
               recordedHere.emit(*outcome.value);
           });
}

// Vectors.

void HistoryModel::purgeEmbeddings(const std::set<std::string>& ids) {
    if (ids.empty()) return;
    tabs_.forget(ids);
    vectors_.remove(ids);
}

// The handlers one after the other, each awaited; then `then`, unless the model is gone.
void HistoryModel::notify(const HistoryPurge& purge, std::function<void()> then) {
    purgedHere.emit(purge);
    // The function refers to itself weakly, since a strong reference would keep it alive for good.
    // What holds it between steps is the callback given to a handler. With two handlers the index
    // goes 0, 1, 2, and at 2 then runs; a handler that does not call back ends the chain there.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = life_.guard([this, purge, then = std::move(then), weakNext = std::weak_ptr(next)](std::size_t index) {
        if (index >= purgeHandlers.size()) return then();
        auto keep = weakNext.lock();
        purgeHandlers[index](purge, [keep, index] { (*keep)(index + 1); });
    });
    (*next)(0);
}

void HistoryModel::rebuildAddressIndex() {
    serial(guarded([](HistoryStore& store) { return store.addressRows(); }),
           [this](Outcome<std::vector<AddressIndexRow>> outcome) {
               // A failed read leaves the address index as it was.
               if (!outcome.failed() && addressHistory) addressHistory->build(std::move(*outcome.value));
           });
}

// Removal.

std::function<void()> HistoryModel::removeFromHistory(const std::string& address) {
    // Hidden at once, so the address stops being offered before the store has answered.
    if (addressHistory) addressHistory->hide(address);
    // Shared with the returned undo function: the removal fills it, and undo reads it later.
    auto removed = std::make_shared<std::vector<HistoryVisit>>();
    serial(guarded([address](HistoryStore& store) { return store.removeVisitsOfAddress(address); }),
           [this, removed](Outcome<HistoryStore::AddressRemoval> outcome) {
               if (outcome.failed())
                   return report("Couldn’t remove this page from History.", outcome.error, outcome.outOfSpace);
               *removed = outcome.value->visits;
               removedHere.emit(*removed);
               const auto& ids = outcome.value->removal.ids;
               purgeEmbeddings(ids);
               auto gone = [&](const HistoryVisit& v) { return ids.count(v.id) > 0; };
               visits.update([&](auto& list) { std::erase_if(list, gone); });
               search_.drop(ids);
           });
    // Handed in behind the removal, so it reads the store without the removed visits.
    reload();
    return life_.guard([this, removed] {
        // A copy of what this run puts back, taken inside the job. An undo handed in right after
        // the removal thus sees the list as it is when its turn comes, and the callback reports
        // exactly the visits restored.
        auto restoring = std::make_shared<std::vector<HistoryVisit>>();
        serial(guarded([removed, restoring](HistoryStore& store) {
                   *restoring = *removed;
                   if (!restoring->empty()) store.restoreVisits(*restoring);
                   return true;
               }),
               [this, removed, restoring](Outcome<bool> outcome) {
                   if (outcome.failed())
                       return report("Couldn’t put this page back in History.", outcome.error, outcome.outOfSpace);
                   if (restoring->empty()) return;
                   if (addressHistory) addressHistory->restore(*restoring);
                   for (const auto& visit : *restoring) vectors_.add(visit);
                   recordedHere.emit(*restoring);
                   // Emptied after success so that another call finds nothing to restore; after a
                   // failure the visits stay and undo can be tried again.
                   removed->clear();
               });
        reload();
    });
}

std::function<void()> HistoryModel::removeVisit(const HistoryVisit& visit) {
    auto removed = std::make_shared<std::vector<HistoryVisit>>();
    // The row goes before the store answers; if the removal fails, the reload below brings it
    // back.
    visits.update([&](auto& list) { std::erase_if(list, [&](const HistoryVisit& v) { return v.id == visit.id; }); });
    serial(guarded([visit](HistoryStore& store) { return store.removeVisit(visit); }),
           [this, removed](Outcome<HistoryStore::AddressRemoval> outcome) {
               if (outcome.failed()) {
                   reload();
                   return report("Couldn’t remove this page from History.", outcome.error, outcome.outOfSpace);
               }
               *removed = outcome.value->visits;
               removedHere.emit(*removed);
               const auto& ids = outcome.value->removal.ids;
               purgeEmbeddings(ids);
               search_.drop(ids);
               // Rebuilt from the store rather than hiding the address, as other visits to the
               // same page may remain.
               if (!ids.empty()) rebuildAddressIndex();
               reload();
           });
    return life_.guard([this, removed] {
        serial(guarded([removed](HistoryStore& store) {
                   if (!removed->empty()) store.restoreVisits(*removed);
                   return true;
               }),
               [this, removed](Outcome<bool> outcome) {
                   if (outcome.failed())
                       return report("Couldn’t put this page back in History.", outcome.error, outcome.outOfSpace);
                   // Nothing was removed, or an earlier undo has already put it back.
                   if (removed->empty()) return;
                   for (const auto& each : *removed) vectors_.add(each);
                   recordedHere.emit(*removed);
                   removed->clear();
                   rebuildAddressIndex();
                   reload();
               });
    });
}

void HistoryModel::clear(Date date, bool keptPassages, std::function<void(std::int64_t)> done) {
    Date local = calendar_.startOfDay(date);
    Calendar calendar = calendar_;
    // An update or headline still being made for this day could write its summary again after the
    // removal, so both are stopped first. The waiting foreground seconds are handed in before the
    // removal job as well.
    timeline_.stopUpdateOf(local);
    if (day.get() == local) timeline_.stopHeadline();
    flushForeground();
    serial(guarded([local, calendar](HistoryStore& store) { return store.removeDay(local, calendar); }),
           [this, local, keptPassages, done = std::move(done)](Outcome<HistoryRemoval> outcome) {
               HistoryRemoval removal;
               if (outcome.failed()) report("Couldn’t clear this day.", outcome.error, outcome.outOfSpace);
               else removal = *outcome.value;
               purgeEmbeddings(removal.ids);
               // The handlers finish before the reload, so the view is refreshed after they have
               // dropped their part of the day.
               notify({HistoryPurge::Day{calendar_.dayInterval(local), removal.ids, keptPassages}},
                      [this, local, done, count = removal.visits] {
                          if (day.get() == local) headline.set(std::nullopt);
                          if (count > 0) rebuildAddressIndex();
                          reload([this, local, done, count] {
                              auto finish = [done, count] {
                                  if (done) done(count);
                              };
                              // A load overtaken by a newer one leaves the pending counts alone,
                              // so for today they are read again before done gets its number.
                              if (local == todayStart_) return refreshTodayPending(finish);
                              finish();
                          });
                      });
           });
}

void HistoryModel::finishRemoval(const HistoryPurge& purge, const HistoryRemoval& removal, bool all,
                                 std::function<void()> done) {
    // Other holders of history data purge first, then the model's own indexes, and the reload
    // shows the result of both.
    notify(purge, [this, removal, all, done = std::move(done)]() mutable {
        cleanUpAfterRemoval(removal, all);
        reload(std::move(done));
    });
}

void HistoryModel::cleanUpAfterRemoval(const HistoryRemoval& removal, bool all) {
    // When everything goes, the indexes are emptied whole instead of id by id.
    if (all) {
        tabs_.forgetAll();
        vectors_.removeAll();
    } else {
        purgeEmbeddings(removal.ids);
    }
    // Results on screen could still list visits that are gone.
    clearSearch();
    rebuildAddressIndex();
}

// Calls itself from the job's callback until next returns nothing, so one batch is fetched and
// merged at a time and other work can run in between. The address index and the view are refreshed
// once, at the end. A failed batch is reported and the following one is still taken.
void HistoryModel::mergeSynced(std::function<std::optional<SyncedVisits>()> next, std::function<void()> done) {
    std::optional<SyncedVisits> batch = next();
    if (!batch) {
        rebuildAddressIndex();
        return reload(std::move(done));
    }
    // Visits older than this machine keeps stay out, as its own old visits go.
    if (std::optional<Date> cutoff = retentionCutoff())
        std::erase_if(batch->putting, [&](const HistoryVisit& visit) { return visit.lastVisitedAt < *cutoff; });
    serial(
        guarded(
            [batch = std::move(*batch)](HistoryStore& store) mutable { return store.mergeSynced(std::move(batch)); }),
        [this, next = std::move(next), done = std::move(done)](Outcome<HistoryRemoval> outcome) mutable {
            if (outcome.failed())
                report("Couldn’t add visits from your other machines to History.", outcome.error, outcome.outOfSpace);
            else purgeEmbeddings(outcome.value->ids);
            mergeSynced(std::move(next), std::move(done));
        });
}

void HistoryModel::hostsVisitedSince(Date since, std::function<void(std::optional<std::set<std::string>>)> done) {
    serial(guarded([since](HistoryStore& store) { return store.hostsVisitedSince(since); }),
           [done = std::move(done)](Outcome<std::set<std::string>> outcome) {
               // No value means the read failed; an empty set means no host was visited.
               done(outcome.failed() ? std::nullopt : std::optional(*outcome.value));
           });
}

void HistoryModel::clear(std::optional<Date> since, RemovalDone done) {
    stopWorkBeforeRemoving([this, since, done = std::move(done)]() mutable {
        Calendar calendar = calendar_;
        serial(guarded([since, calendar](HistoryStore& store) { return store.removeVisits(since, calendar); }),
               [this, since, done = std::move(done)](Outcome<HistoryRemoval> outcome) {
                   if (outcome.failed()) {
                       // With nobody to hand it to, the failure is reported like any other.
                       if (done) return done(std::nullopt, outcome.error);
                       return report("Couldn’t clear History.", outcome.error, outcome.outOfSpace);
                   }
                   auto removal = *outcome.value;
                   // A missing since means the whole history, which finishRemoval receives as all
                   // being true.
                   finishRemoval({HistoryPurge::Since{since}}, removal, !since, [done, removal] {
                       if (done) done(removal, std::nullopt);
                   });
               });
    });
}

void HistoryModel::removeHistory(const std::string& site, RemovalDone done) {
    auto key = SiteKey::normalized(site);
    // Text that gives no site key matches nothing: done gets an empty removal and no error, and
    // running work is not disturbed.
    if (!key) {
        if (done) done(HistoryRemoval{}, std::nullopt);
        return;
    }
    stopWorkBeforeRemoving([this, key = *key, done = std::move(done)]() mutable {
        serial(guarded([key](HistoryStore& store) { return store.removeVisits(key); }),
               [this, key, done = std::move(done)](Outcome<HistoryRemoval> outcome) {
                   if (outcome.failed()) {
                       if (done) return done(std::nullopt, outcome.error);
                       return report("Couldn’t remove " + key + " from History.", outcome.error, outcome.outOfSpace);
                   }
                   auto removal = *outcome.value;
                   finishRemoval({HistoryPurge::Site{key}}, removal, false, [done, removal] {
                       if (done) done(removal, std::nullopt);
                   });
               });
    });
}

void HistoryModel::removeVisits(const std::string& site, std::function<void(std::optional<std::int64_t>)> done) {
    removeHistory(site, [this, site, done = std::move(done)](std::optional<HistoryRemoval> removal,
                                                             std::optional<std::string> error) {
        // removeHistory leaves reporting to whoever passes a done, and this method does, so the
        // message is set here. Just the error's text arrives, hence the fixed false for running
        // out of space.
        if (error) report("Couldn’t delete the saved pages from " + site + ".", *error, false);
        if (!done) return;
        if (error) return done(std::nullopt);
        done(removal ? removal->visits : 0);
    });
}

void HistoryModel::stopWorkBeforeRemoving(std::function<void()> next) {
    // The foreground seconds are written while their visits still exist. After that the timer, the
    // search and the timeline update stop, and next is handed to stopUpdate so that the removal
    // follows the end of the update.
    flushForeground(life_.guard([this, next = std::move(next)] {
        idleTask_.cancel();
        search_.stop();
        timeline_.stopUpdate(next);
    }));
}

std::optional<Date> HistoryModel::retentionCutoff() const {
    return settings_.retentionCutoff(calendar_, startOfToday());
}

void HistoryModel::enforceRetention(bool reloading, std::function<void()> done) {
    // Taken before the job starts, so a run that crosses midnight counts for the day it began on
    // and the new day gets its own.
    Date today = startOfToday();
    std::optional<Date> cutoff = retentionCutoff();
    // No cutoff means nothing expires, and the day is marked as done so the hourly timer does not
    // ask again.
    if (!cutoff) {
        lastRetentionDay.set(today);
        if (done) done();
        return;
    }
    Calendar calendar = calendar_;
    serial(guarded([cutoff = *cutoff, calendar](HistoryStore& store) {
               return store.removeVisitsBefore(cutoff, calendar);
           }),
           [this, cutoff = *cutoff, today, reloading, done = std::move(done)](Outcome<HistoryRemoval> outcome) {
               if (outcome.failed()) {
                   storageError.set("Old history could not be removed. " + outcome.error);
                   if (done) done();
                   return;
               }
               notify({HistoryPurge::Before{cutoff}}, [this, removal = *outcome.value, today, reloading, done] {
                   purgeEmbeddings(removal.ids);
                   lastRetentionDay.set(today);
                   // Days that could not be read are named but do not fail the run:
                   // lastRetentionDay has moved on, and the visits that were removed are still
                   // purged.
                   if (!removal.problems.empty()) {
                       std::string lines;
                       for (const auto& line : removal.problems) lines += (lines.empty() ? "" : " ") + line;
                       storageError.set(
                           "Some days are older than your history setting but could not be read, so "
                           "they were kept. " +
                           lines);
                   }
                   if (removal.visits > 0) rebuildAddressIndex();
                   // start passes false because it reloads by itself. Timelines can go without any
                   // visit going, so either count is reason enough.
                   if (reloading && (removal.visits > 0 || removal.timelines > 0)) return reload(done);
                   if (done) done();
               });
           });
}

// The shown day, today's pending visits, and when the timeline writer is asked to update a day.
namespace {

std::chrono::milliseconds milliseconds(double seconds) {
    // Negative input becomes 0, and 0.25 seconds becomes 250 milliseconds; a fraction of a
    // millisecond is cut off.
    return std::chrono::milliseconds(std::int64_t(std::max(0.0, seconds) * 1000));
}

}  // namespace

void HistoryModel::setClient(IntelligenceClient& client) {
    // This destroys the earlier object, to which search_ and timeline_ were given plain pointers,
    // so both have to be pointed at the new one right after.
    intelligence_ = std::make_unique<BrowsingIntelligence>(client, *inputFilter_);
    search_.setIntelligence(intelligence_.get());
    timeline_.setIntelligence(intelligence_.get());
}

// Days.

void HistoryModel::select(Date date) {
    Date start = calendar_.startOfDay(date);
    // Brings todayStart_ up to date before it decides whether the view follows today from now on.
    rollOver();
    followsToday_ = start == todayStart_;
    if (start == day.get()) return;
    day.set(start);
    // Cleared at once, so the new day does not appear with the old day's rows while the load runs.
    visits.set({});
    episodes.set({});
    headline.set(std::nullopt);
    reload();
}

void HistoryModel::rollOver() {
    Date today = startOfToday();
    // Called from load, apply and select; on the same day it ends here.
    if (today == todayStart_) return;
    todayStart_ = today;
    // These counts belonged to the day that has ended.
    todayPendingCount.set(0);
    todayOwnPendingCount_ = 0;
    // Someone who picked an older day stays there; a view that follows today moves along. Nothing
    // is read here, so filling the new day is up to the caller.
    if (!followsToday_ || day.get() == today) return;
    day.set(today);
    visits.set({});
    episodes.set({});
    headline.set(std::nullopt);
}

// Compares the shown day's lists, so the result concerns today only while today is shown.
std::vector<HistoryVisit> HistoryModel::pendingVisits() const { return unlistedVisits(visits.get(), episodes.get()); }

void HistoryModel::setPendingCounts(const std::vector<HistoryVisit>& pending) {
    todayPendingCount.set(std::int64_t(pending.size()));
    todayOwnPendingCount_ =
        std::count_if(pending.begin(), pending.end(), [](const HistoryVisit& v) { return !v.source; });
}

void HistoryModel::refreshTodayPending(std::function<void()> done) {
    Date today = todayStart_;
    Calendar calendar = calendar_;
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
               // If the day changed while the job ran, the counts are yesterday's and are dropped.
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
    // A new visit restarts the wait, so the update comes after a pause of idleDelay and not in the
    // middle of browsing.
    idleTask_.cancel();
    if (!autoUpdateTimeline.get() || todayOwnPendingCount_ < kAutomaticThreshold) return;
    idleTask_.once(milliseconds(idleDelay), [this] {
        // Checked again on firing, since the setting or the count may have changed during the
        // wait.
        if (autoUpdateTimeline.get() && todayOwnPendingCount_ >= kAutomaticThreshold) updateTimeline(todayStart_, true);
    });
}

void HistoryModel::updateTimeline(Date date, bool automatic) {
    Date target = calendar_.startOfDay(date);
    // The lists in memory belong to the shown day; for today behind another day the kept count
    // stands in.
    auto count = target == day.get() ? std::int64_t(pendingVisits().size()) : todayPendingCount.get();
    timeline_.update(target, automatic, count);
}

void HistoryModel::episodesPlaced(Date placed, const std::vector<TimelineEpisode>& list) {
    // Episodes for a day no longer shown are ignored here; selecting that day loads them from the
    // store.
    if (placed == day.get()) episodes.set(list);
}

void HistoryModel::headlineWritten(Date written, const std::string& signature, const DayHeadline& made) {
    // The headline is shown only if the episodes on screen still have the signature it was written
    // for, the same test DaySummaries::saveHeadline makes on the stored ones.
    if (day.get() == written && day_headlines::signature(episodes.get()) == signature) headline.set(made);
}

}  // namespace vesk
