/*
 * Runs agent conversations: it keeps the list of threads, starts turns in them, queues messages
 * for busy threads and saves changes to the store. A turn goes through beginTurn, launch and
 * launchAfterSnapshot, then, once the run ends, through runFinished, completeRun and finalize,
 * which hands over to deliverNext. Turns that fail or are stopped before a run exists jump
 * straight to finalize. Threads, runs and queues are held in observable values, so changes are
 * made to a copy that is then set as a whole. Steps that wait for other work look the thread up
 * again by its ID, because it may have been removed meanwhile.
 */
#include "core/threads/agent_hub.h"

#include <algorithm>

#include <cerrno>

#include <glib.h>
#include <unistd.h>

#include "core/agents/agent_runtime.h"
#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/files/private_files.h"
#include "core/files/project_folders.h"
#include "core/localfile/background_io.h"
#include "core/localfile/local_file.h"
#include "core/sessions/session_text.h"
#include "core/threads/session_replay.h"
#include "core/transcripts/transcript_reducer.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using Status = AgentTurn::Status;

// Names the thread files that were left unread, a few of them when there are many.
std::string unreadableThreadsMessage(const std::vector<std::string>& names, const std::filesystem::path& folder) {
    if (names.size() == 1)
        return "Vesk could not read the thread file \u201C" + names.front() + "\u201D and left it as it is in " +
               folder.string() + ".";
    // At most three names are listed, the rest counted: five files a to e give “a”, “b”, “c” and 2
    // more.
    std::string listed;
    for (std::size_t i = 0; i < names.size() && i < 3; ++i) listed += (i ? ", \u201C" : "\u201C") + names[i] + "\u201D";
    if (names.size() > 3) listed += " and " + std::to_string(names.size() - 3) + " more";
    return "Vesk could not read " + std::to_string(names.size()) + " thread files (" + listed +
           ") and left them as they are in " + folder.string() + ".";
}

constexpr const char* kEnterPrompt = "Enter a prompt first.";
constexpr const char* kRetryUnavailable = "Retry is available after a turn fails or is stopped.";
constexpr const char* kGone = "This conversation is no longer available. Start a new one.";
constexpr const char* kSteeringLead = "The user interrupted your previous execution with this feedback: \"";
constexpr const char* kSteeringTail = "\". Adjust your plan and continue from where you left off.";
// Passed on when a title is derived from the prompt; a title given by the caller is used as it is.
constexpr std::size_t kTitleLimit = 100;

// Trims white space and line breaks, Unicode ones included, from both ends.
std::string trimmed(const std::string& text) {
    const char* start = text.c_str();
    const char* end = start + text.size();
    // Steps by whole characters, so a multi-byte space is removed entirely. The end passed to the
    // decoder keeps it from reading beyond the text.
    while (start < end && g_unichar_isspace(g_utf8_get_char_validated(start, end - start)))
        start = g_utf8_next_char(start);
    while (end > start) {
        const char* previous = g_utf8_find_prev_char(start, end);
        if (!previous || !g_unichar_isspace(g_utf8_get_char_validated(previous, end - previous))) break;
        end = previous;
    }
    return std::string(start, end);
}

Status statusOf(AgentRunStatus status) {
    switch (status) {
    case AgentRunStatus::completed: return Status::completed;
    case AgentRunStatus::cancelled: return Status::cancelled;
    // Any status other than completed or cancelled counts as a failure, which also makes the turn
    // eligible for retry.
    default: return Status::failed;
    }
}

// Newest change first; the ID breaks ties so that threads with the same time keep a fixed order
// between sorts.
bool threadOrder(const AgentThread& a, const AgentThread& b) {
    if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
    return a.id < b.id;
}

// Only the prompt sent to the agent gets this wording. The turn and the queue keep the feedback as
// the user typed it.
std::string steeringInstruction(const std::string& feedback) { return kSteeringLead + feedback + kSteeringTail; }

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text;
}

}  // namespace

std::shared_ptr<AgentRun> RuntimeLauncher::start(AgentRequest request) { return runtime_.start(std::move(request)); }

void RuntimeLauncher::cancel(const std::string& runID) { runtime_.cancel(runID); }

std::optional<std::filesystem::path> RuntimeLauncher::codexHome() const { return runtime_.codexHome(); }

std::filesystem::path RuntimeLauncher::home() const { return runtime_.home(); }

std::filesystem::path AgentLauncher::home() const { return g_get_home_dir(); }

