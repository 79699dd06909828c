/*
 * Keeps the project areas in step with the library: attach() reads the stored file, index updates
 * start arrangement or placement runs, and the answers are merged into the state and saved. A run
 * goes from arrange() through requestArrangement() and placeLeftOut() to finishRun(); its
 * callbacks compare a generation number, so answers to a replaced or cancelled run are dropped.
 * New states enter through commit(), which sets the single undo point, or replace(), which does
 * not, and both hand over to save(). Only writable_ storage is written, and file writing happens
 * on writer_.
 */
#include "core/areas/project_areas_model.h"

#include <algorithm>
#include <set>

#include <glib.h>

#include "core/agents/agent_run.h"
#include "core/areas/areas_file_edits.h"
#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/files/private_files.h"
#include "core/localfile/background_io.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Area = AreasFile::Area;
using namespace areas_file_edits;

// Negative when `to` lies before `from`, as after the clock is set back. Both callers compare with
// less-than, so such a result counts as very recent and holds automatic runs back.
double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

// The read of the areas file at attach time, on a background thread. A damaged file is set aside.
struct Loaded {
    std::optional<AreasFile> file;
    std::optional<std::string> problem;
    // False when a damaged file could not be moved aside. It then still lies at its location, and
    // writeNow() refuses to write over it.
    bool writable = true;
};

// Drops every area whose id an earlier one has; gives how many went.
int dropRepeatedAreas(AreasFile& file) {
    std::set<std::string> seen;
    int dropped = 0;
    std::erase_if(file.areas, [&](const AreasFile::Area& area) {
        // insert().second is false for an id seen before. With ids a1, a2, a1 the third area goes
        // and the result is 1. Areas are looked up by id elsewhere, so a repeated id would leave
        // the later one out of reach.
        bool again = !seen.insert(area.id).second;
        dropped += again;
        return again;
    });
    return dropped;
}

// Has three outcomes: nothing at the location gives an empty Loaded; a decodable file is returned,
// with a note if areas were repeated; anything else is set aside and reported. It runs on a
// background thread, so it touches nothing but its argument.
Loaded readAreas(const std::filesystem::path& location) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and takes the set-aside path below instead of passing for a first start.
    if (!std::filesystem::exists(std::filesystem::symlink_status(location, error))) return {};
    std::optional<std::string> bytes;
    auto size = std::filesystem::file_size(location, error);
    // The size is checked before reading, so an oversized file is never loaded into memory. A
    // failed size query leaves bytes empty too, and the file is then treated as unreadable.
    if (!error && size <= AreasFile::kMaxBytes) bytes = private_files::read(location);
    if (bytes) {
        if (auto file = AreasFile::decode(*bytes)) {
            std::optional<std::string> problem;
            if (int dropped = dropRepeatedAreas(*file))
                problem = "The project areas repeat " + (dropped == 1 ? std::string("an area") : std::to_string(dropped) + " areas") +
                          "; only the first of each is kept.";
            return {std::move(file), std::move(problem), true};
        }
    }
    Loaded loaded;
    auto aside = private_files::setAside(location);
    loaded.writable = aside.has_value();
    loaded.problem = aside ? "The project areas could not be read and were kept as \"" + aside->filename().string() +
                                 "\". Rearrange Areas in the View menu to arrange projects again."
                           : "The project areas could not be read. Move \"" + location.filename().string() +
                                 "\" out of the Library/projects folder to arrange projects again.";
    return loaded;
}

void writeFile(const std::string& bytes, const std::filesystem::path& location) {
    try {
        private_files::writeIfChanged(bytes, location);
    } catch (const std::exception&) {
        // The next save tries again.
    }
    // Tightening has its own try so that it still happens when the write above failed and an
    // earlier file is in place.
    try {
        private_files::tighten(location);
    } catch (const std::exception&) {
    }
}

}  // namespace

// The state of one arrangement run, shared by its callbacks. `projects` is the whole map at the
// start, `prompted` the part sent in the first request, and `leftOut` what that answer placed
// nowhere. finishRun() merges against `projects`, so it must not be cut down along the way.
struct ProjectAreasModel::Run {
    std::uint64_t generation = 0;
    Reason reason = Reason::manual;
    std::vector<AgentProject> projects;
    std::vector<AgentProject> prompted;
    std::vector<std::string> corrections;
    std::vector<ProjectAreas::Arrangement::Area> areas;
    std::vector<AgentProject> leftOut;
};

ProjectAreasModel::ProjectAreasModel(IntelligenceClient& client, const std::filesystem::path& directory,
                                     std::function<Readiness()> readiness, Clock now)
    : inputFilter(&ModelInputFilter::shared()),
      home(g_get_home_dir()),
      client_(client),
      fileURL_(directory / AreasFile::kFileName),
      readiness_(std::move(readiness)),
      now_(std::move(now)) {}

