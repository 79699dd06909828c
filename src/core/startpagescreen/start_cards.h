#pragma once
// A window's tabs as start-page cards: one per tab group in ranked order, then the loose tabs, or
// one card of all the user's tabs; each card's rows as a small tree of which tab opened which.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/grouping/tab_group_sections.h"
#include "core/records/agent_types.h"
#include "core/threads/agent_thread.h"
#include "core/wording/calendar.h"

namespace vesk {

struct StartTabInfo {
    std::string id;
    std::string url;  // "" for a blank tab
    std::string title;
    std::optional<std::string> openerID;
    Date createdAt{};
    Date lastActivatedAt{};
    bool isSelected = false;
    bool isAgent = false;
    bool isPinned = false;
    std::optional<std::string> tabGroupID;
    bool operator==(const StartTabInfo&) const = default;
};

struct StartTabEntry {
    std::string id;
    int depth = 0;  // 0 when the opener is not in the card, else 1
    bool operator==(const StartTabEntry&) const = default;
};

struct StartTaskLink {
    enum class State { running, needsYou, done, failed, stopped };
    std::string threadID;
    std::string projectName;
    std::string projectKey;
    State state = State::running;
    Date startedAt{};
    std::optional<Date> finishedAt;
    AgentProvider agent = AgentProvider::codex;
    std::optional<std::string> model;
    bool operator==(const StartTaskLink&) const = default;
};

struct StartGroupCard {
    enum class Kind { group, others, allTabs };
    Kind kind = Kind::allTabs;
    std::string groupID;  // set for group cards
    std::string name;
    std::string summary;
    std::vector<StartTabEntry> entries;
    std::optional<Date> firstOpened;
    std::optional<Date> lastActive;
    std::optional<Date> untouchedSince;
    std::optional<StartTaskLink> taskLink;
    bool isTabGroup = false;
    bool comparable = false;

    // The group id, "others" or "all".
    std::string id() const;
    // More than 4 entries and touched lately.
    bool isLarge() const { return entries.size() > 4 && !untouchedSince; }
    // Rows shown before " more": 8 for a large card, else 3; one more when that leaves a single one.
    int rowLimit() const;
    // What the card offers besides Ask, Fold and Close all.
    bool offersCompare() const { return comparable && entries.size() >= 2 && entries.size() <= 6; }
    bool offersTabGroup() const { return kind == Kind::group && !isTabGroup; }
    bool operator==(const StartGroupCard&) const = default;
};

struct StartCards {
    using Links = std::function<std::optional<StartTaskLink>(const std::vector<std::string>& addresses)>;
    using Name = std::function<std::string(const AgentThread&)>;

    // Seconds without activity after which a group card counts as untouched.
    static constexpr double untouchedAfter = 129'600;

    static std::vector<StartGroupCard> make(const std::vector<TabGroupSection>& sections,
                                            const std::vector<StartTabInfo>& tabs, const Links& links, Date now);
    static std::vector<StartTabEntry> openerTree(const std::vector<std::string>& ids,
                                                 const std::map<std::string, std::string>& openers);
    static std::optional<StartTaskLink> taskLink(const std::vector<std::string>& addresses,
                                                 const std::vector<AgentThread>& threads,
                                                 const std::set<std::string>& busy, const Name& name);
    // The "http://" and "https://" lines of a turn's context, "URL: " dropped.
    static std::vector<std::string> pageURLs(std::string_view text);
    // "Opened over 3 days · last active 2 h ago"; none without either date.
    static std::optional<std::string> caption(std::optional<Date> firstOpened, std::optional<Date> lastActive, Date now,
                                              const Calendar& calendar);
};

}  // namespace vesk
