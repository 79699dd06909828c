/*
 * Stores sent tasks by id and opens an undo window over the newest undoable one. The stored entry
 * and the undo state live apart: take removes a task without closing its window, and endUndo
 * leaves the task stored. Changes to the undoable send pass through setLast, which keeps the
 * flight's thread value in step with `last`.
 */
#include "core/composer/sent_tasks.h"

namespace vesk {

void SentTasks::setLast(std::optional<ComposerSentTask> value) {
    // Reads threadID first, since the next line moves `value` away.
    undoableThread_.set(value ? value->threadID : std::nullopt);
    last.set(std::move(value));
}

void SentTasks::add(Pending pending, bool undoable, std::chrono::milliseconds window, std::function<void()> ended) {
    undoTimer_.cancel();
    std::string id = pending.sent.id;
    if (undoable) {
        setLast(pending.sent);
        undoTimer_.once(window, [this, id, ended = std::move(ended)] {
            // endUndo(id) leaves the timer running, so a window closed that way ends here without
            // calling `ended`.
            if (!last.get() || last.get()->id != id) return;
            setLast(std::nullopt);
            if (ended) ended();
        });
    } else {
        setLast(std::nullopt);
    }
    pending_[id] = std::move(pending);
}

std::optional<SentTasks::Pending> SentTasks::take(const std::string& id) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return std::nullopt;
    Pending taken = found->second;
    pending_.erase(found);
    return taken;
}

const SentTasks::Pending* SentTasks::find(const std::string& id) const {
    auto found = pending_.find(id);
    return found == pending_.end() ? nullptr : &found->second;
}

void SentTasks::endUndo() {
    setLast(std::nullopt);
    undoTimer_.cancel();
}

void SentTasks::endUndo(const std::string& id) {
    if (last.get() && last.get()->id == id) setLast(std::nullopt);
}

void SentTasks::started(const std::string& threadID, const std::optional<std::string>& sentID) {
    // Without a sentID, whichever send is last matches; a thread already set stays.
    if (!last.get() || last.get()->threadID || (sentID && *sentID != last.get()->id)) return;
    ComposerSentTask updated = *last.get();
    updated.threadID = threadID;
    setLast(updated);
}

void SentTasks::stopAwaiting(const std::string& id) {
    if (awaiting_ == id) awaiting_.reset();
}

void SentTasks::clear() {
    pending_.clear();
    undoTimer_.cancel();
}

}  // namespace vesk
