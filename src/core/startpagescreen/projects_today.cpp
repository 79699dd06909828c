/*
 * Sorts agent threads into those waiting for the user's answer and those finished today, lists
 * other recently changed projects beside them, and sums the same threads up for a line of facts.
 * Both make and facts pass each thread through countedTurn and then standing, so lists and counts
 * agree on how a thread stands. make trims its lists to a few rows, while facts walks the threads
 * again and counts them untrimmed. facts takes the number at work from a ProjectsToday, so make
 * has to run first, on the same threads and busy set.
 */
#include "core/startpagescreen/projects_today.h"

#include <algorithm>

#include "core/atwork/at_work.h"
#include "core/base/json.h"
#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// The last turn of a project thread that the day's work counts: sent from the browser, not at
// work, completed with a finish time.
const AgentTurn* countedTurn(const AgentThread& thread, const std::set<std::string>& busy) {
    // A non-null result means the turn has a finish time; standing, the row builders and facts
    // dereference finishedAt without testing it again. The pointer leads into the thread's own
    // turns.
    if (thread.kind != AgentThread::Kind::project || thread.turns.empty()) return nullptr;
    const auto& last = thread.turns.back();
    if (last.origin == AgentTurn::Origin::log || busy.contains(thread.id)) return nullptr;
    if (last.status != AgentTurn::Status::completed || !last.finishedAt) return nullptr;
    return &last;
}

int denials(const AgentTurn& turn) { return turn.usage ? static_cast<int>(turn.usage->permissionDenials) : 0; }

enum class Standing { waiting, finished, dropped };

// The two limits differ: a question stays for a rolling 24 hours, any other ending until the
// calendar day changes. At 10:00, a question from 23:00 yesterday is 39,600 seconds old, under
// 86,400, and still waits, while work done at 23:00 yesterday is dropped.
Standing standing(const AgentTurn& turn, Date now, const Calendar& calendar) {
    auto ended = AtWorkModel::endedState(turn);
    if (ended && ended->kind == AtWorkRow::State::Kind::needsYou)
        return (now - *turn.finishedAt).count() < ProjectsToday::waitsFor ? Standing::waiting : Standing::dropped;
    return calendar.isSameDay(*turn.finishedAt, now) ? Standing::finished : Standing::dropped;
}

std::string named(const ProjectsToday::Name& name, const AgentThread& thread) {
    return name ? name(thread) : std::string();
}

// A row of `thread`'s last turn with what names the thread and its agent filled in.
template <class Row>
Row threadRow(const AgentThread& thread, const AgentTurn& turn, const ProjectsToday::Name& name) {
    Row row;
    row.id = thread.id;
    row.title = thread.title;
    row.projectName = named(name, thread);
    row.projectKey = ProjectsToday::key(thread);
    row.provider = thread.provider;
    row.model = turn.model;
    return row;
}

ProjectsToday::Waiting waitingRow(const AgentThread& thread, const AgentTurn& turn, const ProjectsToday::Name& name) {
    auto row = threadRow<ProjectsToday::Waiting>(thread, turn, name);
    row.agent = thread.provider == AgentProvider::codex ? "Codex" : "Claude Code";
    row.askedAt = *turn.finishedAt;
    row.question = ProjectsToday::question(turn.items);
    row.questions = AtWorkModel::questions(turn.items);
    // A turn that asked questions reports no approvals, so a row carries at most one kind of
    // request: 2 questions and 3 denials give questions 2, approvals 0.
    row.approvals = row.questions > 0 ? 0 : denials(turn);
    return row;
}

ProjectsToday::Finished finishedRow(const AgentThread& thread, const AgentTurn& turn, const ProjectsToday::Name& name) {
    auto row = threadRow<ProjectsToday::Finished>(thread, turn, name);
    // An undone change set counts like none: files stays empty, which differs from a change set
    // with 0 files, and both line counts stay 0.
    if (const auto* changes = changeSet(turn.items); changes && !changes->undoneAt) {
        row.files = static_cast<int>(changes->files.size());
        row.additions = static_cast<int>(changes->additions);
        row.deletions = static_cast<int>(changes->deletions);
    }
    // Without an ended state the row keeps its defaults, tone done and no failed steps. The reason
    // is copied for the failed kind alone, so other endings leave failure empty.
    if (auto ended = AtWorkModel::endedState(turn)) {
        row.tone = ended->tone();
        row.failedSteps = ended->failedSteps;
        if (ended->kind == AtWorkRow::State::Kind::failed) row.failure = ended->reason;
    }
    row.finishedAt = *turn.finishedAt;
    return row;
}

// Prefers the first entry of a questions array and falls back to a top-level question when that
// entry gives no string. A blank string in the array still counts as found and ends in nullopt.
std::optional<std::string> questionText(const Json& input) {
    const Json* candidate = nullptr;
    if (const Json* questions = json::member(input, "questions");
        questions && questions->is_array() && !questions->empty() && questions->front().is_object()) {
        if (const Json* first = json::member(questions->front(), "question"); first && first->is_string())
            candidate = first;
    }
    if (!candidate) {
        if (const Json* top = json::member(input, "question"); top && top->is_string()) candidate = top;
    }
    if (!candidate) return std::nullopt;
    auto text = unicode::trimmed(candidate->get_ref<const std::string&>());
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

}  // namespace