AgentHub::AgentHub(AgentLauncher& runtime, AgentThreadStore& store, const WorkspaceChanges& changes,
                   std::filesystem::path pageDirectory)
    : undo_(*this, changes),
      history_(*this),
      runtime_(runtime),
      store_(store),
      changes_(changes),
      pageDirectory_(std::move(pageDirectory)) {
    // The store is held by reference and may call back late, so the callback checks the watch
    // before it touches the hub.
    store_.onSaveResult = [this, life = life_.watch()](const std::string& id,
                                                          const std::optional<AgentThreadStore::SaveError>& error) {
        if (!life.isOver()) saved(id, error);
    };
    store_.onUnreadable = [this, life = life_.watch()](const std::vector<std::string>& names) {
        if (!life.isOver() && onStorageFailure) onStorageFailure(unreadableThreadsMessage(names, store_.directory()));
    };
}

AgentHub::~AgentHub() {
    for (auto& [id, connection] : sessionObservers_) connection.disconnect();
    // The store may outlive the hub, and these callbacks capture `this`.
    store_.onSaveResult = nullptr;
    store_.onUnreadable = nullptr;
}

// MARK: - Threads and turns

std::string AgentHub::prompt(const std::string& text) {
    // Trimming comes before the test, so a prompt of blanks alone is refused. Callers run this
    // before they create or queue anything, so a refusal leaves no trace.
    std::string result = trimmed(text);
    if (result.empty()) throw AgentRuntimeError(kEnterPrompt);
    return result;
}

// The pointer leads into the current list and is good only until `threads` is set again. Code that
// changes a thread uses copyOf instead.
const AgentThread* AgentHub::thread(const std::string& threadID) const {
    for (const auto& candidate : threads.get())
        if (candidate.id == threadID) return &candidate;
    return nullptr;
}

std::optional<AgentThread> AgentHub::copyOf(const std::string& threadID) const {
    const AgentThread* found = thread(threadID);
    return found ? std::optional<AgentThread>(*found) : std::nullopt;
}

// The one way an edited thread gets back into the list: it is trimmed, inserted or overwritten by
// ID, sorted, published and saved. `touch` moves it up as recently changed; without it the thread
// keeps its time and therefore its place, as for a rename or a newly learned session ID.
void AgentHub::replace(AgentThread changed, bool touch) {
    if (touch) changed.updatedAt = now();
    // Drops the oldest turns beyond the limit. With a limit of 3, turns 1 to 5 would become 3 to
    // 5.
    if (changed.turns.size() > kTurnLimit)
        changed.turns.erase(changed.turns.begin(), changed.turns.end() - static_cast<std::ptrdiff_t>(kTurnLimit));
    auto list = threads.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const AgentThread& t) { return t.id == changed.id; });
    if (found != list.end()) *found = changed;
    else list.push_back(changed);
    std::stable_sort(list.begin(), list.end(), threadOrder);
    threads.set(std::move(list));
    store_.save(changed);
}

void AgentHub::saved(const std::string& threadID, const std::optional<AgentThreadStore::SaveError>& error) {
    if (!error) {
        failingSaves_.erase(threadID);
        return;
    }
    g_warning("Vesk thread save: %s", error->message.c_str());
    // Only the first failure of a spell is reported. If threads A and B both fail, A's failure is
    // shown and B's is just logged; once both have saved again, the next failure is shown anew.
    // That is why a success removes the ID from the set.
    bool wasQuiet = failingSaves_.empty();
    failingSaves_.insert(threadID);
    if (!wasQuiet || !onStorageFailure) return;
    bool outOfSpace = isOutOfSpace(error->code);
    onStorageFailure(outOfSpace ? "Your computer is out of disk space. Free up space to keep this thread’s changes undoable."
                                : "Couldn’t save the thread. Vesk tries again with its next change.");
}

void AgentHub::load(std::function<void()> done) {
    store_.loadAll(life_.guard([this, done = std::move(done)](std::vector<AgentThread> stored) {
        std::map<std::string, AgentThread> byID;
        for (auto& loaded : stored) {
            bool repaired = false;
            // A stored turn still marked running belongs to a session that ended without finishing
            // it, since no run survives in memory. It is closed as interrupted, which lets retry
            // accept it.
            for (auto& turn : loaded.turns) {
                if (turn.status != Status::running) continue;
                turn.status = Status::interrupted;
                TranscriptReducer::apply(AgentStreamEvent::stopped(), turn.items);
                // The real end is unknown, so the thread's last change stands in for it.
                if (!turn.finishedAt) turn.finishedAt = loaded.updatedAt;
                repaired = true;
            }
            // Has to come before the move below, which empties `loaded`.
            if (repaired) store_.save(loaded);
            byID[loaded.id] = std::move(loaded);
        }
        // Threads already in memory win over their stored form, because they may have been started
        // or changed while the files were being read.
        for (const auto& current : threads.get()) byID[current.id] = current;
        std::vector<AgentThread> list;
        for (auto& [id, loaded] : byID) list.push_back(std::move(loaded));
        std::stable_sort(list.begin(), list.end(), threadOrder);
        threads.set(std::move(list));
        // Set after the list, so whoever observes it finds the loaded threads in place.
        isLoaded.set(true);
        if (done) done();
    }));
}

