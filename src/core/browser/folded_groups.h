#pragma once
// The session's folded groups as one window shows them: what folding keeps of a window's tabs,
// and the records it gives back to open again. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/browser/browser_session.h"

namespace vesk {

class FoldedGroups {
public:
    FoldedGroups() = default;
    FoldedGroups(const FoldedGroups&) = delete;
    FoldedGroups& operator=(const FoldedGroups&) = delete;

    Published<std::vector<FoldedTabGroup>> groups;

    // Takes the session's groups and follows them from now on.
    void follow(BrowserSession& session);
    // Keeps the tabs' records in the session as a group; its id.
    std::string fold(std::vector<SavedTab> tabs, const std::string& name, const std::string& summary);
    // Takes the group, or one tab of it, out of the session: records of new tabs, unpinned, whose
    // openers are renumbered with them and forgotten outside them. Nothing when there is no such group or tab.
    std::optional<std::vector<SavedTab>> reopen(const std::string& groupID);
    std::optional<std::vector<SavedTab>> reopen(const std::string& groupID, const std::string& tabID);
    // Forgets the group; false when there is none.
    bool discard(const std::string& groupID);

private:
    static std::vector<SavedTab> renumbered(std::vector<SavedTab> records);

    BrowserSession* session_ = nullptr;
    Subscriptions links_;
};

}  // namespace vesk
