/*
 * Builds the texts of a project's card: its rows of recent work and the line naming the agents
 * seen there. Rows come from two lists, threads and sessions, whose heads are collected with their
 * dates, sorted together and cut to three. Both lists are read from the front, so their order
 * decides what can appear at all.
 */
#include "core/projectmap/project_card.h"

#include <algorithm>

#include "core/projectmap/project_map_model.h"
#include "core/text/unicode.h"

namespace vesk {

namespace {

}  // namespace

std::vector<ProjectCard::Item> ProjectCard::recentItems(const std::vector<AgentThread>& threads, const AgentProject& project,
                                                        Date now) {
    std::vector<std::pair<Date, Item>> items;
    for (std::size_t i = 0; i < threads.size() && i < 3; ++i) {
        const AgentThread& thread = threads[i];
        Item::Tone tone = Item::Tone::quiet;
        // A thread without turns keeps the quiet tone, as does one whose last turn has a status
        // not named here.
        if (!thread.turns.empty()) {
            switch (thread.turns.back().status) {
                case AgentTurn::Status::running: tone = Item::Tone::working; break;
                case AgentTurn::Status::completed: tone = Item::Tone::ok; break;
                case AgentTurn::Status::failed: tone = Item::Tone::bad; break;
                default: break;
            }
        }
        items.push_back({thread.updatedAt, {thread.title, ProjectAge::shortForm(thread.updatedAt, now), tone}});
    }
    for (std::size_t i = 0; i < project.sessions.size() && i < 3; ++i) {
        const AgentSession& session = project.sessions[i];
        // Compared with all the threads, not just the three listed, so the session of a thread
        // further down doesn't come back as a row of its own. Letter case of the ids is ignored.
        bool own = std::any_of(threads.begin(), threads.end(), [&](const AgentThread& thread) {
            return thread.provider == session.provider && thread.cliSessionID &&
                   unicode::lowercasedASCII(*thread.cliSessionID) == unicode::lowercasedASCII(session.sessionID);
        });
        if (!own) items.push_back({session.modifiedAt, {session.title, ProjectAge::shortForm(session.modifiedAt, now)}});
    }
    // Threads were added first, so the stable sort keeps them ahead of sessions of the same date.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Item> result;
    for (std::size_t i = 0; i < items.size() && i < 3; ++i) result.push_back(items[i].second);
    return result;
}

std::string ProjectCard::agentsLine(const std::vector<AgentThread>& threads, const AgentProject& project) {
    std::string line;
    for (AgentProvider provider : {AgentProvider::codex, AgentProvider::claude}) {
        bool worked = std::any_of(threads.begin(), threads.end(), [&](const AgentThread& t) { return t.provider == provider; }) ||
                      std::any_of(project.sessions.begin(), project.sessions.end(),
                                  [&](const AgentSession& s) { return s.provider == provider; });
        if (worked) line += (line.empty() ? "" : " \u00B7 ") + displayName(provider);
    }
    return line;
}

}  // namespace vesk