AgentThread AgentHub::newThread(AgentThread::Kind kind, AgentProvider provider, const std::string& title) const {
    AgentThread created;
    created.id = newUUID();
    created.kind = kind;
    created.provider = provider;
    created.title = title;
    created.createdAt = created.updatedAt = now();
    return created;
}

std::string AgentHub::startThread(const Destination& destination, AgentProvider provider, const std::string& text,
                                  const AgentTurnOptions& options, const std::optional<std::string>& title) {
    // A project takes precedence; the page is looked at only when the destination has no project.
    if (destination.project) return startProjectThread(*destination.project, provider, text, options, title);
    return startPageThread(destination.page, provider, text, options, title);
}

std::string AgentHub::startProjectThread(const std::filesystem::path& folder, AgentProvider provider,
                                         const std::string& text, const AgentTurnOptions& options,
                                         const std::optional<std::string>& title) {
    // All checks that can throw come before replace, so a refused start adds no thread.
    std::string checked = prompt(text);
    // Trailing slashes go, so that "/home/me/app//" and "/home/me/app" give the same project path;
    // a lone "/" stays.
    std::string path = folder.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The folder must be readable and searchable, as the agent will use it as its working
    // directory.
    if (LocalFile::folderAccess(path) != LocalFile::FolderAccess::folder || ::access(path.c_str(), R_OK | X_OK) != 0)
        throw AgentRuntimeError("The " + std::filesystem::path(path).filename().string() +
                                " folder isn’t where it was. Choose another project, or add the folder again.");
    if (auto refusal = project_folders::refusal(path, runtime_.home().string())) throw AgentRuntimeError(*refusal);
    AgentThread created = newThread(AgentThread::Kind::project, provider,
                                    title ? *title : SessionText::title(checked, kTitleLimit).value_or("New conversation"));
    created.projectPath = path;
    replace(created, true);
    beginTurn(created.id, checked, options, std::nullopt);
    return created.id;
}

std::string AgentHub::startPageThread(const std::optional<PageReference>& page, AgentProvider provider,
                                      const std::string& text, AgentTurnOptions options,
                                      const std::optional<std::string>& title) {
    std::string checked = prompt(text);
    // Page turns run in this folder rather than in a project, so it is needed before the first
    // launch.
    private_files::createFolder(pageDirectory_);
    AgentThread created = newThread(AgentThread::Kind::page, provider,
                                    title ? *title : SessionText::title(checked, kTitleLimit).value_or("New conversation"));
    created.page = page;
    replace(created, true);
    // `options` is this function's own copy. Whatever the caller asked for, a page conversation
    // gets read-only access and no extra instructions; beginTurn and launchAfterSnapshot apply the
    // same rule to later turns.
    options.access = AgentAccess::readOnly;
    options.instructions.reset();
    beginTurn(created.id, checked, options, std::nullopt);
    return created.id;
}

// Adds the thread without starting a turn; its content is filled in through updateComparison.
std::string AgentHub::startComparison(const Comparison& comparison, AgentProvider provider) {
    AgentThread created = newThread(AgentThread::Kind::page, provider, comparison.subject);
    created.comparison = comparison;
    replace(created, true);
    return created.id;
}

// The ID is taken by value because replace swaps out the list, in which a caller's reference might
// lie. Does nothing if the thread is gone or is no comparison.
void AgentHub::updateComparison(std::string threadID, const std::function<void(Comparison&)>& edit) {
    auto changed = copyOf(threadID);
    if (!changed || !changed->comparison) return;
    edit(*changed->comparison);
    replace(*changed, true);
}

// The first known of these wins: the model the live run reports, the one it was asked for, the one
// of the last turn.
std::optional<std::string> AgentHub::model(const AgentThread& of) const {
    std::optional<std::string> last = of.turns.empty() ? std::nullopt : of.turns.back().model;
    auto live = runs.get().find(of.id);
    if (live == runs.get().end()) return last;
    if (live->second->model.get()) return live->second->model.get();
    if (live->second->requestedModel) return live->second->requestedModel;
    return last;
}

void AgentHub::stop(std::string threadID) {
    auto live = runs.get().find(threadID);
    if (live != runs.get().end()) {
        runtime_.cancel(live->second->id);
    } else if (isBusy(threadID)) {
        // The turn has begun but has no run to cancel yet, for instance while its checkpoint is
        // being taken. The request is remembered, and launchAfterSnapshot honours it.
        stopRequested_.insert(threadID);
    }
}

