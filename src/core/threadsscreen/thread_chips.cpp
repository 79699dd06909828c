/*
 * Turns the hub's threads into the chips of a bar and decides which fit and which go to the
 * overflow menu. chips filters the threads with qualifies and gives each a name, status, pigment
 * and monogram. shown then measures them through fit, and overflow groups what shown left out. The
 * functions keep no state, so overflow must get the same chips that shown was given.
 */
#include "core/threadsscreen/thread_chips.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glib.h>

#include "core/seals/seal_assignment.h"
#include "core/text/unicode.h"
#include "core/timeline/thread_timeline.h"

namespace vesk {

namespace {

using Chip = ThreadChipsBar::Chip;

std::optional<AtWorkRow::State> trayState(const std::vector<AtWorkRow>& tray, const std::string& threadID) {
    for (const auto& row : tray) {
        if (row.id == threadID) return row.state;
    }
    return std::nullopt;
}

}  // namespace

// The key under which a thread asks for its pigment: the folder path for a project, the host for a
// page, so threads on one host share a key. A URL that does not parse or has no host gives an
// empty key.
std::string ThreadChipsBar::key(const AgentThread& thread) {
    if (thread.kind == AgentThread::Kind::project) return thread.projectPath;
    if (!thread.page) return "page";
    GUri* uri = g_uri_parse(thread.page->url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return "";
    const char* host = g_uri_get_host(uri);
    // `host` points into `uri`, so it has to be copied before the unref.
    std::string result = host ? host : "";
    g_uri_unref(uri);
    return result;
}

// One reason is enough: the selected, busy or waiting thread keeps its chip however old it is. An
// updatedAt later than `now` counts as recent.
bool ThreadChipsBar::qualifies(const AgentThread& thread, const std::optional<std::string>& selected,
                               const std::set<std::string>& busy, Date now) {
    if (selected && thread.id == *selected) return true;
    if (busy.contains(thread.id)) return true;
    if ((now - thread.updatedAt).count() < kDay) return true;
    return !thread.turns.empty() && TurnRequest::pending(thread.turns.back(), true).has_value();
}

std::vector<Chip> ThreadChipsBar::chips(const Sources& sources, const std::optional<std::string>& selected, Date now) {
    // These pointers refer to sources.threads; each thread is copied into its chip before the
    // function returns. `kept`, `items`, `names` and `pigments` share one index, so an entry
    // skipped in one would shift the others.
    std::vector<const AgentThread*> kept;
    for (const auto& thread : sources.threads) {
        if (qualifies(thread, selected, sources.busy, now)) kept.push_back(&thread);
    }
    std::vector<seal_assignment::Item> items;
    std::vector<std::string> names;
    for (const auto* thread : kept) {
        std::string name = sources.name(*thread);
        items.push_back({key(*thread), name, std::nullopt});
        names.push_back(std::move(name));
    }
    auto pigments = seal_assignment::pigments(items);
    // Tray names join in so that monograms are worked out over the bar and the tray together.
    std::vector<std::string> monogramNames = names;
    for (const auto& row : sources.tray) monogramNames.push_back(row.projectName);
    auto monograms = seal_assignment::monograms(monogramNames);

    std::vector<Chip> made;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const AgentThread& thread = *kept[i];
        auto found = monograms.find(names[i]);
        made.push_back({thread, names[i],
                        ThreadStatus::of(thread, sources.busy.contains(thread.id), trayState(sources.tray, thread.id)),
                        pigments[i],
                        found != monograms.end() ? found->second : seal_assignment::monogram(names[i], {})});
    }
    return made;
}

const std::string& ThreadChipsBar::label(const Chip& chip) {
    return chip.thread.title.empty() ? chip.name : chip.thread.title;
}

// A label measuring 80.2 is rounded up to 81 and gives 119, or 132 when the thread needs the user.
// It measures what label returns, so the two must agree on the text.
double ThreadChipsBar::width(const Chip& chip, const TextWidth& textWidth) {
    double needsYou = chip.status.kind == ThreadStatus::Kind::needsYou ? 13 : 0;
    return std::ceil(textWidth(label(chip))) + 29 + needsYou + 9;
}

std::vector<Chip> ThreadChipsBar::fit(const std::vector<Chip>& chips, double available,
                                      const std::optional<std::string>& keeping, const TextWidth& textWidth) {
    std::vector<Chip> fitted;
    double total = 0;
    for (const auto& chip : chips) {
        double next = total + width(chip, textWidth) + (fitted.empty() ? 0 : kGap);
        // Stops at the first chip that does not fit, even if a later one is narrower, so the bar
        // shows an unbroken run from the start.
        if (next > available) break;
        total = next;
        fitted.push_back(chip);
    }
    if (!keeping) return fitted;
    auto isKept = [&](const Chip& chip) { return chip.thread.id == *keeping; };
    if (std::any_of(fitted.begin(), fitted.end(), isKept)) return fitted;
    auto kept = std::find_if(chips.begin(), chips.end(), isKept);
    if (kept == chips.end()) return fitted;
    double keptWidth = width(*kept, textWidth);
    // Each chip counts with a gap after it, the last gap being the one before the kept chip. If
    // kGap were 6, three chips of 100 in a width of 230 would first fit two; keeping the third
    // needs 312, so the second is dropped and 206 remain.
    auto sum = [&] {
        double result = 0;
        for (const auto& chip : fitted) result += width(chip, textWidth) + kGap;
        return result;
    };
    while (!fitted.empty() && sum() + keptWidth > available) fitted.pop_back();
    // Added even when it alone is wider than the space, so the kept chip is never lost; it stands
    // last, whatever its place in `chips`.
    fitted.push_back(*kept);
    return fitted;
}

std::vector<Chip> ThreadChipsBar::shown(const std::vector<Chip>& chips, double barWidth,
                                        const std::optional<std::string>& selected, const TextWidth& textWidth) {
    double available = barWidth - kReserved;
    // Tried first without room for the menu, which is needed only if something is left out. The
    // second pass has less space and holds on to the selected chip.
    auto all = fit(chips, available, std::nullopt, textWidth);
    if (all.size() == chips.size()) return all;
    return fit(chips, available - kOverflowMenu, selected, textWidth);
}

std::vector<ThreadChipsBar::Group> ThreadChipsBar::overflow(const std::vector<Chip>& chips, const std::vector<Chip>& shown) {
    std::vector<Group> groups;
    for (const auto& chip : chips) {
        bool isShown = std::any_of(shown.begin(), shown.end(), [&](const Chip& each) { return each.thread.id == chip.thread.id; });
        if (isShown) continue;
        // Groups go by name alone, so different projects with the same name share one. Chips
        // within a group keep their order from `chips`.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& each) { return each.first == chip.name; });
        if (group == groups.end()) {
            groups.push_back({chip.name, {chip}});
        } else {
            group->second.push_back(chip);
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return unicode::collatedLess(a.first, b.first);
    });
    return groups;
}

// The text brings its own separator, so it can follow a label directly; a quiet thread reads as
// running.
std::string ThreadChipsBar::statusSuffix(const ThreadStatus& status) {
    switch (status.kind) {
        case ThreadStatus::Kind::needsYou: return " · Needs you";
        case ThreadStatus::Kind::running:
        case ThreadStatus::Kind::quiet: return " · Running";
        default: return "";
    }
}

}  // namespace vesk
