#include "core/import/browser_importer.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <system_error>

#include <sqlite3.h>

#include "core/base/main_loop.h"
#include "core/browser/browser_session.h"
#include "core/files/private_files.h"
#include "core/history/history_model.h"
#include "core/import/firefox_bookmarks.h"
#include "core/import/history_import_reader.h"
#include "core/import/import_files.h"
#include "core/import/sqlite_database.h"
#include "core/site/site_key.h"
#include "core/wording/numbers.h"

namespace vesk {
namespace {

// A value made on another thread, or the error that stopped it.
template <class T>
struct Attempt {
    std::optional<T> value;
    std::exception_ptr error;
};

template <class Work>
auto attempt(Work&& work) -> Attempt<decltype(work())> {
    try {
        return {work(), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

std::string counted(std::int64_t count, const char* one, const char* many) {
    return vesk_number::whole(count) + " " + (count == 1 ? one : many);
}

std::vector<ImportedBookmark> readBookmarks(const ImportSource& source, const std::string& copiesFolder,
                                            const FirefoxBookmarks::Stopped& stopped) {
    std::vector<ImportedBookmark> all;
    for (const auto& file : source.bookmarkFiles) {
        std::vector<ImportedBookmark> read;
        if (source.browser == ImportBrowser::firefox) {
            read = FirefoxBookmarks::read(file, copiesFolder, stopped);
        } else {
            try {
                read = ChromiumBookmarks::read(ImportFiles::read(file, BrowserImporter::kBookmarkFileLimit));
            } catch (const ImportFileError& error) {
                throw ImportError::unreadableBookmarks(error.what());
            }
        }
        all.insert(all.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    }
    return all;
}

void makeCopiesFolder(const std::string& folder) {
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
}

std::optional<Date> earliestVisit(HistoryRetention retention, Date now, const Calendar& calendar) {
    int days = 0;
    switch (retention) {
        case HistoryRetention::forever: return std::nullopt;
        case HistoryRetention::oneYear: days = 365; break;
        case HistoryRetention::ninetyDays: days = 90; break;
        case HistoryRetention::thirtyDays: days = 30; break;
    }
    return calendar.addingDays(calendar.startOfDay(now), -days);
}

}  // namespace

ImportKinds ImportKinds::offered(const ImportSource& source) {
    ImportKinds kinds;
    if (!source.bookmarkFiles.empty()) kinds = kinds | bookmarks();
    if (source.historyFile) kinds = kinds | history();
    return kinds;
}

std::string ImportKinds::contentsLine() const {
    if (contains(all())) return "Bookmarks and history";
    if (contains(bookmarks())) return "Bookmarks";
    if (contains(history())) return "History";
    return "Nothing to import";
}

std::string ImportProgress::status() const {
    const std::string& title = source.title;
    switch (step) {
        case Step::bookmarks: return "Importing " + title + " bookmarks\u2026";
        case Step::preparingHistory: return "Opening " + title + " history\u2026";
        case Step::history: break;
    }
    std::string read = vesk_number::whole(visitsRead);
    std::string visits = visitsTotal ? read + " of " + vesk_number::whole(*visitsTotal) + " visits" : read + " visits";
    return "Reading " + title + " history: " + visits + ", " +
           counted(static_cast<std::int64_t>(days.size()), "day", "days") + ".";
}

std::optional<double> ImportProgress::fraction() const {
    if (!visitsTotal) return std::nullopt;
    if (*visitsTotal <= 0) return 1.0;
    return std::min(1.0, static_cast<double>(visitsRead) / static_cast<double>(*visitsTotal));
}

std::int64_t ImportResult::daysAdded() const {
    return std::count_if(days.begin(), days.end(), [](const ImportDayCount& day) { return day.added >= 1; });
}

std::string ImportResult::summary() const {
    const std::string& title = source.title;
    std::string parts;
    if (bookmarks.added >= 1) parts = counted(bookmarks.added, "bookmark", "bookmarks");
    if (visitsAdded > 0) {
        if (!parts.empty()) parts += " and ";
        parts += counted(visitsAdded, "visit", "visits") + " over " + counted(daysAdded(), "day", "days");
    }
    if (failure) return parts.empty() ? *failure : "Imported " + parts + " from " + title + ". " + *failure;
    if (cancelled) {
        return parts.empty() ? "Import from " + title + " stopped. Import again to continue."
                             : "Import from " + title + " stopped after " + parts + ". Import again to add the rest.";
    }
    if (!parts.empty()) {
        std::string text = "Imported " + parts + " from " + title + ".";
        if (bookmarks.added >= 1) text += " Your bookmarks are in the Bookmarks menu.";
        return text;
    }
    std::string what;
    if (kinds == ImportKinds::bookmarks() || !source.historyFile) {
        what = "bookmarks are";
    } else if (kinds == ImportKinds::history()) {
        what = "history is";
    } else {
        what = source.bookmarkFiles.empty() ? "history is" : "bookmarks and history are";
    }
    return "Your " + title + " " + what + " already in Vesk.";
}

// One batch as the read queue hands it over: nothing at the end. The prepare queue then cuts and
// groups its visits as the store keeps them.
struct BrowserImporter::ReadBatch {
    std::optional<std::vector<ImportedVisit>> read;
    std::optional<PreparedImport> visits;
    std::int64_t count = 0;
    std::int64_t excluded = 0;
    std::vector<std::pair<Date, std::int64_t>> days;
};

// The reader's one-day batches on the read queue, with the one that did not fit the last group.
struct BrowserImporter::DayBatches {
    std::shared_ptr<HistoryImportReader> reader;
    std::optional<std::vector<ImportedVisit>> heldBack;
    std::int64_t heldBackExcluded = 0;
    // A read error after some days were taken: those days are handed over first.
    std::exception_ptr heldError;
};

BrowserImporter::ReadBatch BrowserImporter::readNext(DayBatches& reading, const Calendar& calendar) {
    if (auto error = std::exchange(reading.heldError, nullptr)) std::rethrow_exception(error);
    auto& reader = *reading.reader;
    ReadBatch read;
    std::vector<ImportedVisit> visits;
    auto take = [&](std::vector<ImportedVisit>&& day, std::int64_t excluded) {
        if (visits.empty()) {
            visits = std::move(day);
        } else {
            // Days join up to the batch's limit: room for all of it at the first join.
            if (visits.capacity() < static_cast<std::size_t>(reader.batchLimit()))
                visits.reserve(static_cast<std::size_t>(reader.batchLimit()));
            std::move(day.begin(), day.end(), std::back_inserter(visits));
        }
        read.excluded += excluded;
    };
    if (reading.heldBack) {
        take(std::move(*reading.heldBack), reading.heldBackExcluded);
        reading.heldBack.reset();
    }
    while (static_cast<int>(visits.size()) < reader.batchLimit()) {
        std::int64_t before = reader.excluded();
        std::optional<std::vector<ImportedVisit>> day;
        try {
            day = reader.nextBatch();
        } catch (...) {
            if (visits.empty()) throw;
            reading.heldError = std::current_exception();
            break;
        }
        std::int64_t excluded = reader.excluded() - before;
        if (!day) {
            read.excluded += excluded;
            break;
        }
        if (!visits.empty() && visits.size() + day->size() > static_cast<std::size_t>(reader.batchLimit())) {
            reading.heldBack = std::move(day);
            reading.heldBackExcluded = excluded;
            break;
        }
        take(std::move(*day), excluded);
    }
    if (!visits.empty()) {
        std::map<Date, std::int64_t> days;
        DayLookup lookup(calendar);
        for (const auto& visit : visits) ++days[lookup.startOfDay(visit.visitedAt)];
        read.days.assign(days.begin(), days.end());
        read.count = static_cast<std::int64_t>(visits.size());
        read.read = std::move(visits);
    }
    return read;
}

struct BrowserImporter::Run {
    ImportSource source;
    ImportKinds kinds;
    // Set on the main loop; the history store looks at it before taking a batch.
    std::atomic<bool> cancelled{false};
    // Set by the history store when a batch failed: the batches behind it are not taken.
    std::atomic<bool> storeFailed{false};
    // The reader and its held-back day: made, read and closed on the read queue only.
    DayBatches batches;
    // The history is opened beside the bookmarks; its opening waits here until they are added.
    std::optional<Attempt<bool>> opened;
    // Its rows are counted on a queue of their own while batches are read.
    bool counting = false;
    std::optional<Attempt<std::int64_t>> counted;
    bool historyNext = false;
    // Once asked to finish, the run ends when its count does.
    bool finishing = false;
    std::atomic<bool> over{false};
    // The history phase, main loop only: a batch being read, batches read ahead while the bookmarks
    // are added, batches with the store, how reading ended.
    bool reading = false;
    int preparing = 0;
    std::deque<std::shared_ptr<ReadBatch>> waiting;
    int storing = 0;
    bool readEnded = false;
    bool failed = false;
    bool ending = false;
    std::exception_ptr readError;
};

namespace {

// Batches handed to the history store at once: the next ones wait there while the one before is stored.
constexpr int kBatchesStoring = 3;

}  // namespace

BrowserImporter::BrowserImporter(std::shared_ptr<BrowserSession> session, HistoryModel& history,
                                 ImportLocations locations, std::string copiesFolder, Calendar calendar, Clock now)
    : session_(std::move(session)),
      history_(history),
      locations_(std::move(locations)),
      copiesFolder_(std::move(copiesFolder)),
      calendar_(std::move(calendar)),
      now_(std::move(now)) {}

BrowserImporter::~BrowserImporter() { shutdown(); }

void BrowserImporter::refresh(std::function<void()> done) {
    isDiscovering.set(true);
    queue_.async([locations = locations_] { return ImportDiscovery::sources(locations); },
                 life_.guard([this, done = std::move(done)](std::vector<ImportSource> found) {
                     sources.set(std::move(found));
                     isDiscovering.set(false);
                     if (done) done();
                 }));
}

bool BrowserImporter::start(const ImportSource& source, ImportKinds kinds) {
    if (run_ || shutDown_ || source.access.state != ImportAccess::State::ready) return false;
    kinds = kinds & ImportKinds::offered(source);
    if (kinds.empty()) return false;

    running_ = ImportResult{.source = source, .kinds = kinds};
    run_ = std::make_shared<Run>();
    run_->source = source;
    run_->kinds = kinds;
    bool withBookmarks = kinds.contains(ImportKinds::bookmarks());
    progress.set(ImportProgress{.source = source,
                                .kinds = kinds,
                                .step = withBookmarks ? ImportProgress::Step::bookmarks
                                                      : ImportProgress::Step::preparingHistory});
    auto life = life_.watch();
    main_loop::post([this, life, run = run_, withBookmarks] {
        if (life.isOver() || !goesOn(run)) return;
        if (run->kinds.contains(ImportKinds::history())) openHistory(run);
        if (withBookmarks) {
            importBookmarks(run);
        } else {
            importHistory(run);
        }
    });
    return true;
}

void BrowserImporter::stop() {
    if (run_) run_->cancelled = true;
}

void BrowserImporter::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (auto run = std::exchange(run_, nullptr)) {
        run->cancelled = true;
        run->over = true;
        // The count stops at its next check; the reader is closed only after it.
        countQueue_.flush();
        // After any job already queued, so a reader opened meanwhile is closed too.
        queue_.async([run] {
            if (run->batches.reader) run->batches.reader->close();
        });
    }
    bookmarkQueue_.flush();
    prepareQueue_.flush();
    queue_.flush();
}

bool BrowserImporter::goesOn(const std::shared_ptr<Run>& run) { return !shutDown_ && run == run_; }

void BrowserImporter::importBookmarks(const std::shared_ptr<Run>& run) {
    auto life = life_.watch();
    bookmarkQueue_.async(
        [run, copies = copiesFolder_] {
            auto stopped = [&run] { return run->cancelled.load(); };
            return attempt([&] { return bookmarkCandidates(readBookmarks(run->source, copies, stopped)); });
        },
        [this, life, run](Attempt<std::vector<std::optional<Bookmark>>> read) {
            if (life.isOver() || !goesOn(run)) return;
            if (read.error) {
                fail(run, read.error, ImportKinds::bookmarks());
                return finish(run);
            }
            if (run->cancelled) {
                running_->cancelled = true;
                return finish(run);
            }
            BookmarkImportCount count = addBookmarks(*session_, std::move(*read.value), run->source.id);
            running_->bookmarks = count;
            progress.update([&](auto& shown) {
                if (shown) shown->bookmarksAdded = count.added;
            });
            if (!goesOn(run)) return;
            if (run->kinds.contains(ImportKinds::history())) return importHistory(run);
            finish(run);
        });
}

void BrowserImporter::openHistory(const std::shared_ptr<Run>& run) {
    std::optional<Date> since = earliestVisit(history_.retention.get(), now_(), calendar_);
    HistoryImportReader::ExclusionTest isExcluded = [](const std::string&) { return false; };
    if (auto sites = history_.excludedSites.get(); !sites.empty()) {
        isExcluded = [sites = std::move(sites)](const std::string& url) {
            return SiteKey::matchingRule(std::string_view(url), sites).has_value();
        };
    }
    auto life = life_.watch();
    queue_.async(
        [run, file = *run->source.historyFile, copies = copiesFolder_, since, limit = batchLimit,
         isExcluded = std::move(isExcluded)] {
            return attempt([&] {
                makeCopiesFolder(copies);
                // At quit the copy, the count and the batch under way stop. The run holds the reader,
                // so the reader's test holds the run weakly.
                auto quitting = [weak = std::weak_ptr<Run>(run)] {
                    auto held = weak.lock();
                    return !held || held->over.load();
                };
                constexpr auto apart = HistoryImportReader::Counting::apart;
                run->batches.reader =
                    run->source.browser == ImportBrowser::firefox
                        ? HistoryImportReader::firefox(file, copies, since, limit, isExcluded, quitting, apart)
                        : HistoryImportReader::chromium(file, copies, since, limit, isExcluded, quitting, apart);
                if (run->over) run->batches.reader->close();
                return true;
            });
        },
        [this, life, run](Attempt<bool> opened) {
            if (life.isOver() || !goesOn(run)) return;
            bool readable = !opened.error && !run->finishing;
            run->opened = std::move(opened);
            if (run->historyNext) return readHistory(run);
            if (!readable) return;
            countHistory(run);
            continueHistory(run);
        });
}

void BrowserImporter::countHistory(const std::shared_ptr<Run>& run) {
    auto life = life_.watch();
    run->counting = true;
    run->counted.reset();
    countQueue_.async(
        [run, reader = run->batches.reader] {
            return attempt([&] { return reader->countApart([&run] { return run->over || run->cancelled; }); });
        },
        [this, life, run](Attempt<std::int64_t> counted) {
            if (life.isOver() || !goesOn(run)) return;
            run->counting = false;
            run->counted = std::move(counted);
            if (run->finishing) return finish(run);
            showTotal(run);
            continueHistory(run);
        });
}

void BrowserImporter::showTotal(const std::shared_ptr<Run>& run) {
    if (!run->historyNext || !run->counted || run->ending) return;
    if (run->counted->error) {
        // A count stopped by Stop is no failure.
        if (!run->cancelled && !run->failed) {
            run->failed = true;
            fail(run, run->counted->error, ImportKinds::history());
        }
        return;
    }
    progress.update([&](auto& shown) {
        if (!shown || shown->step == ImportProgress::Step::history) return;
        shown->visitsTotal = *run->counted->value;
        shown->step = ImportProgress::Step::history;
    });
}

void BrowserImporter::importHistory(const std::shared_ptr<Run>& run) {
    progress.update([](auto& shown) {
        if (shown) shown->step = ImportProgress::Step::preparingHistory;
    });
    run->historyNext = true;
    if (run->opened) readHistory(run);
}

void BrowserImporter::readHistory(const std::shared_ptr<Run>& run) {
    Attempt<bool> opened = std::move(*run->opened);
    if (opened.error) {
        fail(run, opened.error, ImportKinds::history());
        return finish(run);
    }
    if (!run->counting && !run->counted) countHistory(run);
    showTotal(run);
    continueHistory(run);
}

void BrowserImporter::readBatch(const std::shared_ptr<Run>& run) {
    auto life = life_.watch();
    run->reading = true;
    queue_.async([run, calendar = calendar_] { return attempt([&] { return readNext(run->batches, calendar); }); },
                 [this, life, run](Attempt<ReadBatch> read) {
                     if (life.isOver() || !goesOn(run)) return;
                     run->reading = false;
                     if (read.error || !read.value->read) {
                         run->readError = read.error;
                         run->readEnded = true;
                     } else {
                         prepareBatch(run, std::make_shared<ReadBatch>(std::move(*read.value)));
                     }
                     continueHistory(run);
                 });
}

void BrowserImporter::prepareBatch(const std::shared_ptr<Run>& run, const std::shared_ptr<ReadBatch>& batch) {
    auto life = life_.watch();
    run->preparing += 1;
    // On a queue of its own, so the read queue reads the next batch and the store writes the one before.
    prepareQueue_.async(
        [batch] {
            batch->visits = HistoryStore::prepareImport(std::move(*batch->read));
            batch->read.reset();
            return true;
        },
        [this, life, run, batch](bool) {
            if (life.isOver() || !goesOn(run)) return;
            run->preparing -= 1;
            run->waiting.push_back(batch);
            continueHistory(run);
        });
}

void BrowserImporter::storeBatch(const std::shared_ptr<Run>& run, const std::shared_ptr<ReadBatch>& batch) {
    auto life = life_.watch();
    run->storing += 1;
    history_.serial(
        [run, batch, source = run->source.id, calendar = calendar_](HistoryStore& store) {
            // A batch still waiting when Stop came, or behind one that failed, is dropped.
            if (run->cancelled || run->storeFailed) return Attempt<HistoryImportBatch>{};
            auto stored = attempt([&] { return store.importVisits(std::move(*batch->visits), source, calendar); });
            if (stored.error) run->storeFailed = true;
            return stored;
        },
        [this, life, run, batch](Attempt<HistoryImportBatch> stored) {
            if (life.isOver() || !goesOn(run)) return;
            run->storing -= 1;
            if (stored.error && !run->failed) {
                run->failed = true;
                fail(run, stored.error, ImportKinds::history());
            } else if (!stored.error && !run->failed && stored.value) {
                record(*stored.value, batch->count + batch->excluded, batch->excluded, batch->days);
            }
            continueHistory(run);
        });
}

void BrowserImporter::continueHistory(const std::shared_ptr<Run>& run) {
    if (!goesOn(run) || run->ending || run->finishing) return;
    bool stopping = run->cancelled || run->failed;
    // Batches are read ahead of the bookmarks; the store takes them once those are in.
    if (!stopping && run->historyNext) {
        for (; !run->waiting.empty(); run->waiting.pop_front()) storeBatch(run, run->waiting.front());
    }
    int ahead = run->preparing + static_cast<int>(run->waiting.size()) + run->storing;
    if (!stopping && !run->readEnded) {
        if (!run->reading && ahead < kBatchesStoring) readBatch(run);
        return;
    }
    if (!run->historyNext || run->reading || run->preparing > 0 || run->storing > 0 || run->counting) return;
    run->ending = true;
    if (run->readError && !run->failed) fail(run, run->readError, ImportKinds::history());
    else if (run->cancelled && !run->failed) running_->cancelled = true;
    finish(run);
}

void BrowserImporter::record(const HistoryImportBatch& batch, std::int64_t read, std::int64_t excluded,
                             const std::vector<std::pair<Date, std::int64_t>>& days) {
    if (!running_ || !progress.get()) return;
    ImportResult& result = *running_;
    result.visitsRead += read;
    result.visitsAdded += batch.added;
    result.visitsAlreadyImported += batch.alreadyImported;
    result.visitsFolded += batch.folded;
    result.visitsSkipped += batch.skipped + excluded;
    result.problems.insert(result.problems.end(), batch.problems.begin(), batch.problems.end());

    std::map<Date, std::pair<std::int64_t, std::int64_t>> merged;
    for (const auto& [day, count] : days) merged[day].first += count;
    for (const auto& [day, count] : batch.days) merged[day].second += count;
    for (const auto& [day, counts] : merged) {
        if (!result.days.empty() && result.days.back().day == day) {
            result.days.back().read += counts.first;
            result.days.back().added += counts.second;
        } else {
            result.days.push_back({day, counts.first, counts.second});
        }
    }
    progress.update([&](auto& shown) {
        shown->visitsRead = result.visitsRead;
        shown->visitsAdded = result.visitsAdded;
        shown->days = result.days;
    });
}

std::string BrowserImporter::failureMessage(const std::exception_ptr& error, const ImportSource& source,
                                            ImportKinds phase, std::vector<std::string>& problems) {
    std::string what = source.title + (phase == ImportKinds::bookmarks() ? " bookmarks" : " history");
    std::string unreadable = what + " could not be read. Quit " + std::string(importBrowserName(source.browser)) +
                             ", then import again.";
    std::string outOfSpace =
        "Your computer is out of disk space, so " + what + " could not be imported. Free some space, then import again.";
    try {
        std::rethrow_exception(error);
    } catch (const ImportError& failure) {
        problems.push_back(failure.detail());
        return unreadable;
    } catch (const SQLiteError& failure) {
        if (failure.code() == SQLITE_FULL) return outOfSpace;
        problems.push_back(failure.what());
        return unreadable;
    } catch (const ImportFileError& failure) {
        problems.push_back(failure.what());
        return unreadable;
    } catch (const std::exception& failure) {
        // Failed writes of the private copy or of the history store: their texts name paths, so
        // only the system's reason is shown.
        if (isOutOfSpace(failure)) return outOfSpace;
        std::string remedy = ". Check that your home folder can be written to, then import again.";
        if (auto* system = dynamic_cast<const std::system_error*>(&failure)) {
            return what + " could not be copied for importing: " + system->code().message() + remedy;
        }
        if (auto* file = dynamic_cast<const FileError*>(&failure)) {
            return what + " could not be saved: " + std::generic_category().message(file->code()) + remedy;
        }
        return source.title + " could not be imported. " + failure.what();
    } catch (...) {
        return source.title + " could not be imported.";
    }
}

void BrowserImporter::fail(const std::shared_ptr<Run>& run, const std::exception_ptr& error, ImportKinds phase) {
    running_->failure = failureMessage(error, run->source, phase, running_->problems);
}

void BrowserImporter::finish(const std::shared_ptr<Run>& run) {
    run->finishing = true;
    if (run->counting) return;
    auto life = life_.watch();
    auto publish = [this, life, run] {
        if (life.isOver() || !goesOn(run)) return;
        run_ = nullptr;
        lastResult.set(std::exchange(running_, std::nullopt));
        progress.set(std::nullopt);
    };
    // The reader is closed, its copy gone, before the run ends.
    queue_.async(
        [run] {
            if (run->batches.reader) run->batches.reader->close();
            return true;
        },
        [this, life, run, publish](bool) {
            if (life.isOver() || !goesOn(run)) return;
            if (running_->visitsAdded + running_->visitsFolded > 0) {
                // The run ends with the reload; the address rows are gathered after it.
                history_.reload(publish);
                history_.rebuildAddressIndex();
            } else {
                publish();
            }
        });
}

}  // namespace vesk