void AgentHub::retry(std::string threadID) {
    auto changed = copyOf(threadID);
    if (isBusy(threadID) || isUndoing(threadID) || !changed || changed->turns.empty())
        throw AgentRuntimeError(kRetryUnavailable);
    // A copy, since the turn may be taken off the thread below while its fields are still needed.
    AgentTurn last = changed->turns.back();
    if (last.status != Status::failed && last.status != Status::cancelled && last.status != Status::interrupted)
        throw AgentRuntimeError(kRetryUnavailable);
    // A turn started here that changed no files is replaced by its retry. One that holds a change
    // set stays, so that the record of its changes is not lost, and the retry is added after it;
    // the same goes for turns of another origin.
    if (last.origin == AgentTurn::Origin::vesk && !changeSet(last.items)) {
        changed->turns.pop_back();
        replace(*changed, true);
    }
    AgentTurnOptions options;
    options.access = last.access;
    options.context = last.context.value_or("");
    options.contextLabel = last.attachment;
    options.note = last.note;
    options.routing = last.routing;
    if (last.images)
        for (const auto& image : *last.images) options.images.emplace_back(image);
    options.reading = last.reading;
    options.approval = last.approval;
    beginTurn(threadID, last.prompt, options, std::nullopt);
}

void AgentHub::rename(std::string threadID, const std::string& title) {
    std::string text = trimmed(title);
    auto changed = copyOf(threadID);
    if (text.empty() || !changed) return;
    changed->title = text;
    replace(*changed, false);
}

void AgentHub::remove(std::string threadID) {
    // The run is stopped and the queue dropped before the thread goes, so that the end of the
    // cancelled run finds no waiting message to start.
    stop(threadID);
    if (queues.get().contains(threadID)) {
        auto copy = queues.get();
        copy.erase(threadID);
        queues.set(std::move(copy));
    }
    auto list = threads.get();
    auto before = list.size();
    std::erase_if(list, [&](const AgentThread& t) { return t.id == threadID; });
    // Set only if something was removed, which spares observers a needless change.
    if (list.size() != before) threads.set(std::move(list));
    if (selectedThreadID.get() == threadID) selectedThreadID.set(std::nullopt);
    store_.remove(threadID);
}

int AgentHub::deleteThreads(std::optional<Date> since) {
    // The IDs are gathered first because remove replaces the list being walked. Without `since`
    // every thread goes; with it, those changed at that time or later.
    std::vector<std::string> ids;
    for (const auto& candidate : threads.get())
        if (!since || candidate.updatedAt >= *since) ids.push_back(candidate.id);
    for (const auto& id : ids) remove(id);
    store_.flush();
    // The result counts the removed threads plus the unreadable files the store reports as
    // removed.
    return static_cast<int>(ids.size()) + store_.removeUnreadable(since);
}

// MARK: - Running a turn

void AgentHub::beginTurn(const std::string& threadID, const std::string& promptText, const AgentTurnOptions& options,
                         const std::optional<std::string>& instruction) {
    auto changed = copyOf(threadID);
    if (!changed) return;
    // Enforced here as well, so that queued, retried and directly sent turns of a page thread
    // cannot gain write access through their options.
    AgentAccess access = changed->kind == AgentThread::Kind::page ? AgentAccess::readOnly : options.access;
    // The copies, not the caller's paths, are recorded in the turn and handed to the launch.
    auto copies = store_.adopt(options.images, threadID);

    AgentTurn turn;
    turn.id = newUUID();
    turn.prompt = promptText;
    turn.attachment = options.contextLabel;
    if (!options.context.empty()) turn.context = options.context;
    turn.note = options.note;
    turn.routing = options.routing;
    turn.reading = options.reading;
    turn.approval = options.approval;
    turn.access = access;
    turn.origin = AgentTurn::Origin::vesk;
    turn.startedAt = now();
    turn.status = Status::running;
    if (!copies.empty()) {
        turn.images.emplace();
        for (const auto& copy : copies) turn.images->push_back(copy.string());
    }
    changed->turns.push_back(turn);
    // The turn is saved as running before anything is launched. If the program ends abruptly, load
    // finds it in that state and marks it interrupted.
    replace(*changed, true);
    editSet(busyThreadIDs, [&](auto& set) { set.insert(threadID); });

    // For steering, the agent receives the wrapped instruction while the turn shows the plain
    // feedback. The context is added to what is sent but stored apart from the prompt.
    std::string launchPrompt = instruction.value_or(promptText);
    if (!options.context.empty()) launchPrompt += "\n\n" + options.context;
    AgentTurnOptions launchOptions = options;
    launchOptions.images = copies;
    // Launching waits for the main loop, so the caller has its thread ID, and the turn is visible,
    // before the run starts. In between the thread can be stopped or removed, which the next two
    // steps check.
    main_loop::post(life_.guard([this, threadID, turnID = turn.id, launchPrompt, launchOptions, access] {
        launch(threadID, turnID, launchPrompt, launchOptions, access);
    }));
}

