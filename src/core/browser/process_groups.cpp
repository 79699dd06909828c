#include "core/browser/process_groups.h"

#include <algorithm>

#include "core/passwords/registrable_domain.h"
#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {

std::optional<std::string> ProcessGroups::siteOf(std::string_view address) {
    auto parts = parseAddress(address);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || !parts->host || parts->host->empty())
        return std::nullopt;
    if (auto domain = RegistrableDomain::of(*parts->host)) return domain;
    return unicode::lowercased(*parts->host);
}

const ProcessGroups::Group* ProcessGroups::joinable(const void* session, bool isPrivate,
                                                    std::string_view address) const {
    auto site = siteOf(address);
    if (!site) return nullptr;
    Key key{session, isPrivate, *site};
    for (const auto& group : groups_) {
        if (group.open && group.key == key && group.pages.size() < pagesAPiece_) return &group;
    }
    return nullptr;
}

const void* ProcessGroups::partnerFor(const void* session, bool isPrivate, std::string_view address) const {
    const Group* group = joinable(session, isPrivate, address);
    return group && !group->running.empty() ? group->running.front() : nullptr;
}

bool ProcessGroups::waitsForPartner(const void* session, bool isPrivate, std::string_view address) const {
    const Group* group = joinable(session, isPrivate, address);
    return group && group->running.empty();
}

bool ProcessGroups::mayStartAhead() const {
    return std::none_of(groups_.begin(), groups_.end(),
                        [](const Group& group) { return !group.running.empty() && !group.loadBegun; });
}

void ProcessGroups::began(const void* page) {
    startedAhead(page);
    Group* group = groupOf(page);
    if (!group) return;
    group->loadBegun = true;
    if (!group->firstAsked) group->firstAsked = page;
}

bool ProcessGroups::waitsForFirstAnswer(const void* page) const {
    const Group* group = groupOf(page);
    return group && group->firstAsked && group->firstAsked != page && !group->firstAnswered;
}

void ProcessGroups::answered(const void* page) {
    Group* group = groupOf(page);
    if (group && group->firstAsked == page) answerFirst(*group);
}

void ProcessGroups::answerFirst(Group& group) {
    if (group.firstAnswered) return;
    group.firstAnswered = true;
    firstAnswered_.emit();
}

void ProcessGroups::startedAhead(const void* page) {
    Group* group = groupOf(page);
    if (group && std::find(group->running.begin(), group->running.end(), page) == group->running.end())
        group->running.push_back(page);
}

void ProcessGroups::add(const void* page, const void* session, bool isPrivate, std::string_view address,
                        const void* partner) {
    remove(page);
    if (Group* group = partner ? groupOf(partner) : nullptr) {
        group->pages.push_back(page);
        return;
    }
    auto site = siteOf(address);
    // A page of no site shares with nobody: its group is closed from the start.
    groups_.push_back(
        Group{Key{session, isPrivate, site.value_or("")}, {page}, site.has_value(), {}, false, nullptr, false, false});
}

void ProcessGroups::showed(const void* page, std::string_view address) {
    Group* group = groupOf(page);
    if (!group) return;
    auto site = siteOf(address);
    if (site && *site == group->key.site) return;
    // about:blank and no address stay in the process they had; the engine moves a page to another
    // site into a process of its own, though not always, so its old group takes no more pages.
    auto parts = parseAddress(address);
    if (!site && (!parts || parts->scheme == "about")) return;
    group->open = false;
    if (group->pages.size() == 1) return;
    group->reachedOut = true;  // the page may stay in the process it leaves
    if (group->firstAsked == page) answerFirst(*group);
    Key key{group->key.session, group->key.isPrivate, site.value_or("")};
    bool running = std::erase(group->running, page) > 0;
    std::erase(group->pages, page);
    groups_.push_back(Group{std::move(key), {page}, false, {}, true, page, true, true});
    if (running) groups_.back().running.push_back(page);
}

void ProcessGroups::opened(const void* page) {
    if (Group* group = groupOf(page)) {
        group->open = false;
        group->reachedOut = true;
    }
}

bool ProcessGroups::runsAlone(const void* page) const {
    const Group* group = groupOf(page);
    return group && group->pages.size() == 1 && !group->reachedOut;
}

void ProcessGroups::remove(const void* page) {
    for (auto it = groups_.begin(); it != groups_.end(); ++it) {
        auto found = std::find(it->pages.begin(), it->pages.end(), page);
        if (found == it->pages.end()) continue;
        it->pages.erase(found);
        std::erase(it->running, page);
        const bool wasFirst = it->firstAsked == page;
        if (it->pages.empty()) {
            groups_.erase(it);
        } else if (wasFirst) {
            // The pages left wait for no answer of a page that is gone.
            answerFirst(*it);
        }
        return;
    }
}

std::vector<const void*> ProcessGroups::sharing(const void* page) const {
    const Group* group = groupOf(page);
    return group ? group->pages : std::vector<const void*>{};
}

ProcessGroups::Group* ProcessGroups::groupOf(const void* page) {
    return const_cast<Group*>(static_cast<const ProcessGroups*>(this)->groupOf(page));
}

const ProcessGroups::Group* ProcessGroups::groupOf(const void* page) const {
    for (const auto& group : groups_) {
        if (std::find(group.pages.begin(), group.pages.end(), page) != group.pages.end()) return &group;
    }
    return nullptr;
}

}  // namespace vesk
