/*
 * Answers a tab's permission ask at once from the store, or keeps it as a waiting request whose
 * reply callbacks are filed under the request's id. Respond, prune and the cancel calls all settle
 * requests through finish, which updates the queue's state before it runs a callback. One alert at
 * most is tracked, in alert_, and presentNextAlert chooses it from the selected tab's requests.
 * Batches raise holding_ meanwhile, so a callback cannot bring up an alert for a request that is
 * about to be settled.
 */
#include "core/privacy/permission_prompt_queue.h"

#include <algorithm>
#include <map>

#include "core/base/identifiers.h"

namespace vesk {

std::shared_ptr<PermissionPromptQueue> PermissionPromptQueue::make(std::shared_ptr<PermissionStore> store,
                                                                   std::function<Date()> now) {
    std::shared_ptr<PermissionPromptQueue> queue(new PermissionPromptQueue());
    queue->store_ = std::move(store);
    queue->now_ = now ? std::move(now) : [] { return vesk::now(); };
    return queue;
}

void PermissionPromptQueue::setPresentsInline(bool value) {
    // Set before the call below, because presentNextAlert returns at once while the flag is true.
    // Going inline closes the alert but leaves its request waiting.
    presentsInline.set(value);
    if (!value) {
        presentNextAlert();
    } else if (alert_) {
        dismissAlert();
    }
}

void PermissionPromptQueue::handle(const MediaCaptureAsk& ask, PermissionReply reply) {
    // Without this check an ask with no kinds would be queued, since the store answers "ask" for
    // an empty list.
    if (ask.kinds.empty() || !store_) {
        reply(false);
        return;
    }
    switch (store_->decision(ask.kinds, ask.origin)) {
        case PermissionDecision::allow:
            reply(true);
            return;
        case PermissionDecision::deny:
            reply(false);
            return;
        case PermissionDecision::ask:
            break;
    }
    // A top origin equal to the asking one becomes none, so it matches an ask that named no top
    // origin at all.
    std::optional<SiteOrigin> embeddedIn = ask.topOrigin != ask.origin ? ask.topOrigin : std::nullopt;
    for (const auto& waiting : requests.get()) {
        // Kinds are compared in order, so camera then microphone does not join microphone then
        // camera. The note is not compared: a joining ask's own note is dropped.
        if (waiting.tabID == ask.tabID && waiting.origin == ask.origin && waiting.embeddedIn == embeddedIn &&
            waiting.kinds == ask.kinds) {
            replies_[waiting.id].push_back(std::move(reply));
            return;
        }
    }
    PermissionRequest request{newUUID(), ask.tabID, ask.origin, embeddedIn, ask.kinds, now_(), ask.note};
    // Filed before the list changes, so whatever reacts to the new request finds its reply. The id
    // must also be read before the request is moved away.
    replies_[request.id].push_back(std::move(reply));
    requests.update([&](auto& list) { list.push_back(std::move(request)); });
    presentNextAlert();
}

// Returns copies, which lets cancel loop over them while finish removes the originals.
std::vector<PermissionRequest> PermissionPromptQueue::requestsForTab(const std::string& tabID) const {
    std::vector<PermissionRequest> found;
    for (const auto& request : requests.get()) {
        if (request.tabID == tabID) found.push_back(request);
    }
    return found;
}

void PermissionPromptQueue::respond(const std::string& requestID, bool allow, bool remember) {
    const auto& list = requests.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.id == requestID; });
    if (found == list.end()) return;
    // A copy, because finish erases the entry `found` points at and the origin is needed
    // afterwards.
    const PermissionRequest answered = *found;
    remember = remember || answered.asksForDownloads();
    if (remember && store_) {
        // Stored before the replies run, so a callback that asks again already gets the new
        // decision.
        store_->set(allow ? PermissionDecision::allow : PermissionDecision::deny, answered.kinds, answered.origin);
    }
    Hold hold(*this);
    finish(answered.id, allow);
    if (remember && store_) {
        // Rechecks the origin's requests in all tabs. After camera is denied, a waiting camera and
        // microphone request ends with no; after camera is allowed, it ends with yes only if
        // microphone is allowed too, and otherwise keeps waiting.
        for (const auto& other : std::vector(requests.get())) {
            if (other.origin != answered.origin || other.kinds.empty()) continue;
            bool denied = false;
            bool allAllowed = true;
            for (PermissionKind kind : other.kinds) {
                PermissionDecision decision = store_->decision(kind, other.origin);
                denied = denied || decision == PermissionDecision::deny;
                allAllowed = allAllowed && decision == PermissionDecision::allow;
            }
            if (denied) {
                finish(other.id, false);
            } else if (allAllowed) {
                finish(other.id, true);
            }
        }
    }
    // Must come before presentNextAlert, which does nothing while holding_ is above 0. The
    // destructor's second release has no effect.
    hold.release();
    presentNextAlert();
}