void AgentHub::launch(const std::string& threadID, const std::string& turnID, const std::string& launchPrompt,
                      const AgentTurnOptions& options, AgentAccess access) {
    const AgentThread* found = thread(threadID);
    if (!found) {
        editSet(busyThreadIDs, [&](auto& set) { set.erase(threadID); });
        return;
    }
    // Only a project turn that may write needs a checkpoint to compare against. Others go on at
    // once with no outcome, and completeRun then collects no changes.
    if (access == AgentAccess::projectWrite && found->kind == AgentThread::Kind::project) {
        changes_.checkpoint(found->projectPath, life_.guard([=, this](CheckpointOutcome outcome) {
            launchAfterSnapshot(threadID, turnID, launchPrompt, options, access, std::move(outcome));
        }));
        return;
    }
    launchAfterSnapshot(threadID, turnID, launchPrompt, options, access, std::nullopt);
}

void AgentHub::launchAfterSnapshot(const std::string& threadID, const std::string& turnID,
                                   const std::string& launchPrompt, const AgentTurnOptions& options, AgentAccess access,
                                   std::optional<CheckpointOutcome> outcome) {
    // erase both tests and clears the request, so a stop ends this turn and does not carry over to
    // the next.
    if (stopRequested_.erase(threadID)) {
        finalize(threadID, turnID, Status::cancelled, {}, nullptr);
        return;
    }
    auto current = copyOf(threadID);
    if (!current) {
        editSet(busyThreadIDs, [&](auto& set) { set.erase(threadID); });
        return;
    }
    bool isPage = current->kind == AgentThread::Kind::page;
    // Checked at each launch and not just when a project thread is created, because a thread made
    // by open has not passed that check.
    if (auto refusal =
            isPage ? std::nullopt : project_folders::refusal(current->projectPath, runtime_.home().string())) {
        finalize(threadID, turnID, Status::failed, {TranscriptItem::error(TranscriptNote{"e0", *refusal})}, nullptr);
        return;
    }
    AgentRequest request;
    request.provider = current->provider;
    request.prompt = launchPrompt;
    request.workingDirectory = isPage ? pageDirectory_ : std::filesystem::path(current->projectPath);
    request.sessionID = current->cliSessionID;
    // A resumed session brings earlier usage with it; the tokens already counted for the thread
    // are passed along only in that case.
    if (current->cliSessionID) request.priorSessionUsage = current->tokensUsed();
    request.access = access;
    request.additionalArguments = options.arguments;
    request.additionalInstructions = isPage ? "" : options.instructions.value_or("");
    request.profile = AgentProfile::task;
    request.pageConversation = isPage;
    request.anywhere = false;
    for (const auto& image : options.images) {
        std::error_code error;
        // An image that has disappeared since is left out rather than failing the turn.
        if (std::filesystem::exists(image, error)) request.images.push_back(image);
    }
    // The outcome of the checkpoint travels with the callback, as completeRun needs it to work out
    // the changes.
    request.onComplete = life_.guard([this, threadID, turnID, outcome](const std::shared_ptr<AgentRun>& run) {
        runFinished(run, threadID, turnID, outcome);
    });

    std::shared_ptr<AgentRun> run;
    try {
        // Runs last, so it sees the filled-in request and can still alter it. Like start, it may
        // throw; the turn then ends as failed with the message as its only item.
        if (configureRequest) configureRequest(request, *current, options);
        run = runtime_.start(std::move(request));
    } catch (const std::exception& error) {
        finalize(threadID, turnID, Status::failed, {TranscriptItem::error(TranscriptNote{"e0", error.what()})}, nullptr);
        return;
    }
    auto live = runs.get();
    live[threadID] = run;
    runs.set(std::move(live));
    // The run is held weakly, as this function is stored with the run's own session ID and would
    // otherwise keep the run alive. `last` is shared between copies of the function, so the same
    // ID is bound once.
    auto observe = [this, life = life_.watch(), threadID, weakRun = std::weak_ptr<AgentRun>(run),
                    last = std::make_shared<std::optional<std::string>>()] {
        auto strong = weakRun.lock();
        if (life.isOver() || !strong) return;
        const auto& value = strong->sessionID.get();
        if (!value || value == *last) return;
        *last = value;
        bind(*value, threadID);
    };
    // A connection left from an earlier run of the thread is cut before the new one takes its
    // place.
    sessionObservers_[threadID].disconnect();
    sessionObservers_[threadID] = run->sessionID.observe(observe);
    // The ID may have been set before the observer was attached, so it is looked at once right
    // away.
    observe();
}

