/*
 * Words a thread's notice from the status of its last turn and passes finished text to the screen
 * reader. The two steps are separate, so the caller decides whether a notice is posted.
 */
#include "core/threadsscreen/thread_announcer.h"

#include "core/atwork/at_work.h"
#include "core/timeline/thread_timeline.h"
#include "core/toasts/announcement.h"

namespace vesk {

std::optional<std::string> ThreadAnnouncer::text(const AgentThread& thread, const std::string& name) {
    if (thread.turns.empty()) return std::nullopt;
    const AgentTurn& last = thread.turns.back();
    switch (last.status) {
        case AgentTurn::Status::running: return std::nullopt;
        case AgentTurn::Status::completed: {
            // Asked first, so a completed turn that waits for the user is announced that way even
            // when it changed files.
            if (TurnRequest::pending(last, true)) return name + " needs you.";
            if (const ChangeSet* changes = changeSet(last.items)) {
                // Only a count of 1 takes the singular; an empty change set reads "0 files
                // changed."
                auto count = changes->files.size();
                return name + " is done. " + std::to_string(count) + (count == 1 ? " file" : " files") + " changed.";
            }
            return name + " is done.";
        }
        case AgentTurn::Status::failed: return name + " stopped: " + AtWorkModel::firstLine(last.error()) + ".";
        case AgentTurn::Status::cancelled:
        case AgentTurn::Status::interrupted: return name + " stopped.";
    }
    return std::nullopt;
}

void ThreadAnnouncer::post(const std::string& text) { announcement::post(text, announcement::kHigh); }

}  // namespace vesk