void PermissionPromptQueue::presentNextAlert() {
    if (presentsInline.get() || alert_ || holding_ > 0) return;
    auto window = window_.lock();
    if (!window || !window->showsBrowsing()) return;
    auto selected = window->selectedTabID();
    if (!selected) return;
    // Requests of other tabs stay queued until a later call finds their tab selected.
    auto waiting = requestsForTab(*selected);
    if (waiting.empty()) return;
    const PermissionRequest& request = waiting.front();
    std::string informative = "You can change this in Settings \u203a Privacy.";
    if (auto detail = request.detail()) informative = *detail + " " + informative;
    PermissionAlert alert{request.id, request.question(), informative, "Remember for " + originText(request.origin)};
    // Set before the window is called, so an answer given during that call is recognised by
    // alertEnded.
    alert_ = request.id;
    std::weak_ptr<PermissionPromptQueue> weak = weak_from_this();
    bool shown = window->beginPermissionAlert(alert, [weak, id = request.id](PermissionAlertResponse response, bool remember) {
        if (auto self = weak.lock()) self->alertEnded(id, response, remember);
    });
    // The id is compared again because the call may already have ended this alert and started
    // another. A request that could not be shown stays in the list.
    if (!shown && alert_ == request.id) alert_.reset();
}

void PermissionPromptQueue::alertEnded(const std::string& requestID, PermissionAlertResponse response, bool remember) {
    // An alert closed by dismissAlert ends here: its id is no longer current, so its response is
    // ignored.
    if (alert_ != requestID) {
        presentNextAlert();
        return;
    }
    alert_.reset();
    // Closed without an answer: the request keeps waiting and can be presented again straight
    // away.
    if (response == PermissionAlertResponse::other) {
        presentNextAlert();
        return;
    }
    respond(requestID, response == PermissionAlertResponse::allow, remember);
}

void PermissionPromptQueue::prune() {
    auto window = window_.lock();
    if (!window || requests.get().empty()) return;
    Hold hold(*this);
    std::map<std::string, PermissionPromptTab> tabs;
    for (auto& tab : window->promptTabs()) tabs.try_emplace(tab.id, tab);
    for (const auto& request : std::vector(requests.get())) {
        auto tab = tabs.find(request.tabID);
        bool live = tab != tabs.end() && tab->second.hasPage;
        if (live) {
            auto page = SiteOrigin::fromURL(tab->second.url);
            // A frame's request is judged by the top page's origin, not its own. A URL that yields
            // no origin counts as gone.
            live = page && *page == request.embeddedIn.value_or(request.origin);
        }
        if (!live) finish(request.id, false);
    }
    hold.release();
    presentNextAlert();
}

void PermissionPromptQueue::cancel(const std::string& tabID) {
    Hold hold(*this);
    for (const auto& request : requestsForTab(tabID)) finish(request.id, false);
    hold.release();
    presentNextAlert();
}

void PermissionPromptQueue::cancelAll() {
    Hold hold(*this);
    // Runs over a copy, so an ask made by a callback meanwhile stays queued. Unlike cancel, no
    // further alert is presented.
    for (const auto& request : std::vector(requests.get())) finish(request.id, false);
}

// An id already settled is ignored, which the loops over copies rely on. The id must not refer
// into the list itself, because the erase below would destroy it.
void PermissionPromptQueue::finish(const std::string& requestID, bool allow) {
    const auto& list = requests.get();
    if (std::none_of(list.begin(), list.end(), [&](const auto& r) { return r.id == requestID; })) return;
    requests.update([&](auto& all) { std::erase_if(all, [&](const auto& r) { return r.id == requestID; }); });
    std::vector<PermissionReply> callbacks;
    if (auto found = replies_.find(requestID); found != replies_.end()) {
        // Moved out first, since a callback may call back into the queue and change replies_.
        // Every ask that joined the request gets the same answer.
        callbacks = std::move(found->second);
        replies_.erase(found);
    }
    if (alert_ == requestID) dismissAlert();
    for (auto& callback : callbacks) callback(allow);
}

void PermissionPromptQueue::dismissAlert() {
    if (!alert_) return;
    // Cleared before the window ends the alert, so the resulting alertEnded call is not taken for
    // an answer.
    alert_.reset();
    if (auto window = window_.lock()) window->endPermissionAlert();
}

}  // namespace vesk