ProjectsToday ProjectsToday::make(const std::vector<AgentThread>& threads, const std::set<std::string>& busy,
                                  const std::vector<AgentProject>& projects, const std::set<std::string>& available,
                                  const ProjectID& projectID, const Name& name, Date now, const Calendar& calendar) {
    ProjectsToday today;
    // Counts busy threads of whatever kind, with or without turns. countedTurn skips these same
    // threads, so none is both running and listed.
    today.running =
        static_cast<int>(std::ranges::count_if(threads, [&](const auto& t) { return busy.contains(t.id); }));
    for (const auto& thread : threads) {
        const auto* turn = countedTurn(thread, busy);
        if (!turn) continue;
        switch (standing(*turn, now, calendar)) {
            case Standing::waiting:
                today.waiting.push_back(waitingRow(thread, *turn, name));
                break;
            case Standing::finished:
                today.finished.push_back(finishedRow(thread, *turn, name));
                break;
            case Standing::dropped:
                break;
        }
    }
    // Sorting newest first has to precede the cut, or the rows kept would depend on thread order.
    // Equal times keep the order of threads.
    std::ranges::stable_sort(today.waiting, std::ranges::greater{}, &Waiting::askedAt);
    std::ranges::stable_sort(today.finished, std::ranges::greater{}, &Finished::finishedAt);
    if (today.waiting.size() > 2) today.waiting.resize(2);
    if (today.finished.size() > 3) today.finished.resize(3);

    // Taken after the cut, so a project whose thread fell off the lists can still show as recent.
    // With four threads finished today in four projects, the oldest one's project is not held back
    // here.
    std::set<std::string> kept;
    for (const auto& row : today.waiting) kept.insert(row.id);
    for (const auto& row : today.finished) kept.insert(row.id);
    std::set<std::string> shown;
    for (const auto& thread : threads) {
        if (!kept.contains(thread.id) || !projectID) continue;
        if (auto id = projectID(thread.projectPath)) shown.insert(*id);
    }

    std::vector<const AgentProject*> open;
    for (const auto& project : projects)
        if (available.contains(project.path)) open.push_back(&project);
    // Counted before the shown projects are removed, so it covers the available projects and not
    // just those left for the recent list.
    today.projectCount = static_cast<int>(open.size());
    std::erase_if(open, [&](const auto* project) { return shown.contains(project->path); });
    std::ranges::stable_sort(open, std::ranges::greater{}, [](const auto* project) { return project->modifiedAt; });
    for (const auto* project : open) {
        if (today.recent.size() == 4) break;
        today.recent.push_back(
            {project->path, project->name, project->path, recentDetail(*project), project->modifiedAt});
    }
    return today;
}

StartFacts ProjectsToday::facts(int tabs, int groups, const std::vector<AgentThread>& threads,
                                const std::set<std::string>& busy, const ProjectsToday& today, const Name& name,
                                Date now, const Calendar& calendar) {
    StartFacts facts;
    facts.tabs = tabs;
    facts.groups = groups;
    facts.atWork = today.running;
    std::optional<Date> runningStart;
    std::optional<Date> waitingAt;
    for (const auto& thread : threads) {
        if (!busy.contains(thread.id)) continue;
        // A busy thread without turns gets the earliest date, so any later start takes its place.
        // The strict comparison keeps the first of equal starts.
        const Date started = thread.turns.empty() ? distantPast() : thread.turns.back().startedAt;
        if (!runningStart || started > *runningStart) {
            runningStart = started;
            facts.runningThread = thread.id;
        }
    }
    for (const auto& thread : threads) {
        const auto* turn = countedTurn(thread, busy);
        if (!turn) continue;
        const Date at = *turn->finishedAt;
        switch (standing(*turn, now, calendar)) {
            case Standing::waiting:
                // Goes beyond the two rows make keeps: with five threads waiting, facts.waiting is
                // 5 while today.waiting holds 2.
                ++facts.waiting;
                if (!waitingAt || at > *waitingAt) {
                    waitingAt = at;
                    facts.waitingThread = thread.id;
                }
                break;
            case Standing::finished:
                if (!facts.lastFinished || at > facts.lastFinished->at)
                    facts.lastFinished = StartFacts::Finished{thread.id, named(name, thread), at};
                break;
            case Standing::dropped:
                break;
        }
    }
    return facts;
}

std::string ProjectsToday::key(const AgentThread& thread) {
    if (thread.kind == AgentThread::Kind::project) return thread.projectPath;
    if (!thread.page) return "page";
    auto parts = parseAddress(thread.page->url);
    return parts && parts->host ? *parts->host : std::string();
}

std::optional<std::string> ProjectsToday::question(const std::vector<TranscriptItem>& items) {
    // Walks backwards and passes over calls whose input is not a JSON object or holds no usable
    // question, so an older question can stand in for the newest call's.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        const auto* call = item->toolCall();
        if (!call || call->name != "AskUserQuestion") continue;
        auto input = json::parse(call->inputPreview);
        if (!input || !input->is_object()) continue;
        if (auto text = questionText(*input)) return text;
    }
    return std::nullopt;
}

std::string ProjectsToday::recentDetail(const AgentProject& project) {
    std::vector<std::string_view> candidates;
    if (!project.sessions.empty()) candidates.push_back(project.sessions.front().title);
    if (project.metadata) {
        if (project.metadata->description) candidates.push_back(*project.metadata->description);
        if (project.metadata->readme) candidates.push_back(*project.metadata->readme);
    }
    const auto name = unicode::lowercased(project.name);
    for (auto candidate : candidates) {
        auto text = unicode::trimmed(candidate);
        // Case and outer spaces do not count: for a project named Atlas, a session titled " atlas
        // " is passed over and the description is tried next.
        if (!text.empty() && unicode::lowercased(text) != name) return std::string(text);
    }
    return "";
}

}  // namespace vesk