void AgentHub::bind(const std::string& sessionID, const std::string& threadID) {
    auto changed = copyOf(threadID);
    // Nothing is saved when the ID is already known. Otherwise the thread keeps its time, since
    // learning the ID is no activity of the user.
    if (!changed || changed->cliSessionID == sessionID) return;
    changed->cliSessionID = sessionID;
    replace(*changed, false);
}

void AgentHub::runFinished(const std::shared_ptr<AgentRun>& run, const std::string& threadID,
                           const std::string& turnID, const std::optional<CheckpointOutcome>& tracking) {
    if (auto observer = sessionObservers_.find(threadID); observer != sessionObservers_.end()) {
        observer->second.disconnect();
        sessionObservers_.erase(observer);
    }
    // Binds the final ID directly, now that the observer is gone.
    if (run->sessionID.get()) bind(*run->sessionID.get(), threadID);
    // codex writes no stream item for a command its sandbox blocked or a patch that failed; its
    // session log has them.
    auto home = runtime_.codexHome();
    auto session = run->sessionID.get();
    // The log is read only for a task run that was not cancelled and whose home and session are
    // known; other runs complete at once.
    if (run->provider == AgentProvider::codex && run->profile == AgentProfile::task && home && session &&
        run->status.get() != AgentRunStatus::cancelled) {
        // The reading part captures only its own copies of the path and ID, not the hub. The
        // thread stays busy until completeRun has led to finalize.
        BackgroundIO::run(
            [home = *home, session = *session] {
                auto log = SessionTranscriptReader::codexLog(home, session);
                return log ? SessionTranscriptReader::unreportedCodexCalls(*log) : std::vector<ToolCall>{};
            },
            life_.guard([this, run, threadID, turnID, tracking](std::vector<ToolCall> unreported) {
                completeRun(run, threadID, turnID, tracking, std::move(unreported));
            }));
        return;
    }
    completeRun(run, threadID, turnID, tracking, {});
}