// Ends life_ first so guarded callbacks no longer reach this object while calls are cancelled. A
// pending save is written at once, otherwise the edits of the last kSaveDelay would be lost; the
// write job holds its own copies of the bytes and the path.
ProjectAreasModel::~ProjectAreasModel() {
    life_.end();
    observations_.cut();
    if (task_) task_->cancel();
    if (assignCall_) assignCall_->cancel();
    if (saveTimer_.isPending()) writeNow();
}

Date ProjectAreasModel::stamp() const { return AreasFile::wholeSeconds(now_()); }

// Any ready provider wins, even while installations are still being checked. The result gates
// differently: indexDidUpdate() and scheduleAssignment() act only on ready, whereas arrange()
// refuses only unavailable.
ProjectAreasModel::Readiness ProjectAreasModel::readiness(const AgentRuntime& runtime) {
    if (!runtime.readyProviders().empty()) return Readiness::ready;
    if (runtime.isCheckingInstallations.get()) return Readiness::checking;
    for (const auto& [provider, status] : runtime.providers.get()) {
        if (status.installation && (!status.authentication || !status.authentication->signedIn)) {
            return Readiness::checking;
        }
    }
    return Readiness::unavailable;
}

// MARK: Loading and the library

void ProjectAreasModel::attach(ProjectLibrary& library) {
    if (library_ == &library) return;
    library_ = &library;
    // The subscriptions to a former library are cut before new ones are made, so its changes no
    // longer trigger runs here.
    observations_.cut();
    auto alive = life_.watch();
    BackgroundIO::run([location = fileURL_] { return readAreas(location); }, alive.guard([this](Loaded loaded) {
        load(std::move(loaded.file), std::move(loaded.problem), loaded.writable);
    }));
    // The update is posted to the main loop, not run inside the notification. It may arrive before
    // the file is read; indexDidUpdate() then returns, and load() calls it again.
    observations_ += library.lastIndexed.observe([this, alive] {
        if (alive.isOver() || !library_ || !library_->lastIndexed.get()) return;
        main_loop::post(alive.guard([this] { indexDidUpdate(); }));
    });
    // A change of the project list does not ask for placement directly but through settleTimer_,
    // which gives the list kSettleDelay to come to rest.
    observations_ += library.projects.observe(
        alive.guard([this, alive] { settleTimer_.once(kSettleDelay, alive.guard([this] { scheduleAssignment(); })); }));
}

// writable_ and the file are set before isLoaded, so whoever observes isLoaded finds them in
// place. Without a readable file the default state stays. Areas dropped as repeated are not
// written back here; the next save does that.
void ProjectAreasModel::load(std::optional<AreasFile> read, std::optional<std::string> problem, bool writable) {
    writable_ = writable;
    if (read) file.set(std::move(*read));
    if (problem) storageError.set(std::move(problem));
    isLoaded.set(true);
    indexDidUpdate();
}

// Needs library_ to be set; mapProjects() and mapProjectCount() check it before calling. A
// project's id is its path throughout, so both tests compare paths.
bool ProjectAreasModel::onMap(const AgentProject& project) const {
    const auto& hidden = file.get().hidden;
    return library_->availableProjectIDs.get().contains(project.path) &&
           std::find(hidden.begin(), hidden.end(), project.path) == hidden.end();
}

std::vector<AgentProject> ProjectAreasModel::mapProjects() const {
    std::vector<AgentProject> visible;
    if (!library_) return visible;
    for (const auto& project : library_->projects.get()) {
        if (onMap(project)) visible.push_back(project);
    }
    return visible;
}

std::size_t ProjectAreasModel::mapProjectCount() const {
    if (!library_) return 0;
    const auto& projects = library_->projects.get();
    return static_cast<std::size_t>(std::count_if(projects.begin(), projects.end(), [this](const AgentProject& p) { return onMap(p); }));
}

std::map<std::string, std::string> ProjectAreasModel::fingerprints(const std::vector<AgentProject>& projects) const {
    std::map<std::string, std::string> prints;
    for (const auto& project : projects) {
        // When two projects share a path, the first one's fingerprint counts, and the second is
        // not computed.
        if (!prints.contains(project.path)) prints[project.path] = ProjectAreas::fingerprint(project, home);
    }
    return prints;
}

// Holds back only the runs that indexDidUpdate() starts after a failure. A request by the user
// does not ask here, and a successful run clears lastFailureAt_.
bool ProjectAreasModel::backedOff() const {
    return lastFailureAt_ && secondsBetween(*lastFailureAt_, now_()) < kFailureBackOff;
}

// Decides what an index change leads to. With areas present it may start a rerun and then looks
// for unplaced projects; without areas it may start the first run. Before the file is loaded it
// does nothing, since an empty state would look like a first start.
void ProjectAreasModel::indexDidUpdate() {
    if (!isLoaded.get() || !library_) return;
    // An empty list during a refresh says nothing about the real library. Going on would make
    // every stored fingerprint look like a removed project in needsRerun().
    if (library_->isRefreshing.get() && library_->projects.get().empty()) return;
    auto visible = mapProjects();
    bool idle = activity.get().kind == Activity::Kind::idle;
    if (!file.get().areas.empty()) {
        if (idle && !pending.get() && readiness_() == Readiness::ready && !backedOff() &&
            needsRerun(file.get(), fingerprints(visible), now_())) {
            // While the areas are on screen the run is only noted; setVisible() starts it when the
            // last view goes.
            if (isVisible()) {
                rerunDeferred_ = true;
            } else {
                arrange(Reason::automatic);
            }
        }
        scheduleAssignment();
        return;
    }
    if (visible.size() >= kFirstRunProjects && !firstRunDeclined_ && idle && readiness_() == Readiness::ready &&
        !backedOff()) {
        arrange(Reason::first);
    }
}

