/*
 * Derives what the note shows from plain values: a route display, a problem, the chips and a few
 * widths go in, and strings, lists and numbers come out. The functions keep no state and can be
 * called in any order. The route functions branch on which alternative the display variant holds,
 * and an alternative they don't name gets an empty list, no reason or false. The caption, label
 * and reading texts are built from one another, so a change to one wording carries through to the
 * others.
 */
#include "core/composer/composer_note_rules.h"

#include <algorithm>
#include <cmath>

#include "core/routing/project_router.h"
#include "core/text/graphemes.h"
#include "core/wording/vesk_time.h"

namespace vesk::composer_note {
namespace {

using RD = ComposerModel::RouteDisplay;
using Problem = ComposerModel::Problem;

// Merges several lambdas into one overload set for std::visit. None of the handlers passed to it
// below is generic, so a new display alternative without its own lambda fails to compile instead
// of sharing a key by accident.
template <class... F>
struct Cases : F... {
    using F::operator()...;
};

std::string problemKey(const Problem& problem) {
    // Indexed by the numeric value of the problem's kind, so the names must stay in the enum's
    // order. A kind added there without a name here would read past the end of the array.
    static const char* const kKinds[] = {"agentMissing", "agentNotReady",       "noAgents",      "routerUnreachable",
                                         "offline",      "offlineConversation", "projectRefused"};
    std::string key = std::string("problem ") + kKinds[static_cast<int>(problem.kind)] + " " +
                      displayName(problem.provider);
    if (problem.use) key += " use " + displayName(*problem.use);
    if (!problem.statusMessage.empty()) key += " " + problem.statusMessage;
    return key;
}

}  // namespace

std::string placeholder(bool targetsThread, bool docked, bool hasPage) {
    if (targetsThread) return "Follow up in this thread";
    if (docked) return "What would you like to move forward?";
    if (hasPage) return "Ask about this page, or send a task to a project";
    return "Ask about your browsing, or send a task";
}

// A problem hides the display altogether: while one is set, changes of route underneath leave the
// key as it is.
std::string routeKey(const Display& display, const std::optional<Problem>& problem) {
    if (problem) return problemKey(*problem);
    return std::visit(Cases{
                          [](const RD::Routed& d) {
                              // Only the number of alternates counts, not which they are: swapping
                              // one alternate for another keeps the key, while going from two to
                              // three changes it.
                              return "routed " + d.best.project.path + " " + std::to_string(d.alternates.size());
                          },
                          [](const RD::Chosen& d) {
                              return "chosen " + d.project.path + " " + std::to_string(d.others.size());
                          },
                          [](const RD::Page&) { return std::string("page"); },
                          [](const RD::Clarify& d) {
                              // The pick and the deeper search are part of the key because both
                              // can change while the number of candidates stays the same.
                              return "clarify " + std::to_string(d.candidates.size()) + " " + d.picked.value_or("") +
                                     " " + (d.searchingDeeper ? "true" : "false");
                          },
                          [](const RD::Confirm& d) { return "confirm " + d.project.path; },
                          [](const RD::Continuing& d) { return "continuing " + d.title; },
                          [](const RD::Idle&) { return std::string("idle"); },
                          [](const RD::Choosing&) { return std::string("choosing"); },
                      },
                      display);
}

std::string allowEditsTitle(const std::string& name) {
    std::string shown = name;
    // Lengths are counted in graphemes, not bytes, so an accented letter or an emoji is never cut
    // in half. A name of 30 stays whole; one of 31 becomes 15 + the ellipsis + 14, which is 30
    // again.
    if (graphemes::count(name) > 30)
        shown = std::string(graphemes::prefix(name, 15)) + "\u2026" + std::string(graphemes::suffix(name, 14));
    return "Allow edits in " + shown + "?";
}

bool isPage(const Display& display) {
    if (std::holds_alternative<RD::Page>(display)) return true;
    // A continued conversation carries its own flag, since it can be about a page or about
    // something else.
    if (const auto* continuing = std::get_if<RD::Continuing>(&display)) return continuing->isPage;
    return false;
}

std::optional<std::string> routeReason(const Display& display) {
    if (const auto* d = std::get_if<RD::Routed>(&display)) return d->best.reason;
    if (const auto* d = std::get_if<RD::Chosen>(&display)) return d->reason;
    if (const auto* d = std::get_if<RD::Page>(&display)) return d->reason;
    if (const auto* d = std::get_if<RD::Confirm>(&display)) return d->reason;
    return std::nullopt;
}

// The step is at 520 itself: a note 519 wide gives the name 130, one 520 wide gives it 250.
double nameCap(double width) { return width < 520 ? 130 : 250; }

// The destination comes first and its alternatives follow in their given order, with no duplicates
// removed. Recent projects stand in only while the display is idle; a page, a continued
// conversation or an open choice yields an empty list.
std::vector<AgentProject> visibleProjects(const Display& display, const std::vector<AgentProject>& recent) {
    std::vector<AgentProject> out;
    auto projects = [&out](const std::vector<RouteCandidate>& list) {
        for (const auto& each : list) out.push_back(each.project);
    };
    if (const auto* routed = std::get_if<RD::Routed>(&display)) {
        out.push_back(routed->best.project);
        projects(routed->alternates);
    } else if (const auto* chosen = std::get_if<RD::Chosen>(&display)) {
        out.push_back(chosen->project);
        projects(chosen->others);
    } else if (const auto* clarify = std::get_if<RD::Clarify>(&display)) {
        projects(clarify->candidates);
    } else if (const auto* confirm = std::get_if<RD::Confirm>(&display)) {
        out.push_back(confirm->project);
    } else if (std::holds_alternative<RD::Idle>(display)) {
        out = recent;
    }
    return out;
}

std::string accessName(AgentAccess access) { return access == AgentAccess::projectWrite ? "Can edit files" : "Read only"; }

std::string taskCaption(AgentProvider provider, AgentAccess access, bool pageQuestion) {
    // A page question overrides the access passed in, so it reads "Read only" even when the task
    // options allow edits.
    return displayName(provider) + " \u00B7 " + accessName(pageQuestion ? AgentAccess::readOnly : access);
}

std::string cardLabel(bool pageQuestion, bool hasPage) {
    if (pageQuestion) return hasPage ? "Question about this page" : "Question";
    return "New task";
}

std::string pagesPhrase(std::size_t pages) { return pages == 1 ? "1 page" : std::to_string(pages) + " pages"; }

std::string sentReadingLabel(std::size_t pages) { return "With " + pagesPhrase(pages) + " you read"; }

long readingMinutes(std::int64_t seconds) {
    // The floor of 1 covers visits under half a minute, which would round to 0. For example, 20
    // seconds gives 1, 89 gives 1 and 90 gives 2.
    return std::max<long>(1, std::lround(static_cast<double>(seconds) / 60.0));
}

std::string visitText(Date visitedAt, std::int64_t seconds, const Calendar& calendar) {
    return VeskTime::clock(visitedAt, calendar) + " \u00B7 " + std::to_string(readingMinutes(seconds)) + " min";
}

// Sorts the router's message by comparing it with the router's own constants. With no projects
// there is nothing to choose, so the message stands without the lead question; the two generic
// requests to choose say no more than the lead does, so they are dropped.
Question question(const std::string& message) {
    if (message == ProjectRouter::kNoProjects) return {false, message};
    if (message == ProjectRouter::kChooseWhere || message == ProjectRouter::kChooseProject) return {true, std::nullopt};
    std::string shown = message;
    // A no-break space before the last word keeps it from wrapping onto a line of its own. A
    // message of a single word has no space to replace and stays as it is.
    if (auto last = shown.rfind(' '); last != std::string::npos) shown.replace(last, 1, "\u00A0");
    return {true, shown};
}

// Three passes over the same list keep the original order within each group. Reading offers belong
// to the middle group whether attached or not, which is why the other two passes exclude them;
// each chip thus lands in the result exactly once.
std::vector<ComposerChip> prioritized(const std::vector<ComposerChip>& chips) {
    std::vector<ComposerChip> out;
    for (const auto& chip : chips)
        if (chip.attached && !chip.is<ReadingOffer>()) out.push_back(chip);
    for (const auto& chip : chips)
        if (chip.is<ReadingOffer>()) out.push_back(chip);
    for (const auto& chip : chips)
        if (!chip.attached && !chip.is<ReadingOffer>()) out.push_back(chip);
    return out;
}

int inlineCount(std::size_t chips, const std::function<bool(int)>& fits) {
    int most = static_cast<int>(std::min<std::size_t>(chips, 3));
    // Tries the largest count first, so the first fit is also the most chips that can stay. With
    // five chips it asks about 3, 2 and 1; with none it returns 0 without calling fits.
    for (int limit = most; limit > 0; --limit)
        if (fits(limit)) return limit;
    return 0;
}

double popoverX(double cardWidth, double popoverWidth, double anchorLeft) {
    // The left margin is applied last and wins when the popover is too wide for the card. A card
    // of 600 with a popover of 200 and an anchor at 450 gives 392; a card of 300 with a popover of
    // 320 gives 8, not -28.
    return std::max(8.0, std::min(cardWidth - popoverWidth - 8, anchorLeft));
}

}  // namespace vesk::composer_note
