#pragma once
// Where the user is among agent threads, and the view state that must outlive a view: the
// full-thread page, the open change review, the details fold, the reply-focus request, unsent
// replies, chosen access and unfolded groups, files and hunks. One per process, never saved.
// Main thread only; only the first four fields notify.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/base/published.h"
#include "core/records/agent_types.h"

namespace vesk {

class BrowserModel;

class ThreadsNavigator {
public:
    struct FullThread {
        std::string projectID;                // the project's folder path
        std::optional<std::string> threadID;  // none: the project's new-thread pane
        bool operator==(const FullThread&) const = default;
    };

    struct Review {
        std::string threadID;
        std::string turnID;
        std::optional<std::string> path;  // none: the change set as a whole
        bool operator==(const Review&) const = default;
    };

    Published<std::optional<FullThread>> fullThread;
    Published<std::optional<Review>> review;
    Published<bool> detailsOpen{false};
    // A one-shot request: the reply box of this thread takes the focus and clears it.
    Published<std::optional<std::string>> replyFocus;

    std::map<std::string, std::string> drafts;
    std::map<std::string, AgentAccess> replyAccess;
    std::map<std::string, bool> groupExpansion;
    std::map<std::string, bool> fileExpansion;
    std::set<std::string> expandedHunks;

    // Shows the page of a project (and thread) and switches the window to the projects surface.
    void openFullThread(const std::optional<std::string>& threadID, const std::string& projectID, BrowserModel& browser);

    // The stable id under which a project's new-thread pane keeps its draft and access: a version-4
    // UUID made of two FNV-1a hashes of the project id.
    static std::string draftID(const std::string& projectID);
};

}  // namespace vesk