// True when the stored arrangement is old enough and the projects have drifted from its
// fingerprints. Either 8 projects were added or removed together, or a fifth of the present ones
// changed. With 10 projects, 2 changed prints reach 0.2 * 10 and are enough; 5 added and 2 removed
// make 7 and are not.
bool ProjectAreasModel::needsRerun(const AreasFile& file, const std::map<std::string, std::string>& fingerprints,
                                   Date now) {
    if (file.areas.empty()) return false;
    if (file.lastRunAt && secondsBetween(*file.lastRunAt, now) < kStaleAfter) return false;
    std::size_t added = 0;
    std::size_t changed = 0;
    for (const auto& [id, print] : fingerprints) {
        auto stored = file.fingerprints.find(id);
        if (stored == file.fingerprints.end()) {
            ++added;
        } else if (stored->second != print) {
            ++changed;
        }
    }
    std::size_t removed = 0;
    for (const auto& [id, print] : file.fingerprints) {
        if (!fingerprints.contains(id)) ++removed;
    }
    if (added + removed >= 8) return true;
    // The emptiness test is needed because with no projects the comparison would be 0 >= 0 and so
    // true.
    return !fingerprints.empty() && static_cast<double>(changed) >= 0.2 * static_cast<double>(fingerprints.size());
}

void ProjectAreasModel::setVisible(bool visible) {
    bool was = isVisible();
    // Counts views, as several may show the areas at once; an extra hide stops at 0. Only the
    // change between none and some goes on, so closing one of two views starts nothing.
    visibleCount_ = std::max(0, visibleCount_ + (visible ? 1 : -1));
    if (isVisible() == was) return;
    if (!isVisible() && rerunDeferred_) {
        rerunDeferred_ = false;
        arrange(Reason::automatic);
    }
}

// MARK: Committing and saving

void ProjectAreasModel::commit(AreasFile next, std::optional<Confirmation::Kind> confirm) {
    // The whole file is kept, and a further commit overwrites it, so one step back is all there
    // is. undoIsFirstArrangement_ is cleared here, which is why finishRun() sets it after its
    // commit, not before.
    undoPoint_ = file.get();
    undoIsFirstArrangement_ = false;
    file.update([&](AreasFile& current) { current = std::move(next); });
    confirmation.set(confirm ? std::optional(Confirmation{newUUID(), *confirm, true}) : std::nullopt);
    save();
}

void ProjectAreasModel::apply(std::optional<AreasChange> change) {
    if (!change) return;
    if (change->undoable) commit(std::move(change->next), change->confirm);
    else replace(std::move(change->next));
}

bool ProjectAreasModel::undo() {
    if (!undoPoint_) return false;
    AreasFile restored = std::move(*undoPoint_);
    undoPoint_.reset();
    // Undoing the first arrangement leaves no areas, which would make the next index update start
    // a first run again. The flag prevents that until a run the user asks for clears it.
    if (undoIsFirstArrangement_ && restored.areas.empty()) firstRunDeclined_ = true;
    file.update([&](AreasFile& current) { current = std::move(restored); });
    confirmation.set(std::nullopt);
    save();
    return true;
}

// For changes that need no undo. An equal state returns early, so it neither notifies observers
// nor writes; the undo point stays as it is.
void ProjectAreasModel::replace(AreasFile next) {
    if (next == file.get()) return;
    file.set(std::move(next));
    save();
}

void ProjectAreasModel::save() {
    // Encoded at the time of the change and replaced by the next one, so several edits within
    // kSaveDelay end in one write of the newest state.
    unsaved_ = file.get().encoded();
    saveTimer_.once(kSaveDelay, life_.guard([this] { writeNow(); }));
}

void ProjectAreasModel::writeNow() {
    saveTimer_.cancel();
    // unsaved_ is emptied even when the file is not writable, so the bytes are then dropped and
    // the changes last only for this session. The write goes to writer_ with its own copies of
    // bytes and path.
    auto bytes = std::move(unsaved_);
    unsaved_.reset();
    if (!bytes || !writable_) return;
    writer_.async([bytes = std::move(*bytes), location = fileURL_] { writeFile(bytes, location); });
}

// Encodes the current state even if no save is pending, then waits for the writer, so the file is
// up to date on return unless it is not writable or the write fails.
void ProjectAreasModel::flush() {
    unsaved_ = file.get().encoded();
    writeNow();
    writer_.flush();
}

// MARK: Arrangement runs

