#pragma once
// What the change-set card and the change review use of the workspace: the hub, the window's
// toasts, the navigation state that outlives views (open file rows, opened hunks, the open
// review) and the name of where a thread works.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/threads/threads_navigator.h"

namespace vesk {

class AgentHub;
class ToastCenter;
struct AgentThread;
struct ChangeSet;
struct ThreadContext;

// The review of one turn's changes, at a file or (no path) at the first.
using ChangeReviewTarget = ThreadsNavigator::Review;

struct ChangeViewContext {
    AgentHub* hub = nullptr;
    ToastCenter* toasts = nullptr;
    std::map<std::string, bool>* fileExpansion = nullptr;
    std::set<std::string>* expandedHunks = nullptr;
    // Opens the review, or closes it with none.
    std::function<void(std::optional<ChangeReviewTarget>)> review;
    std::function<std::string(const AgentThread&)> destinationName;

    // The workspace's hub and navigation state and the window's toasts, as thread views get them.
    static ChangeViewContext of(const ThreadContext& context);
};

namespace change_texts {
// "3 files", "1 file".
std::string count(std::size_t files);
// "3 files changed", or "Changes to 3 files undone".
std::string title(std::size_t files, bool undone);
// The key of a file's open state and diff: the set's id in upper case, then the path.
std::string expansionKey(const std::string& setID, const std::string& path);
}  // namespace change_texts

// The turn's change set as the hub holds it now; none when the thread, turn or set is gone.
const ChangeSet* currentChangeSet(const AgentHub& hub, const std::string& threadID, const std::string& turnID);

}  // namespace vesk
