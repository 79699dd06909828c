/*
 * Builds the bundle of pointers and callbacks through which the change views reach the workspace,
 * words the card's heading, and finds a turn's change set by ids. The bundle only borrows: the
 * hub, the toasts and the navigation state stay owned elsewhere.
 */
#include "ui/changes/change_view_context.h"

#include <algorithm>

#include "core/threads/agent_hub.h"
#include "core/threads/threads_navigator.h"
#include "core/workspace/thread_context.h"
#include "core/workspace/threads_workspace.h"

namespace vesk {

namespace change_texts {

std::string count(std::size_t files) {
    return std::to_string(files) + (files == 1 ? " file" : " files");
}

std::string title(std::size_t files, bool undone) {
    return undone ? "Changes to " + count(files) + " undone" : count(files) + " changed";
}

// Only the id is folded to upper case; the path keeps its case, so "ab1" with "src/Main.c" gives
// "AB1src/Main.c".
std::string expansionKey(const std::string& setID, const std::string& path) {
    std::string upper = setID;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper + path;
}

}  // namespace change_texts

ChangeViewContext ChangeViewContext::of(const ThreadContext& context) {
    ChangeViewContext made;
    made.toasts = context.toasts;
    ThreadsWorkspace* workspace = context.workspace;
    // Without a workspace the hub and state pointers stay null and both callbacks stay empty, so a
    // caller must test them before use.
    if (!workspace) return made;
    made.hub = &workspace->hub();
    made.fileExpansion = &workspace->threadsNavigator().fileExpansion;
    made.expandedHunks = &workspace->threadsNavigator().expandedHunks;
    // The callbacks capture the raw workspace pointer, so the workspace must outlive each copy of
    // them.
    made.review = [workspace](std::optional<ChangeReviewTarget> target) {
        workspace->threadsNavigator().review.set(std::move(target));
    };
    made.destinationName = [workspace](const AgentThread& thread) { return workspace->destinationName(thread); };
    return made;
}

const ChangeSet* currentChangeSet(const AgentHub& hub, const std::string& threadID, const std::string& turnID) {
    const AgentThread* thread = hub.thread(threadID);
    if (!thread) return nullptr;
    for (const auto& turn : thread->turns)
        if (turn.id == turnID) return changeSet(turn.items);
    return nullptr;
}

}  // namespace vesk