void ProjectAreasModel::arrange(Reason reason) {
    if (!library_) return;
    auto visible = mapProjects();
    if (visible.size() < 2) return;
    // Only unavailable stops the run, and it becomes a failure that remembers the reason for
    // retry(). A provider still being checked is allowed through.
    if (readiness_() == Readiness::unavailable) {
        failure.set(Failure{kSignIn, reason, true});
        return;
    }
    // exchange() empties task_ before cancel() runs, so a callback from the cancelled call finds
    // no task and track() can store the new one. A placement in progress is cancelled too, since
    // the new arrangement will cover its projects.
    if (auto running = std::exchange(task_, nullptr)) running->cancel();
    cancelAssignment();
    if (reason != Reason::automatic) firstRunDeclined_ = false;
    auto run = std::make_shared<Run>();
    run->generation = generation_.next();
    run->reason = reason;
    run->projects = std::move(visible);
    // run_ must be set before the request is made, because track() keeps the call only if run_ is
    // this run.
    run_ = run;
    failure.set(std::nullopt);
    activity.set(Activity::arranging(static_cast<int>(run->projects.size()), reason));
    requestArrangement(run);
}

std::vector<ProjectAreas::CurrentArea> ProjectAreasModel::currentAreas() const {
    std::vector<ProjectAreas::CurrentArea> current;
    for (const auto& area : file.get().areas) current.push_back({area.name, area.userNamed, area.projectIDs});
    return current;
}

// Sends the first request of a run, then works out which projects the answer did not place. Pins
// are built from the overrides whose area still exists; an override for a lost area has no name to
// send.
void ProjectAreasModel::requestArrangement(std::shared_ptr<Run> run) {
    const AreasFile& now = file.get();
    std::vector<ProjectAreas::Pin> pins;
    for (const auto& override : now.overrides) {
        auto area = std::find_if(now.areas.begin(), now.areas.end(),
                                 [&](const Area& each) { return each.id == override.areaID; });
        if (area != now.areas.end()) pins.push_back({override.projectID, area->name});
    }
    run->corrections = corrections(kCorrectionLines);
    run->prompted = run->projects;
    // Beyond the limit only the first part of the list is sent. The projects cut here have no key
    // in the request, so they end up in leftOut and are placed in batches afterwards.
    if (run->prompted.size() > kPromptProjectsLimit) run->prompted.resize(kPromptProjectsCut);
    auto request = ProjectAreas::request(run->prompted, home, currentAreas(), pins, run->corrections);
    if (inputFilter) inputFilter->record(ModelInputSite::projectAreas, 0);
    auto alive = life_.watch();
    track(run, client_.classify(std::move(request.prompt), std::string(ProjectAreas::kArrangementSchema),
                                IntelligenceOperation::projectAreas,
                                [this, alive, run, keys = std::move(request.keys)](IntelligenceResult answer) {
                                    // The alive test comes first, as generation_ belongs to this
                                    // object. A stale answer must leave task_ alone, because that
                                    // may already hold the call of a newer run.
                                    if (alive.isOver() || !generation_.isCurrent(run->generation)) return;
                                    // The finished call is released before the next step, since
                                    // track() stores a follow-up call only when task_ is empty.
                                    task_.reset();
                                    if (auto* error = std::get_if<std::exception_ptr>(&answer))
                                        return finishRun(run, std::nullopt, *error);
                                    try {
                                        run->areas = ProjectAreas::parse(std::get<std::string>(answer), keys).areas;
                                    } catch (const std::exception&) {
                                        return finishRun(run, std::nullopt, std::current_exception());
                                    }
                                    std::set<std::string> placed;
                                    for (const auto& area : run->areas)
                                        placed.insert(area.projectIDs.begin(), area.projectIDs.end());
                                    for (const auto& project : run->projects) {
                                        if (!placed.contains(project.path)) run->leftOut.push_back(project);
                                    }
                                    placeLeftOut(run, 0);
                                }));
}

// Must be called with the result of the request. If the callback already ran, either run_ has been
// reset or task_ holds the follow-up call, and storing the old call would then make cancel() reach
// the wrong one.
void ProjectAreasModel::track(const std::shared_ptr<Run>& run, std::shared_ptr<CompletionCall> call) {
    // A call that answered at once has already moved the run on.
    if (run_ == run && !task_) task_ = std::move(call);
}

