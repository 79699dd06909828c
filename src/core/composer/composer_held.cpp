// Tasks to a named project held while offline: kept on disk with a notice, started one at a time
// when the network returns, also after a restart.
#include <utility>

#include "core/base/identifiers.h"
#include "core/composer/composer_model.h"
#include "core/composer/composer_workspace.h"

namespace vesk {

HeldTaskStore ComposerModel::heldStore() const { return HeldTaskStore(workspace_.draftsDirectory().parent_path() / "Held"); }

// The pointer leads into the held_ vector, so adding or erasing an entry makes it invalid. That is
// why the callbacks below keep the task's id and look the entry up again when they run.
ComposerModel::HeldEntry* ComposerModel::heldEntry(const std::string& taskID) {
    for (auto& entry : held_) {
        if (entry.task.id == taskID) return &entry;
    }
    return nullptr;
}

void ComposerModel::publishHeld() {
    std::vector<HeldTask> tasks;
    for (const auto& entry : held_) tasks.push_back(entry.task);
    heldTasks.set(std::move(tasks));
}

// Turns a request into a held entry: the send begins as usual, the record is filled from the
// request, the pictures are copied, and the entry is shown and saved. A page still to be read is
// fetched last and added to the entry when it arrives.
void ComposerModel::holdForNetwork(const ProjectRouter::Request& request, const AgentProject& target) {
    SentTask sent = beginSend(sendContext(), true);
    awaitingDispatch_ = sent.id;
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
    // Notes in the saved record that the page was still being read; the callback below clears it
    // once the page is in.
    task.readingPage = static_cast<bool>(request.loadPage);
    task.heldAt = now_();
    HeldTaskStore store = heldStore();
    if (!request.images.empty()) {
        try {
            task.images = store.keepPictures(request.images, task.id);
        } catch (const std::exception& failure) {
            // Nothing is held without its pictures: the draft comes back with the reason.
            std::error_code ignored;
            std::filesystem::remove_all(store.directory / task.id, ignored);
            // The send begun above is taken back in full before the draft reopens: no dispatch
            // awaited, no last send and no undo timer remain.
            awaitingDispatch_.reset();
            setLastSend(std::nullopt);
            undoTimer_.cancel();
            reopen(sent, std::string("Couldn’t save the task for later. ") + failure.what());
            return;
        }
    }
    HeldEntry entry{task, request, sent, std::nullopt, nullptr};
    // From here the entry's request names the store's copies of the pictures, not the caller's
    // files. Its loader is emptied because the page is loaded once, below, through the caller's
    // request.
    entry.request.images = store.pictureURLs(task);
    entry.request.loadPage = nullptr;
    held_.push_back(entry);
    publishHeld();
    showHeldNotice(task.id);
    saveHeld();
    if (!request.loadPage) return;
    auto reading = std::make_shared<bool>(true);
    // The flag's value is not read; what counts is who owns it. The entry keeps it alive after
    // this method returns, so cancelling or sending the task lets the weak pointer expire and a
    // late page is dropped.
    heldEntry(task.id)->pageRead = reading;
    auto alive = life_.watch();
    std::weak_ptr<bool> current = reading;
    std::string taskID = task.id;
    request.loadPage([this, alive, current, taskID](std::optional<PageContext> loaded) {
        if (alive.isOver() || current.expired()) return;
        auto allowed = workspace_.inputFilter().page(loaded, ModelInputSite::taskContext);
        HeldEntry* waiting = heldEntry(taskID);
        if (!waiting) return;
        waiting->task.page = allowed;
        waiting->task.readingPage = false;
        waiting->pageRead.reset();
        publishHeld();
        saveHeld();
        // The starting loop stops at an entry whose page is still being read, so the end of the
        // read has to set it going again.
        startHeldTasks();
    });
}

void ComposerModel::showHeldNotice(const std::string& taskID) {
    HeldEntry* entry = heldEntry(taskID);
    if (!entry || !toasts_) return;
    auto alive = life_.watch();
    ToastCenter::Toast toast;
    toast.kind = ToastCenter::Kind::sticky;
    toast.icon = ToastCenter::Icon::symbol("globe");
    toast.text = entry->task.projectName + " starts when you’re back online";
    toast.actionTitle = "Cancel";
    toast.action = [this, alive, taskID] {
        if (alive.isOver()) return;
        if (HeldEntry* found = heldEntry(taskID)) {
            // The toast's handle is cleared before releaseHold, which would otherwise dismiss the
            // toast whose button was just pressed.
            found->toast.reset();
            publishHeld();
            releaseHold(taskID, true);
        }
    };
    // The machine may look offline while the agent's service is still in reach.
    toast.otherActionTitle = "Send anyway";
    toast.otherAction = [this, alive, taskID] {
        if (alive.isOver()) return;
        if (HeldEntry* found = heldEntry(taskID)) {
            found->toast.reset();
            sendHeldNow(taskID);
        }
    };
    entry->toast = toasts_->show(std::move(toast));
    publishHeld();
}

// Starts one task at once, without asking whether its agent is offline and without waiting for its
// page. If the project is gone the draft reopens, so the user can pick another place.
void ComposerModel::sendHeldNow(const std::string& taskID) {
    HeldEntry* found = heldEntry(taskID);
    if (!found) return;
    auto target = project(found->task.projectPath);
    if (!target) {
        std::string name = found->task.projectName;
        releaseHold(taskID, true);
        workspace_.error().set(name + " is no longer in your projects. Choose where the task goes.");
        return;
    }
    // The entry is copied first, because erasing it from held_ ends what found points to.
    HeldEntry entry = *found;
    held_.erase(held_.begin() + (found - held_.data()));
    publishHeld();
    dispatchHeld(entry, *target);
}

// The caller has already taken the entry out of held_, so saveHeld here writes the list without
// it. That happens once the router has returned or thrown; until then the task is still on disk. A
// failed dispatch does not hold the task again but reopens its draft with the reason.
void ComposerModel::dispatchHeld(HeldEntry& entry, const AgentProject& target) {
    // A page still being read goes without it.
    entry.pageRead.reset();
    if (entry.toast && toasts_) toasts_->dismiss(*entry.toast);
    try {
        std::string threadID = workspace_.router().dispatchHeld(entry.request, entry.task.page, target);
        saveHeld();
        threadStarted(threadID, entry.sent.id);
    } catch (const std::exception& failure) {
        saveHeld();
        if (awaitingDispatch_ == entry.sent.id) awaitingDispatch_.reset();
        reopen(entry.sent, std::string(failure.what()));
    }
}

void ComposerModel::saveHeld() {
    std::vector<HeldTask> tasks;
    // A task reopened in the composer because its project is gone is still written, ahead of the
    // held ones, so it is not lost if the program ends before the user sends it.
    if (reopenedHeld_) tasks.push_back(*reopenedHeld_);
    for (const auto& entry : held_) tasks.push_back(entry.task);
    try {
        heldStore().save(tasks);
    } catch (const std::exception& failure) {
        workspace_.error().set(std::string("Couldn’t save the task for later. ") + failure.what());
    }
}

// Takes a task out of the held list and clears each trace of its send; with reopening its draft
// also returns to the composer. An unknown id does nothing, so a second call for the same task is
// harmless.
void ComposerModel::releaseHold(const std::string& taskID, bool reopening) {
    auto found = std::find_if(held_.begin(), held_.end(), [&](const HeldEntry& entry) { return entry.task.id == taskID; });
    if (found == held_.end()) return;
    HeldEntry entry = *found;
    held_.erase(found);
    publishHeld();
    entry.pageRead.reset();
    if (entry.toast && toasts_) toasts_->dismiss(*entry.toast);
    saveHeld();
    // The ids are compared because a later send may have taken these places, and its state must
    // stay.
    if (awaitingDispatch_ == entry.sent.id) awaitingDispatch_.reset();
    if (lastSend.get() && lastSend.get()->id == entry.sent.id) setLastSend(std::nullopt);
    pendingSends_.erase(entry.sent.id);
    if (reopening) reopen(entry.sent, std::nullopt);
}

void ComposerModel::startMonitoringNetwork() {
    if (monitor_) return;
    monitor_ = makeNetwork();
    auto alive = life_.watch();
    monitor_->start([this, alive](const NetworkSource::Unreachable& unreachable) {
        if (!alive.isOver()) networkChanged(unreachable);
    });
}

void ComposerModel::updateOffline() { isOffline.set(agentOffline(provider())); }

void ComposerModel::networkChanged(const NetworkSource::Unreachable& unreachable) {
    // Held tasks wait for this first report; until it comes, nothing is known about the network
    // and the loop starts none.
    networkKnown_ = true;
    bool wasOffline = isOffline.get();
    unreachable_ = unreachable;
    updateOffline();
    // The preview is scheduled when the agent goes from offline to reachable, not at each report,
    // and just where the router picks the destination.
    if (wasOffline && !isOffline.get() && destination.get().kind == Destination::Kind::automatic) schedulePreview(true);
    startHeldTasks();
}

void ComposerModel::restoreHeldTasks() {
    if (restoredHeld_) return;
    restoredHeld_ = true;
    HeldTaskStore store = heldStore();
    auto loaded = store.load();
    if (loaded.problem) workspace_.error().set(*loaded.problem);
    for (const auto& task : loaded.tasks) {
        if (heldEntry(task.id)) continue;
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
        request.images = store.pictureURLs(task);
        // The original send did not outlive the restart, so a new one stands in for it. It has a
        // fresh id, no chips and the start key, which is where the draft reopens if the dispatch
        // fails.
        SentTask sent{newUUID(), Draft{task.draft, Destination::project(task.projectPath), {}, now_()}, "start",
                      Presentation::floating, task.heldAt, std::nullopt, task.projectName};
        held_.push_back(HeldEntry{task, request, sent, std::nullopt, nullptr});
        publishHeld();
        showHeldNotice(task.id);
    }
    // If the network has already reported, no further report may come to start these tasks, so
    // they are started here.
    if (!held_.empty() && networkKnown_) startHeldTasks();
}

void ComposerModel::startHeldTasks() {
    if (startingHeld_ || held_.empty()) return;
    // Stays set while the loop waits between passes, so calls in the meantime do not start a
    // second loop. The loop clears it when it ends.
    startingHeld_ = true;
    passedOver_.clear();
    later([this] { runHeldLoop(); });
}

// Offline is asked per task's provider, so a task whose agent is out of reach does not hold up
// those behind it.
ComposerModel::HeldEntry* ComposerModel::nextHeld() {
    for (auto& entry : held_) {
        if (!passedOver_.contains(entry.task.id) && !agentOffline(entry.task.provider)) return &entry;
    }
    return nullptr;
}

// A task whose project is gone comes back into the composer only when it holds no text, so one
// reopened draft never replaces another; the others stay held, named in one notice.
void ComposerModel::projectGone(HeldTask task) {
    if (text.get().empty()) {
        // Set before releaseHold, because that call saves the list and the reopened task has to be
        // in it.
        reopenedHeld_ = task;
        releaseHold(task.id, true);
        reopenedGone_ = task.projectName + " is no longer in your projects. Choose where the task goes.";
        workspace_.error().set(*reopenedGone_);
        return;
    }
    passedOver_.insert(task.id);
}

void ComposerModel::reportPassedOver() {
    // With one task reopened for Notes and two passed over, the notice reads "Notes is no longer
    // in your projects. Choose where the task goes. 2 more held tasks are for projects no longer
    // in your projects." and so on. With none passed over, the notice set by projectGone stands.
    std::string reopened = std::exchange(reopenedGone_, std::nullopt).value_or("");
    if (passedOver_.empty()) return;
    std::size_t count = std::exchange(passedOver_, {}).size();
    std::string tasks = count == 1 ? std::string(reopened.empty() ? "A held task" : "One more held task")
                                   : std::to_string(count) + (reopened.empty() ? " held tasks" : " more held tasks");
    std::string kept = count == 1 ? " is for a project no longer in your projects. It stays held until you cancel it."
                                  : " are for projects no longer in your projects. They stay held until you cancel them.";
    workspace_.error().set(reopened + (reopened.empty() ? "" : " ") + tasks + kept);
}

// One pass of the starting loop; it comes back after every wait.
void ComposerModel::runHeldLoop() {
    // A turn goes round again just when a project is gone, and projectGone then either removes the
    // task or marks it passed over, so the same task is not met twice. A dispatch or a library
    // refresh leaves the method with startingHeld_ still set and schedules the next pass.
    while (true) {
        if (!networkKnown_ || held_.empty()) break;
        HeldEntry* next = nextHeld();
        if (!next) break;
        HeldEntry& first = *next;
        if (first.pageRead) {
            // The page read calls startHeldTasks again when it ends.
            break;
        }
        auto& library = workspace_.projectLibrary();
        bool known = std::any_of(library.projects.get().begin(), library.projects.get().end(),
                                 [&](const AgentProject& each) { return each.path == first.task.projectPath; });
        bool anywhere = first.task.projectPath == workspace_.anywhere().root().string();
        // A project missing from a library that was never refreshed may just not be loaded yet, so
        // the library is refreshed before the task is judged homeless.
        if (!library.lastRefreshed.get() && !known && !anywhere) {
            auto alive = life_.watch();
            library.refresh([this, alive] {
                if (alive.isOver()) return;
                later([this] { runHeldLoop(); });
            });
            return;
        }
        // The catch-all folder is no library project; it resolves as the composer resolves it.
        auto target = project(first.task.projectPath);
        if (!target) {
            projectGone(first.task);
            continue;
        }
        HeldEntry entry = first;
        held_.erase(held_.begin() + (&first - held_.data()));
        publishHeld();
        dispatchHeld(entry, *target);
        later([this] { runHeldLoop(); });
        return;
    }
    reportPassedOver();
    startingHeld_ = false;
}

}  // namespace vesk
