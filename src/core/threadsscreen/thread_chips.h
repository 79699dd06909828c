#pragma once
// The chips over the threads panel: which threads get one (the shown one, busy ones, those changed
// within a day, those waiting for the user), their names, statuses, pigments and monograms, how
// wide they are, which fit the bar, and how the rest group in the overflow menu.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/atwork/at_work.h"
#include "core/base/dates.h"
#include "core/seals/seal_pigment.h"
#include "core/threads/agent_thread.h"
#include "core/timeline/thread_status.h"

namespace vesk {

struct ThreadChipsBar {
    struct Chip {
        AgentThread thread;
        std::string name;
        ThreadStatus status;
        SealPigment pigment = SealPigment::ultramarine;
        std::string monogram;
        bool operator==(const Chip&) const = default;
    };

    // What the chips are made from.
    struct Sources {
        const std::vector<AgentThread>& threads;  // the hub's order, newest first
        const std::set<std::string>& busy;
        const std::vector<AtWorkRow>& tray;
        std::function<std::string(const AgentThread&)> name;
    };

    // The width of a text in the chip's font (12.5 points medium, scaled).
    using TextWidth = std::function<double(const std::string&)>;
    using Group = std::pair<std::string, std::vector<Chip>>;

    static constexpr double kDay = 86'400;
    static constexpr double kGap = 4;
    // What the bar keeps for its own controls, and what the overflow menu takes.
    static constexpr double kReserved = 72;
    static constexpr double kOverflowMenu = 62;

    // The seal key: a project thread's folder; a page thread's host, "page" without a page, "" unparsed.
    static std::string key(const AgentThread& thread);
    static bool qualifies(const AgentThread& thread, const std::optional<std::string>& selected,
                          const std::set<std::string>& busy, Date now);
    static std::vector<Chip> chips(const Sources& sources, const std::optional<std::string>& selected, Date now);
    // What the chip reads: its thread's title, so threads of one project can be told apart; the
    // destination's name while the thread has none.
    static const std::string& label(const Chip& chip);
    static double width(const Chip& chip, const TextWidth& textWidth);
    // The chips from the front that fit; the kept thread's chip always stays, last when moved.
    static std::vector<Chip> fit(const std::vector<Chip>& chips, double width, const std::optional<std::string>& keeping,
                                 const TextWidth& textWidth);
    // The chips the bar shows for its width: all when they fit, else a fit that leaves room for the menu.
    static std::vector<Chip> shown(const std::vector<Chip>& chips, double barWidth, const std::optional<std::string>& selected,
                                   const TextWidth& textWidth);
    // The chips not shown, grouped by name; names sorted case-insensitively.
    static std::vector<Group> overflow(const std::vector<Chip>& chips, const std::vector<Chip>& shown);
    // " · Needs you", " · Running" or nothing; the chip's menu titles and help texts end with it.
    static std::string statusSuffix(const ThreadStatus& status);
};

}  // namespace vesk