// Places the projects from `start` on and calls itself for the next batch, until none remain and
// the run finishes. An error in any batch ends the whole run without a result, so areas are never
// merged half placed because of a failure.
void ProjectAreasModel::placeLeftOut(std::shared_ptr<Run> run, std::size_t start) {
    if (start >= run->leftOut.size()) return finishRun(run, Result{run->areas}, nullptr);
    // A run within the prompt limit sends all of its left-out projects at once; a larger one goes
    // in batches. If kPlacementBatch were 20, 45 projects would go as 20, 20 and 5.
    std::size_t size = run->projects.size() <= kPromptProjectsLimit ? run->leftOut.size() : kPlacementBatch;
    std::vector<AgentProject> batch(run->leftOut.begin() + static_cast<std::ptrdiff_t>(start),
                                    run->leftOut.begin() +
                                        static_cast<std::ptrdiff_t>(std::min(run->leftOut.size(), start + size)));
    std::vector<ProjectAreas::CurrentArea> areas;
    // Built anew for each batch, so the areas include what earlier batches put in them.
    for (const auto& area : run->areas) areas.push_back({area.name, false, area.projectIDs});
    auto alive = life_.watch();
    track(run, assign(batch, areas, run->projects, run->corrections,
                      [this, alive, run, batch, next = start + batch.size()](auto answer) {
                          if (alive.isOver() || !generation_.isCurrent(run->generation)) return;
                          task_.reset();
                          if (auto* error = std::get_if<std::exception_ptr>(&answer)) {
                              return finishRun(run, std::nullopt, *error);
                          }
                          const auto& placed = std::get<std::map<std::string, std::string>>(answer);
                          for (const auto& project : batch) {
                              auto name = placed.find(project.path);
                              // A project without an answer is skipped and not asked for again in
                              // this run, because `next` moves past the full batch. It can be
                              // picked up later by scheduleAssignment().
                              if (name == placed.end()) continue;
                              auto area = std::find_if(run->areas.begin(), run->areas.end(),
                                                       [&](const auto& each) { return each.name == name->second; });
                              if (area != run->areas.end()) area->projectIDs.push_back(project.path);
                          }
                          placeLeftOut(run, next);
                      }));
}

// The single end of a run that was not cancelled through cancel(). It expects a result whenever
// `error` is null. `run` must not refer to run_ itself, which is reset here while `run` is still
// read below.
void ProjectAreasModel::finishRun(const std::shared_ptr<Run>& run, std::optional<Result> result,
                                  std::exception_ptr error) {
    task_.reset();
    run_.reset();
    activity.set(Activity::idle());
    if (error) {
        const char* message = kCouldNotArrange;
        try {
            std::rethrow_exception(error);
        } catch (const AgentCancelledError&) {
            return;
        } catch (const ProjectAreas::AreasError& refused) {
            if (refused.kind() == ProjectAreas::AreasError::Kind::unknownProjects) message = kUnknownProjects;
        } catch (...) {}
        lastFailureAt_ = now_();
        failure.set(Failure{message, run->reason, false});
        return;
    }
    auto* service = dynamic_cast<IntelligenceService*>(&client_);
    std::optional<std::string> provider;
    if (service) provider = std::string(rawValue(service->provider()));
    // Merges into the file as it is now, not as it was when the request went out, so overrides the
    // user made during the run still win.
    AreasFile next = merge(file.get(), *result, run->projects, fingerprints(run->projects), stamp(), provider,
                           modelName());
    lastFailureAt_.reset();
    // An automatic result is not swapped in under a user who is looking at the areas. It waits in
    // `pending` for showPending() or keepCurrent(). Without existing areas there is nothing to
    // protect, and it is committed.
    if (run->reason == Reason::automatic && isVisible() && !file.get().areas.empty()) {
        pending.set(std::move(next));
    } else {
        int areas = static_cast<int>(next.areas.size());
        commit(std::move(next), Confirmation::Arranged{static_cast<int>(run->projects.size()), areas});
        undoIsFirstArrangement_ = run->reason == Reason::first || undoPoint_->areas.empty();
    }
    scheduleAssignment();
}

// Sends one placement request and passes `done` either an exception or a map from project id to
// area name. The names come back as written in `areas`, which is why the callers can compare them
// with ==. An unreadable answer arrives as an exception as well.
std::shared_ptr<CompletionCall> ProjectAreasModel::assign(const std::vector<AgentProject>& projects,
                                                          const std::vector<ProjectAreas::CurrentArea>& areas,
                                                          const std::vector<AgentProject>& all,
                                                          const std::vector<std::string>& corrections, Placed done) {
    auto request = ProjectAreas::assignmentRequest(projects, areas, all, home, corrections);
    if (inputFilter) inputFilter->record(ModelInputSite::projectAreas, 0);
    std::vector<std::string> names;
    for (const auto& area : areas) names.push_back(area.name);
    return client_.classify(std::move(request.prompt), std::string(ProjectAreas::kPlacementSchema),
                            IntelligenceOperation::projectAreas,
                            [keys = std::move(request.keys), names = std::move(names),
                             done = std::move(done)](IntelligenceResult answer) {
                                if (auto* error = std::get_if<std::exception_ptr>(&answer)) return done(*error);
                                try {
                                    done(ProjectAreas::parseAssignment(std::get<std::string>(answer), keys, names));
                                } catch (const std::exception&) {
                                    done(std::current_exception());
                                }
                            });
}

