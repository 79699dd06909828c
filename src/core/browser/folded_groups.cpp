/*
 * Edits the session's list of folded groups and mirrors it in groups. The edits go to the
 * session's list alone, and the observer set up by follow then copies that list over. So follow
 * must run before the methods that fold, reopen or discard, as session_ is null until then.
 * Reopened records pass through renumbered and come back as new tabs.
 */
#include "core/browser/folded_groups.h"

#include <algorithm>
#include <map>

#include "core/base/identifiers.h"

namespace vesk {

void FoldedGroups::follow(BrowserSession& session) {
    session_ = &session;
    groups.set(session.folded.get());
    links_ += session.folded.observe([this] { groups.set(session_->folded.get()); });
}

std::string FoldedGroups::fold(std::vector<SavedTab> tabs, const std::string& name, const std::string& summary) {
    FoldedTabGroup record{newUUID(), name, summary, now(), std::move(tabs)};
    session_->folded.update([&](auto& list) { list.push_back(record); });
    return record.id;
}

std::optional<std::vector<SavedTab>> FoldedGroups::reopen(const std::string& groupID) {
    auto list = session_->folded.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& group) { return group.id == groupID; });
    if (found == list.end()) return std::nullopt;
    auto records = found->tabs;
    list.erase(found);
    session_->folded.set(std::move(list));
    return renumbered(std::move(records));
}

std::optional<std::vector<SavedTab>> FoldedGroups::reopen(const std::string& groupID, const std::string& tabID) {
    auto list = session_->folded.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& group) { return group.id == groupID; });
    if (found == list.end()) return std::nullopt;
    auto record =
        std::find_if(found->tabs.begin(), found->tabs.end(), [&](const auto& saved) { return saved.id == tabID; });
    if (record == found->tabs.end()) return std::nullopt;
    // Copied out first, because the erase below destroys the stored record.
    SavedTab reopened = *record;
    std::erase_if(found->tabs, [&](const auto& saved) { return saved.id == tabID; });
    // A group that has lost its last tab goes too, so reopening tab by tab leaves no empty group
    // behind.
    if (found->tabs.empty()) list.erase(found);
    session_->folded.set(std::move(list));
    return renumbered({reopened});
}

bool FoldedGroups::discard(const std::string& groupID) {
    auto list = session_->folded.get();
    if (std::none_of(list.begin(), list.end(), [&](const auto& group) { return group.id == groupID; })) return false;
    std::erase_if(list, [&](const auto& group) { return group.id == groupID; });
    session_->folded.set(std::move(list));
    return true;
}

std::vector<SavedTab> FoldedGroups::renumbered(std::vector<SavedTab> records) {
    std::map<std::string, std::string> renamed;
    // The new ids are all made before a record changes, since an opener may stand later in the
    // list than the tab it opened. If A opened B, reopening both gives B the new id of A as its
    // opener; reopening B alone clears the opener, because A is not in the map.
    for (const auto& record : records) renamed[record.id] = newUUID();
    for (auto& record : records) {
        record.id = renamed[record.id];
        record.pinned = false;
        record.openerID = record.openerID && renamed.contains(*record.openerID)
                              ? std::optional(renamed[*record.openerID])
                              : std::nullopt;
        record.createdAt.reset();
        record.lastActivatedAt.reset();
        record.urlChangedAt.reset();
    }
    return records;
}

}  // namespace vesk
