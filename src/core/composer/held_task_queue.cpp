// Tasks to a named project held while offline: kept on disk with a notice, started one at a time
// when the network returns, also after a restart.
#include "core/composer/held_task_queue.h"

#include <algorithm>
#include <utility>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"

namespace vesk {

HeldTaskQueue::HeldTaskQueue(Host& host, HeldTaskServices services, const Clock& now)
    : host_(host), services_(std::move(services)), now_(now) {}

// The lifetime ends before the monitor is cancelled, so callbacks guarded by `life_` are already
// cut off while the rest is torn down.
HeldTaskQueue::~HeldTaskQueue() {
    life_.end();
    if (monitor_) monitor_->cancel();
}

HeldTaskStore HeldTaskQueue::store() const { return HeldTaskStore(services_.folder); }

// The pointer goes straight into `held_` and is good only until an entry is added or erased.
// Callbacks that run later therefore capture the task's id and look it up again.
HeldTaskQueue::Entry* HeldTaskQueue::entry(const std::string& taskID) {
    for (auto& each : held_) {
        if (each.task.id == taskID) return &each;
    }
    return nullptr;
}

std::optional<std::string> HeldTaskQueue::taskOf(const std::string& sentID) const {
    for (const auto& each : held_) {
        if (each.sent.id == sentID) return each.task.id;
    }
    return std::nullopt;
}

void HeldTaskQueue::publish() {
    std::vector<HeldTask> list;
    for (const auto& each : held_) list.push_back(each.task);
    tasks.set(std::move(list));
}

// The first call wins: while a monitor exists, `make` is not even called. Only after `shutdown`
// can another be set.
void HeldTaskQueue::watchNetwork(const std::function<std::unique_ptr<NetworkSource>()>& make) {
    if (monitor_) return;
    monitor_ = make();
    monitor_->start(
        life_.guard([this](const NetworkSource::Unreachable& unreachable) { networkReported(unreachable); }));
}

// The new state is stored before the host hears of it, so a host that asks back sees the current
// answer. `start` runs on bad news too, since `next` passes over tasks whose agent is offline.
void HeldTaskQueue::networkReported(const NetworkSource::Unreachable& unreachable) {
    networkKnown_ = true;
    unreachable_ = unreachable;
    host_.reachChanged();
    start();
}

// Returns nothing once the task is held, or the message to show when its pictures could not be
// kept. Each entry carries the record that goes to disk and the request that is sent later.
std::optional<std::string> HeldTaskQueue::hold(const ProjectRouter::Request& request, const AgentProject& target,
                                               const ComposerSentTask& sent) {
    HeldTask task;
    task.id = newUUID();
    task.text = request.text;
    task.draft = request.draft;
    task.provider = request.provider;
    task.access = request.access;
    task.allowWebsiteInteraction = request.allowWebsiteInteraction;
    task.extraContext = request.extraContext;
    task.contextLabel = request.contextLabel;
    task.evidence = request.evidence;
    task.reading = request.reading;
    task.readingEvidence = request.readingEvidence;
    task.projectPath = target.path;
    task.projectName = target.name;
    task.readingPage = static_cast<bool>(request.loadPage);
    task.heldAt = now_();
    HeldTaskStore kept = store();
    if (!request.images.empty()) {
        try {
            task.images = kept.keepPictures(request.images, task.id);
        } catch (const std::exception& failure) {
            // Nothing is held without its pictures.
            std::error_code ignored;
            std::filesystem::remove_all(kept.directory / task.id, ignored);
            return std::string("Couldn’t save the task for later. ") + failure.what();
        }
    }
    Entry held{task, request, sent, std::nullopt, std::nullopt};
    // The request now points at the kept copies of the pictures, and its page loader is dropped
    // because the read is started below from the caller's request.
    held.request.images = kept.pictureURLs(task);
    held.request.loadPage = nullptr;
    held_.push_back(held);
    publish();
    showNotice(task.id);
    save();
    if (!request.loadPage) return std::nullopt;
    // The read's number is stored before loading starts, so even an immediate answer finds its
    // match. An answer is ignored when the task has left the queue or its number was cleared. A
    // read that brings no page also clears the number, so it cannot hold the task back forever.
    std::uint64_t read = pageReads_.next();
    entry(task.id)->pageRead = read;
    std::string taskID = task.id;
    request.loadPage(life_.guard([this, read, taskID](std::optional<PageContext> loaded) {
        Entry* waiting = entry(taskID);
        if (!waiting || waiting->pageRead != read) return;
        auto allowed = services_.inputFilter.page(loaded, ModelInputSite::taskContext);
        waiting->task.page = allowed;
        waiting->task.readingPage = false;
        waiting->pageRead.reset();
        publish();
        save();
        start();
    }));
    return std::nullopt;
}

void HeldTaskQueue::showNotice(const std::string& taskID) {
    Entry* held = entry(taskID);
    if (!held || !toasts_) return;
    ToastCenter::Toast toast;
    toast.kind = ToastCenter::Kind::sticky;
    toast.icon = ToastCenter::Icon::symbol("globe");
    toast.text = held->task.projectName + " starts when you’re back online";
    toast.actionTitle = "Cancel";
    toast.action = life_.guard([this, taskID] {
        if (Entry* found = entry(taskID)) {
            // Forgetting the toast first keeps `release` from dismissing the one whose button was
            // just pressed.
            found->toast.reset();
            publish();
            release(taskID, true);
        }
    });
    // The machine may look offline while the agent's service is still in reach.
    toast.otherActionTitle = "Send anyway";
    toast.otherAction = life_.guard([this, taskID] {
        if (Entry* found = entry(taskID)) {
            found->toast.reset();
            sendNow(taskID);
        }
    });
    held->toast = toasts_->show(std::move(toast));
    publish();
}

// Goes past the network check and the starting loop. The project is looked up while the task is
// still held, so one that is gone sends the task back through `release` instead of to the router.
void HeldTaskQueue::sendNow(const std::string& taskID) {
    Entry* found = entry(taskID);
    if (!found) return;
    auto target = host_.heldProject(found->task.projectPath);
    if (!target) {
        std::string name = found->task.projectName;
        release(taskID, true);
        services_.error.set(name + " is no longer in your projects. Choose where the task goes.");
        return;
    }
    // The entry is copied before the erase, which would leave `found` pointing at something else.
    // The pointer difference is its index: the third entry gives 2.
    Entry held = *found;
    held_.erase(held_.begin() + (found - held_.data()));
    publish();
    dispatch(held, *target);
}

// Expects an entry already taken out of `held_`, so that `save` writes the list without it. Saving
// waits until the router has answered: if the app dies before that, the task is still on disk. A
// refused task is not tried again here; the host gets it through `heldFailed`.
void HeldTaskQueue::dispatch(Entry& held, const AgentProject& target) {
    // A page still being read goes without it.
    held.pageRead.reset();
    if (held.toast && toasts_) toasts_->dismiss(*held.toast);
    try {
        std::string threadID = services_.router.dispatchHeld(held.request, held.task.page, target);
        save();
        host_.heldStarted(threadID, held.sent);
    } catch (const std::exception& failure) {
        save();
        host_.heldFailed(held.sent, failure.what());
    }
}

// Rewrites the whole list each time, with the reopened task first, so a task that went back into
// the note outlasts a restart until `draftCleared`. A failed write becomes a message and leaves
// the queue in memory as it was.
void HeldTaskQueue::save() {
    std::vector<HeldTask> list;
    if (reopened_) list.push_back(*reopened_);
    for (const auto& each : held_) list.push_back(each.task);
    try {
        store().save(list);
    } catch (const std::exception& failure) {
        services_.error.set(std::string("Couldn’t save the task for later. ") + failure.what());
    }
}

void HeldTaskQueue::draftCleared() {
    if (std::exchange(reopened_, std::nullopt)) save();
}

void HeldTaskQueue::release(const std::string& taskID, bool reopening) {
    auto found = std::find_if(held_.begin(), held_.end(), [&](const Entry& each) { return each.task.id == taskID; });
    if (found == held_.end()) return;
    Entry held = *found;
    held_.erase(found);
    publish();
    held.pageRead.reset();
    if (held.toast && toasts_) toasts_->dismiss(*held.toast);
    save();
    host_.heldReleased(held.sent, reopening);
}

// Works once per queue. No page loader or read number is set, so a task stored in the middle of a
// page read does not wait for one after a restart.
void HeldTaskQueue::restore() {
    if (restored_) return;
    restored_ = true;
    HeldTaskStore kept = store();
    auto loaded = kept.load();
    if (loaded.problem) services_.error.set(*loaded.problem);
    for (const auto& task : loaded.tasks) {
        if (entry(task.id)) continue;
        ProjectRouter::Request request;
        request.text = task.text;
        request.provider = task.provider;
        request.access = task.access;
        request.allowWebsiteInteraction = task.allowWebsiteInteraction;
        request.draft = task.draft;
        request.extraContext = task.extraContext;
        request.contextLabel = task.contextLabel;
        request.evidence = task.evidence;
        request.reading = task.reading;
        request.readingEvidence = task.readingEvidence;
        request.images = kept.pictureURLs(task);
        ComposerSentTask sent;
        sent.id = newUUID();
        sent.draft = ComposerDraft{task.draft, ComposerDestination::project(task.projectPath), {}, now_()};
        sent.key = "start";
        sent.sentAt = task.heldAt;
        sent.destinationName = task.projectName;
        held_.push_back(Entry{task, request, sent, std::nullopt, std::nullopt});
        publish();
        showNotice(task.id);
    }
    // Before the first network report nothing can start; that report then calls `start` itself.
    if (!held_.empty() && networkKnown_) start();
}

// `starting_` stays true from here until the pass ends, waits included, so calls in between add no
// second loop. Clearing `passedOver_` gives tasks skipped in an earlier pass another try.
void HeldTaskQueue::start() {
    if (starting_ || held_.empty()) return;
    starting_ = true;
    passedOver_.clear();
    main_loop::post(life_.guard([this] { runLoop(); }));
}

// Keeps the held order but lets one agent's outage block only its own tasks: with A and then B
// held and only A's agent offline, B is next.
HeldTaskQueue::Entry* HeldTaskQueue::next() {
    for (auto& each : held_) {
        if (!passedOver_.contains(each.task.id) && !agentOffline(each.task.provider)) return &each;
    }
    return nullptr;
}

// A task whose project is gone comes back into the note only when it holds no text, so one
// reopened draft never replaces another; the others stay held, named in one notice.
void HeldTaskQueue::projectGone(HeldTask task) {
    if (host_.noteIsEmpty()) {
        // Set before `release`, whose `save` then still writes the task. The task is taken by
        // value because `release` erases the entry it came from.
        reopened_ = task;
        release(task.id, true);
        reopenedGone_ = task.projectName + " is no longer in your projects. Choose where the task goes.";
        services_.error.set(*reopenedGone_);
        return;
    }
    // Without this mark `next` would return the same task again and the loop would never end.
    passedOver_.insert(task.id);
}

// Joins the reopened task's message with the count, because setting the error again replaces the
// first text. With one reopened and two passed over, the notice ends in "2 more held tasks are for
// projects no longer in your projects…"; with none reopened and one passed over it begins "A held
// task is for a project".
void HeldTaskQueue::reportPassedOver() {
    std::string reopened = std::exchange(reopenedGone_, std::nullopt).value_or("");
    if (passedOver_.empty()) return;
    std::size_t count = std::exchange(passedOver_, {}).size();
    std::string list = count == 1 ? std::string(reopened.empty() ? "A held task" : "One more held task")
                                  : std::to_string(count) + (reopened.empty() ? " held tasks" : " more held tasks");
    std::string kept = count == 1
                           ? " is for a project no longer in your projects. It stays held until you cancel it."
                           : " are for projects no longer in your projects. They stay held until you cancel them.";
    services_.error.set(reopened + (reopened.empty() ? "" : " ") + list + kept);
}

// One pass of the starting loop; it comes back after every wait.
void HeldTaskQueue::runLoop() {
    // A `break` ends the pass and lets a later `start` begin a new one; a `return` leaves
    // `starting_` true because `runLoop` has been arranged to run again. Only a missing project
    // goes round directly, and each time that removes or marks one task.
    while (true) {
        if (!networkKnown_ || held_.empty()) break;
        Entry* first = next();
        if (!first) break;
        // The page read starts the queue again when it ends.
        if (first->pageRead) break;
        auto& library = services_.projects;
        bool known = std::any_of(library.projects.get().begin(), library.projects.get().end(),
                                 [&](const AgentProject& each) { return each.path == first->task.projectPath; });
        bool anywhere = first->task.projectPath == services_.anywhere.root().string();
        // Before the library's first refresh, an unlisted project may just not be loaded yet, so
        // the pass waits for the list before calling it gone.
        if (!library.lastRefreshed.get() && !known && !anywhere) {
            library.refresh(life_.guard([this] { main_loop::post(life_.guard([this] { runLoop(); })); }));
            return;
        }
        // The catch-all folder is no library project; it resolves as the note resolves it.
        auto target = host_.heldProject(first->task.projectPath);
        if (!target) {
            projectGone(first->task);
            // `first` may point at an erased entry by now, so the next round picks afresh.
            continue;
        }
        Entry held = *first;
        held_.erase(held_.begin() + (first - held_.data()));
        publish();
        dispatch(held, *target);
        // One task starts per turn of the main loop, and the next turn looks at the queue and the
        // network state anew.
        main_loop::post(life_.guard([this] { runLoop(); }));
        return;
    }
    reportPassedOver();
    starting_ = false;
}

// Clearing the read numbers makes late page answers fall through. The held tasks are neither
// released nor saved again, so their records stay on disk for `restore`.
void HeldTaskQueue::shutdown() {
    if (monitor_) monitor_->cancel();
    monitor_.reset();
    for (auto& each : held_) each.pageRead.reset();
}

}  // namespace vesk