// Turns overrides and renames into sentences for the prompt, newest first and at most `limit`.
// Moving "vesk" from Work to Tools reads "The user moved vesk from Work to Tools."; with no former
// area, or the same one, it becomes "The user put vesk in Tools."
std::vector<std::string> ProjectAreasModel::corrections(std::size_t limit) const {
    std::map<std::string, std::string> names;
    if (library_) {
        for (const auto& project : library_->projects.get()) names.try_emplace(project.path, project.name);
    }
    const AreasFile& now = file.get();
    std::vector<std::pair<Date, std::string>> lines;
    for (const auto& override : now.overrides) {
        auto name = names.find(override.projectID);
        // A project no longer in the library has no name to show, so its override is left out of
        // the prompt. It stays in the file.
        if (name == names.end()) continue;
        // The name stored at the time of the move is preferred. Without one the area's present
        // name is used, and the line is skipped if that area is gone.
        std::optional<std::string> destination = override.toName;
        if (!destination) {
            auto area = std::find_if(now.areas.begin(), now.areas.end(),
                                     [&](const Area& each) { return each.id == override.areaID; });
            if (area == now.areas.end()) continue;
            destination = area->name;
        }
        if (!override.fromName || *override.fromName == *destination) {
            lines.emplace_back(override.at, "The user put " + name->second + " in " + *destination + ".");
        } else {
            lines.emplace_back(override.at, "The user moved " + name->second + " from " + *override.fromName + " to " +
                                                *destination + ".");
        }
    }
    for (const auto& rename : now.renames) {
        lines.emplace_back(rename.at, "The user renamed the area " + rename.from + " to " + rename.to + ".");
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> newest;
    for (std::size_t i = 0; i < lines.size() && i < limit; ++i) newest.push_back(lines[i].second);
    return newest;
}

std::optional<std::string> ProjectAreasModel::modelName() const {
    auto* service = dynamic_cast<const IntelligenceService*>(&client_);
    if (!service) return std::nullopt;
    return service->choice(IntelligenceOperation::projectAreas).model;
}

// Joins an arrangement with the current file. New areas are first matched to old ones so that id,
// wash and a user's name carry over; then the overrides are applied, empty areas dropped and the
// rest sorted by latest activity. `current` is not changed.
AreasFile ProjectAreasModel::merge(const AreasFile& current, const Result& result,
                                   const std::vector<AgentProject>& projects,
                                   const std::map<std::string, std::string>& fingerprints, Date now,
                                   std::optional<std::string> provider, std::optional<std::string> model) {
    const auto& old = current.areas;
    std::set<std::string> used;
    std::int64_t counter = current.nextAreaNumber;
    std::vector<Area> areas;
    auto nameMatch = [&](const std::string& name) -> const Area* {
        for (const auto& area : old) {
            // An old area already in `used` is passed over, so no two new areas can continue the
            // same id.
            if (!used.contains(area.id) && unicode::equalsIgnoringCase(area.name, name)) return &area;
        }
        return nullptr;
    };
    // Finds the free old area sharing the most projects and accepts it if they share at least half
    // of the smaller one. Old {A, B, C, D} and new {A, B, X} share 2, half of 3 is 1.5, so they
    // match. With no project in common the result is null; a tie goes to the earlier area.
    auto overlapMatch = [&](const std::vector<std::string>& ids) -> const Area* {
        std::set<std::string> distinct(ids.begin(), ids.end());
        const Area* best = nullptr;
        std::size_t bestShared = 0;
        for (const auto& area : old) {
            if (used.contains(area.id)) continue;
            std::size_t shared = std::count_if(area.projectIDs.begin(), area.projectIDs.end(),
                                               [&](const auto& id) { return distinct.contains(id); });
            if (shared > bestShared) {
                best = &area;
                bestShared = shared;
            }
        }
        if (!best) return nullptr;
        double half = static_cast<double>(std::min(best->projectIDs.size(), distinct.size())) / 2.0;
        return static_cast<double>(bestShared) >= half ? best : nullptr;
    };
    for (const auto& arranged : result.areas) {
        // The order matters: the area the agent says it reuses, then an equal name, then shared
        // projects. Overlap comes last because it would otherwise claim an area that is named
        // outright.
        const Area* continued = arranged.reuses ? nameMatch(*arranged.reuses) : nullptr;
        if (!continued) continued = nameMatch(arranged.name);
        if (!continued) continued = overlapMatch(arranged.projectIDs);
        if (continued) {
            used.insert(continued->id);
            areas.push_back({continued->id, continued->userNamed ? continued->name : arranged.name,
                             continued->userNamed, continued->washIndex, arranged.projectIDs});
        } else {
            // The counter is stored back as nextAreaNumber, so an id given here is not given again
            // by a later merge, even after its area is gone.
            areas.push_back({"a" + std::to_string(counter++), arranged.name, false, -1, arranged.projectIDs});
        }
    }
    for (const auto& area : old) {
        if (!area.userNamed || used.contains(area.id)) continue;
        bool pointed = std::any_of(current.overrides.begin(), current.overrides.end(),
                                   [&](const auto& each) { return each.areaID == area.id; });
        // A user-named area the agent left out is put back, empty, if an override points to it, so
        // the loop below has somewhere to place the project.
        if (pointed) areas.push_back({area.id, area.name, true, area.washIndex, {}});
    }
    auto inNewList = [&](const std::string& id) {
        return std::any_of(areas.begin(), areas.end(), [&](const Area& area) { return area.id == id; });
    };
    for (const auto& override : current.overrides) {
        if (!inNewList(override.areaID)) continue;
        // The project is taken out of every area before it is added to its own, so it appears once
        // even if the agent had put it there already. An override for a project outside this run
        // only removes and adds nothing.
        for (auto& area : areas) std::erase(area.projectIDs, override.projectID);
        bool known = std::any_of(projects.begin(), projects.end(),
                                 [&](const auto& project) { return project.path == override.projectID; });
        if (!known) continue;
        for (auto& area : areas) {
            if (area.id == override.areaID) area.projectIDs.push_back(override.projectID);
        }
    }
    // Runs after the overrides, which can both empty an area and fill one that was put back empty.
    std::erase_if(areas, [](const Area& area) { return area.projectIDs.empty(); });
    std::map<std::string, Date> activity;
    for (const auto& project : projects) {
        auto [slot, made] = activity.try_emplace(project.path, project.modifiedAt);
        // Projects with the same path share one entry, which keeps the later date.
        if (!made) slot->second = std::max(slot->second, project.modifiedAt);
    }
    auto latest = [&](const Area& area) {
        Date newest = distantPast();
        for (const auto& id : area.projectIDs) {
            if (auto found = activity.find(id); found != activity.end()) newest = std::max(newest, found->second);
        }
        return newest;
    };
    std::vector<std::pair<Date, Area>> ordered;
    // latest() reads the area before it is moved from: std::move is only a cast, and the move
    // itself happens while the pair is built, after both arguments are evaluated. The stable sort
    // keeps the agent's order for equal dates.
    for (auto& area : areas) ordered.emplace_back(latest(area), std::move(area));
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    areas.clear();
    for (auto& [time, area] : ordered) areas.push_back(std::move(area));
    assignWashes(areas);

    AreasFile next = current;
    // Must come before `areas` is moved away in the next step, since inNewList() reads it.
    // Overrides for areas that did not survive are dropped.
    std::erase_if(next.overrides, [&](const auto& each) { return !inNewList(each.areaID); });
    next.areas = std::move(areas);
    next.nextAreaNumber = counter;
    // The replaced arrangement is kept for restorePrevious(). A first arrangement has nothing
    // before it, so no empty snapshot is stored.
    if (!current.areas.empty()) pushPrevious(next, snapshotOf(current));
    forgetGeometry(next);
    // These are the prints of the run's projects, and needsRerun() measures later drift against
    // them. The counts of added and removed projects therefore start again from zero.
    next.fingerprints = fingerprints;
    next.indexSignature = AreasFile::signature(fingerprints);
    next.generatedAt = now;
    next.lastRunAt = now;
    next.provider = std::move(provider);
    next.model = std::move(model);
    return next;
}

void ProjectAreasModel::showPending() {
    if (!pending.get()) return;
    // Copied before `pending` is cleared, because clearing it destroys the value. The run itself
    // is gone by now, so the project count for the confirmation comes from the areas.
    AreasFile next = *pending.get();
    pending.set(std::nullopt);
    int projects = 0;
    for (const auto& area : next.areas) projects += static_cast<int>(area.projectIDs.size());
    int areas = static_cast<int>(next.areas.size());
    commit(std::move(next), Confirmation::Arranged{projects, areas});
}

// Rejects the waiting arrangement but takes over its run date and fingerprints. Otherwise
// needsRerun() would compare with the old ones and could ask for the same run at the next index
// update.
void ProjectAreasModel::keepCurrent() {
    if (!pending.get()) return;
    AreasFile dropped = *pending.get();
    pending.set(std::nullopt);
    AreasFile next = file.get();
    next.lastRunAt = dropped.lastRunAt;
    next.fingerprints = dropped.fingerprints;
    next.indexSignature = dropped.indexSignature;
    replace(std::move(next));
}

void ProjectAreasModel::cancel() {
    if (activity.get().kind != Activity::Kind::arranging) return;
    Reason reason = activity.get().reason;
    // The generation is invalidated before the call is cancelled, so an answer that cancel()
    // itself sets off is ignored and shows no failure.
    generation_.invalidate();
    if (auto running = std::exchange(task_, nullptr)) running->cancel();
    run_.reset();
    activity.set(Activity::idle());
    // Cancelling the first run counts as declining it; without the flag the next index update
    // would start it again.
    if (reason == Reason::first) firstRunDeclined_ = true;
}

void ProjectAreasModel::retry() {
    Reason reason = failure.get() ? failure.get()->reason : Reason::manual;
    failure.set(std::nullopt);
    // A failed automatic run is repeated as a manual one, because the user asked this time: the
    // result is then committed directly and not held in `pending`. The reason is read before the
    // failure is cleared.
    arrange(reason == Reason::automatic ? Reason::manual : reason);
}

// Swaps an earlier arrangement in and puts the present one among the previous ones. An index
// outside the list does nothing. Overrides, colours and hidden projects are not part of the swap
// and stay as they are now.
void ProjectAreasModel::restorePrevious(int index) {
    const AreasFile& now = file.get();
    if (index < 0 || static_cast<std::size_t>(index) >= now.previous.size()) return;
    AreasFile next = now;
    // Copied out before the erase below removes it. `now` still refers to the live file, so its
    // snapshot is not affected by the edits to `next`.
    AreasFile::Snapshot restored = next.previous[static_cast<std::size_t>(index)];
    next.previous.erase(next.previous.begin() + index);
    pushPrevious(next, snapshotOf(now));
    next.areas = restored.areas;
    next.positions = restored.positions;
    next.frames = restored.frames;
    next.canvas = restored.canvas;
    next.generatedAt = restored.generatedAt;
    commit(std::move(next), Confirmation::Restored{static_cast<int>(restored.areas.size())});
}

// MARK: Placement of new projects

std::vector<AgentProject> ProjectAreasModel::unplaced(const std::vector<AgentProject>& visible) const {
    std::vector<AgentProject> waiting;
    for (const auto& project : visible) {
        if (!areaHolding(file.get(), project.path)) waiting.push_back(project);
    }
    return waiting;
}

// Plans one placement if areas exist, nothing else is running and some visible project has no
// area. assignScheduled_ stays set from here until the answer is handled, so repeated index
// updates do not start a second request.
void ProjectAreasModel::scheduleAssignment() {
    if (file.get().areas.empty() || assignScheduled_ || activity.get().kind != Activity::Kind::idle) return;
    if (readiness_() != Readiness::ready || !library_) return;
    if (unplaced(mapProjects()).empty()) return;
    assignScheduled_ = true;
    // A negative delay is raised to zero.
    assignTimer_.once(std::max(assignmentDelay, std::chrono::milliseconds(0)),
                      life_.guard([this] { assignUnplaced(); }));
}

void ProjectAreasModel::cancelTasks() {
    if (task_ || run_) {
        // Without a run the generation and the activity are left alone, and only the placement
        // below is cancelled.
        generation_.invalidate();
        if (auto running = std::exchange(task_, nullptr)) running->cancel();
        run_.reset();
        activity.set(Activity::idle());
    }
    cancelAssignment();
}

void ProjectAreasModel::cancelAssignment() {
    assignTimer_.cancel();
    if (auto call = std::exchange(assignCall_, nullptr)) call->cancel();
    assignScheduled_ = false;
}

// Checks everything again, since areas, projects and activity may have changed while the timer
// ran. Each early exit goes through `finish`, because a flag left set would block all later
// placements.
void ProjectAreasModel::assignUnplaced() {
    auto finish = [this] {
        assignCall_.reset();
        assignScheduled_ = false;
    };
    if (file.get().areas.empty() || activity.get().kind != Activity::Kind::idle) return finish();
    auto visible = mapProjects();
    auto batch = unplaced(visible);
    // The projects cut off here stay unplaced and wait for the next scheduleAssignment().
    if (batch.size() > kAssignmentBatch) batch.resize(kAssignmentBatch);
    if (batch.empty()) return finish();
    activity.set(Activity::assigning(static_cast<int>(batch.size())));
    std::uint64_t generation = generation_.current();
    auto call = assign(batch, currentAreas(), visible, corrections(kCorrectionLines),
                       life_.guard([this, generation, batch, finish](auto answer) {
                           // An error leaves `placed` null: the file stays unchanged and no
                           // failure is shown, as the user did not ask for this request.
                           auto* placed = std::get_if<std::map<std::string, std::string>>(&answer);
                           if (placed && generation_.isCurrent(generation)) {
                               AreasFile next = file.get();
                               for (const auto& project : batch) {
                                   auto name = placed->find(project.path);
                                   // The file is read anew when the answer arrives, so a project
                                   // the user placed in the meantime keeps that area.
                                   if (name == placed->end() || areaHolding(next, project.path)) continue;
                                   auto area =
                                       std::find_if(next.areas.begin(), next.areas.end(),
                                                    [&](const Area& each) { return each.name == name->second; });
                                   if (area == next.areas.end()) continue;
                                   area->projectIDs.push_back(project.path);
                                   // Storing the print makes the project known to needsRerun(),
                                   // which would otherwise keep counting it as added.
                                   next.fingerprints[project.path] = ProjectAreas::fingerprint(project, home);
                               }
                               replace(std::move(next));
                           }
                           // An arrangement may have started since, and its activity must not be
                           // overwritten. In that case the generation has moved on too, and
                           // arrange() has already cleared the placement state that `finish` would
                           // reset.
                           if (activity.get().kind != Activity::Kind::arranging) activity.set(Activity::idle());
                           if (generation_.isCurrent(generation)) finish();
                       }));
    // If the answer came before assign() returned, `finish` has cleared assignScheduled_, and
    // keeping the call would leave a finished one in assignCall_.
    if (assignScheduled_ && !assignCall_) assignCall_ = std::move(call);
}

}  // namespace vesk
