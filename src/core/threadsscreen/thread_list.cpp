/*
 * Turns a project's stored threads and its logged sessions into sectioned rows, and words the line
 * under each row. Threads are picked by folder, given a status from the busy set and the tray,
 * then sorted into sections; sessions that no thread stands for join the last one. An entry
 * carries either a thread or a session, and the wording code branches on which is set. No state is
 * kept between calls.
 */
#include "core/threadsscreen/thread_list.h"

#include <algorithm>
#include <memory>

#include "core/text/unicode.h"
#include "core/timeline/thread_format.h"
#include "core/wording/english_date.h"

namespace vesk {

namespace {

using Entry = ThreadList::Entry;
using Kind = ThreadStatus::Kind;

// The first row with the id wins. No match gives nullopt, which ThreadStatus::of takes as "not
// quiet", so a busy thread then reads as running.
std::optional<AtWorkRow::State> trayState(const std::vector<AtWorkRow>& tray, const std::string& threadID) {
    for (const auto& row : tray) {
        if (row.id == threadID) return row.state;
    }
    return std::nullopt;
}

// Ids match regardless of case, so "AB12" equals "ab12", but only within one provider. A thread
// without a cliSessionID stands for no session.
bool standsFor(const AgentThread& thread, const AgentSession& session) {
    return thread.provider == session.provider && thread.cliSessionID &&
           unicode::lowercased(*thread.cliSessionID) == unicode::lowercased(session.sessionID);
}

// Looks at the last turn only, the same turn ThreadStatus::of judges.
bool asksQuestion(const AgentThread& thread) {
    if (thread.turns.empty()) return false;
    for (const auto& item : thread.turns.back().items) {
        if (const ToolCall* call = item.toolCall(); call && call->name == "AskUserQuestion") return true;
    }
    return false;
}

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// These accessors dereference the session unchecked when there is no thread, so one of the two
// must be set.
std::string Entry::id() const { return thread ? thread->id : session->id(); }
const std::string& Entry::title() const { return thread ? thread->title : session->title; }
Date Entry::date() const { return thread ? thread->updatedAt : session->modifiedAt; }

std::vector<AgentThread> ThreadList::threads(const std::string& projectID, const Sources& sources) {
    std::vector<AgentThread> list;
    for (const auto& thread : sources.threads) {
        if (thread.kind != AgentThread::Kind::project) continue;
        // A folder without a known project yields nullopt, which equals no id, so its thread is
        // left out.
        if (sources.projectOf(thread.projectPath) == projectID) list.push_back(thread);
    }
    return list;
}

std::vector<ThreadList::Section> ThreadList::sections(const std::string& projectID, const AgentProject* project,
                                                      const Sources& sources) {
    auto own = threads(projectID, sources);
    Section running{"Running", {}}, needsYou{"Needs you", {}}, earlier{"Earlier", {}};
    for (const auto& thread : own) {
        Entry entry{thread, ThreadStatus::of(thread, sources.busy.contains(thread.id), trayState(sources.tray, thread.id)), std::nullopt};
        Kind kind = entry.status.kind;
        // A quiet thread still has an open turn, so it stays with the running ones.
        if (kind == Kind::running || kind == Kind::quiet) {
            running.entries.push_back(std::move(entry));
        } else if (kind == Kind::needsYou) {
            needsYou.entries.push_back(std::move(entry));
        } else {
            earlier.entries.push_back(std::move(entry));
        }
    }
    if (project) {
        for (const auto& session : project->sessions) {
            bool opened = std::any_of(own.begin(), own.end(), [&](const AgentThread& thread) { return standsFor(thread, session); });
            // The empty status is never read for a session row, because statusLine tests the
            // session first.
            if (!opened) earlier.entries.push_back(Entry{std::nullopt, {}, session});
        }
    }
    // Only this section mixes threads with sessions and needs sorting, newest first. Being stable,
    // the sort keeps a thread ahead of a session with the same date.
    std::stable_sort(earlier.entries.begin(), earlier.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.date() > b.date(); });
    std::vector<Section> result;
    for (auto* section : {&running, &needsYou, &earlier}) {
        if (!section->entries.empty()) result.push_back(std::move(*section));
    }
    return result;
}

std::string ThreadList::runningText(Date since, Date now) {
    return "Running · " + AtWorkModel::elapsed((now - since).count());
}

ThreadList::StatusLine ThreadList::statusLine(const Entry& entry, Date now, const Calendar& calendar) {
    // Must come before the dereference below, since a session row has no thread.
    if (entry.session) {
        return {Mark::none, displayName(entry.session->provider) + " · " + ThreadFormat::relative(entry.session->modifiedAt, now, calendar)};
    }
    const AgentThread& thread = *entry.thread;
    std::string ago = ThreadFormat::relative(thread.updatedAt, now, calendar);
    switch (entry.status.kind) {
        case Kind::running: return {Mark::activity, runningText(entry.status.since, now), true};
        case Kind::quiet: return {Mark::quietRing, "No activity for " + std::to_string(entry.status.minutes) + " min"};
        case Kind::done: return {Mark::ok, doneLine(thread, now, calendar)};
        case Kind::needsYou:
            return {Mark::needsYou, asksQuestion(thread) ? "Needs your answer" : "Needs your approval", false, true};
        case Kind::stopped: return {Mark::bad, "Stopped · " + ago};
        case Kind::failed: return {Mark::bad, "Failed · " + ago};
        case Kind::undone: return {Mark::undone, "Changes undone · " + ago};
        case Kind::idle: return {Mark::none, displayName(thread.provider)};
    }
    return {};
}

// Without a change set in the last turn the middle part is dropped, giving "Done · 5 min ago".
std::string ThreadList::doneLine(const AgentThread& thread, Date now, const Calendar& calendar) {
    std::string line = "Done";
    if (!thread.turns.empty()) {
        if (const ChangeSet* changes = changeSet(thread.turns.back().items)) {
            line += " · " + counted(changes->files.size(), "file", "files") + " changed";
        }
    }
    return line + " · " + ThreadFormat::relative(thread.updatedAt, now, calendar);
}

std::string ThreadList::countsLine(int threadCount, const AgentProject* project, const Calendar& calendar) {
    std::string line = counted(static_cast<std::size_t>(threadCount), "thread", "threads");
    if (!project || project->sessions.empty()) return line;
    Date earliest = project->modifiedAt;
    bool first = true;
    for (const auto& session : project->sessions) {
        Date date = session.startedAt.value_or(session.modifiedAt);
        // The first session always replaces the starting value, so the project's own date never
        // wins, even when it is earlier.
        if (first || date < earliest) earliest = date;
        first = false;
    }
    return line + " · " + counted(project->sessions.size(), "session", "sessions") + " since " +
           englishDate(earliest, "MMMM", calendar);
}

}  // namespace vesk