void AgentHub::completeRun(const std::shared_ptr<AgentRun>& run, const std::string& threadID, const std::string& turnID,
                           const std::optional<CheckpointOutcome>& tracking, std::vector<ToolCall> unreported) {
    Status status = statusOf(run->status.get());
    std::vector<TranscriptItem> items = run->items.get();
    // The insertion point moves back over the assistant texts at the end: for a call followed by
    // two texts it lands after the call, at index 1.
    if (!unreported.empty()) {
        // Before the closing answer, where the steps happened.
        auto at = items.end();
        while (at != items.begin() && std::prev(at)->assistantText()) --at;
        std::vector<TranscriptItem> steps;
        for (auto& call : unreported) {
            // A call without an end time gets the run's, so that it does not look as if it were
            // still going.
            if (!call.finishedAt) call.finishedAt = run->finishedAt.get();
            steps.emplace_back(std::move(call));
        }
        items.insert(at, std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
    }

    if (tracking && tracking->checkpoint()) {
        // Marks the time between the end of the run and the arrival of its change set. finalize
        // waits for that, so the turn is stored with its changes or with a notice saying why there
        // are none.
        editSet(collectingChanges, [&](auto& set) { set.insert(threadID); });
        changes_.collect(*tracking->checkpoint(), life_.guard([=, this](std::optional<ChangeSet> changes,
                                                                        WorkspaceChanges::Failure failure) mutable {
            if (changes) items.emplace_back(std::move(*changes));
            else if (failure) TranscriptReducer::apply(AgentStreamEvent::notice(*failure), items);
            editSet(collectingChanges, [&](auto& set) { set.erase(threadID); });
            finalize(threadID, turnID, status, std::move(items), run);
        }));
        return;
    }
    if (tracking && tracking->reason()) {
        // The reason for not tracking changes is told once per thread: if an earlier turn already
        // carries the same notice, it is not repeated.
        bool shown = false;
        if (const AgentThread* found = thread(threadID))
            for (const auto& turn : found->turns)
                for (const auto& item : turn.items)
                    if (item.notice() && item.notice()->text == *tracking->reason()) shown = true;
        if (!shown) TranscriptReducer::apply(AgentStreamEvent::notice(*tracking->reason()), items);
    }
    finalize(threadID, turnID, status, std::move(items), run);
}

void AgentHub::removeRun(const std::string& threadID, const std::shared_ptr<AgentRun>& only) {
    auto live = runs.get();
    auto found = live.find(threadID);
    // With `only` given, the entry goes just if it is that very run, so a late finish cannot
    // remove a newer one. Null removes whichever run is there.
    if (found == live.end() || (only && found->second != only)) return;
    live.erase(found);
    runs.set(std::move(live));
}

void AgentHub::finalize(const std::string& threadID, const std::string& turnID, Status status,
                        std::vector<TranscriptItem> items, const std::shared_ptr<AgentRun>& run) {
    removeRun(threadID, run);
    // The run and the busy mark go before deliverNext, which starts nothing in a busy thread.
    editSet(busyThreadIDs, [&](auto& set) { set.erase(threadID); });
    auto changed = copyOf(threadID);
    if (changed) {
        // The turn is looked up by ID, as it may have been dropped by the turn limit or removed
        // with its thread; there is then nothing to record.
        if (AgentTurn* turn = changed->turn(turnID)) {
            turn->status = status;
            turn->items = std::move(items);
            // Falls back to the present time when there was no run or the run has no end time.
            turn->finishedAt = run && run->finishedAt.get() ? *run->finishedAt.get() : now();
            if (run) {
                // Usage equal to the default value means nothing was reported, so the field stays
                // unset.
                if (!(run->usage.get() == AgentUsage{})) turn->usage = run->usage.get();
                turn->model = run->model.get() ? run->model.get() : run->requestedModel;
            }
            replace(*changed, true);
        }
    }
    deliverNext(threadID, status);
}

void AgentHub::deliverNext(const std::string& threadID, Status after) {
    if (isBusy(threadID) || isUndoing(threadID)) return;
    auto found = queues.get().find(threadID);
    if (found == queues.get().end() || found->second.empty()) return;
    // Copied because removeQueued replaces the map that `found` points into.
    QueuedMessage next = found->second.front();
    // After a failure or a stop, ordinary messages wait for the user, but steering goes ahead,
    // since the stop was made for its sake. With steering followed by a plain message, a cancelled
    // turn starts the first, and the second follows once that turn completes.
    if (after != Status::completed && !next.isSteering) return;
    removeQueued(next.id, threadID);
    beginTurn(threadID, next.text, next.options,
              next.isSteering ? std::optional<std::string>(steeringInstruction(next.text)) : std::nullopt);
}

// MARK: - Follow-ups, queue and steering

AgentHub::Delivery AgentHub::send(const std::string& text, std::string threadID,
                                  const AgentTurnOptions& given) {
    std::string checked = prompt(text);
    auto target = copyOf(threadID);
    if (!target) throw AgentRuntimeError(kGone);
    AgentTurnOptions options = given;
    if (target->kind == AgentThread::Kind::page) {
        options.access = AgentAccess::readOnly;
        // The thread follows the user to another page. Only a changed address or title is saved,
        // and without moving the thread up the list.
        if (options.page && (!target->page || target->page->url != options.page->url ||
                             target->page->title != options.page->title)) {
            target->page = options.page;
            replace(*target, false);
        }
    }
    if (!isBusy(threadID) && !isUndoing(threadID)) {
        beginTurn(threadID, checked, options, std::nullopt);
        return Delivery::started;
    }
    auto copy = queues.get();
    // Appended at the end with the options of the moment it was sent, so later changes of settings
    // do not affect it.
    copy[threadID].push_back({newUUID(), checked, options, false});
    queues.set(std::move(copy));
    return Delivery::queued;
}

void AgentHub::steer(const std::string& feedback, std::string threadID) {
    std::string checked = prompt(feedback);
    const AgentThread* target = thread(threadID);
    if (!target) throw AgentRuntimeError(kGone);
    AgentTurnOptions options;
    // Steering keeps the access of the turn it interrupts; with no turn to go by, it is read-only.
    options.access = target->turns.empty() ? AgentAccess::readOnly : target->turns.back().access;
    if (isBusy(threadID)) {
        auto copy = queues.get();
        auto& queue = copy[threadID];
        // Goes to the front and into the queue before the stop, because the end of the cancelled
        // run makes deliverNext take the first message.
        queue.insert(queue.begin(), QueuedMessage{newUUID(), checked, options, true});
        queues.set(std::move(copy));
        stop(threadID);
        return;
    }
    // An idle thread has nothing to interrupt, so the feedback is sent as an ordinary message
    // without the steering words. While an undo is under way, send queues it.
    send(checked, threadID, options);
}

void AgentHub::removeQueued(const std::string& messageID, std::string threadID) {
    auto copy = queues.get();
    auto found = copy.find(threadID);
    if (found == copy.end()) return;
    std::erase_if(found->second, [&](const QueuedMessage& m) { return m.id == messageID; });
    // An emptied queue is removed from the map, not kept as an empty list.
    if (found->second.empty()) copy.erase(found);
    queues.set(std::move(copy));
}

void AgentHub::updateQueued(const std::string& messageID, std::string threadID, const std::string& text) {
    auto copy = queues.get();
    auto found = copy.find(threadID);
    if (found == copy.end()) return;
    // Only the text changes; the message keeps its place, options and steering mark. An unknown ID
    // publishes nothing.
    for (auto& message : found->second)
        if (message.id == messageID) {
            message.text = text;
            queues.set(std::move(copy));
            return;
        }
}

void AgentHub::sendQueued(const std::string& messageID, std::string threadID) {
    if (isBusy(threadID) || isUndoing(threadID)) return;
    auto found = queues.get().find(threadID);
    if (found == queues.get().end()) return;
    auto message = std::find_if(found->second.begin(), found->second.end(),
                                [&](const QueuedMessage& m) { return m.id == messageID; });
    if (message == found->second.end()) return;
    // Copied for the same reason as in deliverNext. Unlike there, the message may come from
    // anywhere in the queue and is sent however the last turn ended.
    QueuedMessage chosen = *message;
    removeQueued(messageID, threadID);
    beginTurn(threadID, chosen.text, chosen.options,
              chosen.isSteering ? std::optional<std::string>(steeringInstruction(chosen.text)) : std::nullopt);
}

// MARK: - Answers and session logs

void AgentHub::setAnswered(const std::string& turnID, std::string threadID, bool answered) {
    auto changed = copyOf(threadID);
    AgentTurn* turn = changed ? changed->turn(turnID) : nullptr;
    // Stops when the turn is already in the wanted state, so marking it answered twice keeps the
    // first time.
    if (!turn || turn->answeredAt.has_value() == answered) return;
    turn->answeredAt = answered ? std::optional<Date>(now()) : std::nullopt;
    replace(*changed, false);
}

std::string AgentHub::open(const AgentSession& session, const std::string& projectPath) {
    for (const auto& candidate : threads.get()) {
        // The IDs are compared without regard to case, so "AB12" finds "ab12", and the provider
        // must match too. A session already known is shown in its thread instead of getting a
        // second one.
        if (candidate.provider == session.provider && candidate.cliSessionID &&
            lower(*candidate.cliSessionID) == lower(session.sessionID)) {
            std::string id = candidate.id;  // refreshing the history replaces `threads`
            selectedThreadID.set(id);
            refreshHistory(id, session.filePath);
            return id;
        }
    }
    AgentThread created;
    created.id = newUUID();
    created.kind = AgentThread::Kind::project;
    std::string cwd = session.cwd;
    while (cwd.size() > 1 && cwd.back() == '/') cwd.pop_back();
    // The session's own folder is used only while it still exists; otherwise the given project
    // path takes its place.
    created.projectPath = !cwd.empty() && session.workingDirectoryExists ? cwd : projectPath;
    created.provider = session.provider;
    created.cliSessionID = session.sessionID;
    created.title = session.title;
    created.createdAt = session.startedAt.value_or(session.modifiedAt);
    created.updatedAt = session.modifiedAt;
    // Not touched, so the thread is sorted by the time the session was last changed and not by
    // when it was opened.
    replace(created, false);
    selectedThreadID.set(created.id);
    refreshHistory(created.id, session.filePath);
    return created.id;
}

// MARK: - Shutdown

void AgentHub::shutdown() {
    for (const auto& threadID : busyThreadIDs.get()) {
        auto changed = copyOf(threadID);
        if (!changed) continue;
        // Searched from the end, as the running turn is the latest one.
        auto running = std::find_if(changed->turns.rbegin(), changed->turns.rend(),
                                    [](const AgentTurn& t) { return t.status == Status::running; });
        if (running == changed->turns.rend()) continue;
        auto live = runs.get().find(threadID);
        // A live run holds newer items than the thread, which receives them only in finalize.
        std::vector<TranscriptItem> items = live != runs.get().end() ? live->second->items.get() : running->items;
        TranscriptReducer::apply(AgentStreamEvent::stopped(), items);
        running->items = std::move(items);
        running->status = Status::interrupted;
        running->finishedAt = now();
        // Saved directly, not through replace, so neither the order nor the list changes while the
        // busy threads are walked.
        store_.save(*changed);
    }
    // Comes last, after the closed turns have been handed to the store.
    store_.flush();
}

}  // namespace vesk
