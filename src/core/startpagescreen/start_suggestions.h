#pragma once
// The start field's list: the address bar's suggestions mixed with rows that send the typed text
// as a task to the best matching projects, as a question, or to the catch-all folder.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/addressbar/address_suggestions.h"
#include "core/records/agent_types.h"
#include "core/sessions/records.h"

namespace vesk {

struct StartSendRow {
    // A project (the catch-all folder is one too), or none: the text is asked as a question.
    std::optional<AgentProject> project;
    AgentProvider agent = AgentProvider::codex;

    bool isQuestion() const { return !project; }
    // "ask", or "send:" and the project's path.
    std::string id() const;
    bool operator==(const StartSendRow&) const = default;
};

struct StartFieldRow {
    std::variant<AddressSuggestion, StartSendRow> value;

    const AddressSuggestion* address() const { return std::get_if<AddressSuggestion>(&value); }
    const StartSendRow* send() const { return std::get_if<StartSendRow>(&value); }
    std::string id() const;
    bool operator==(const StartFieldRow&) const = default;
};

struct StartSuggestions {
    struct Agents {
        AgentProvider task = AgentProvider::codex;
        AgentProvider anywhere = AgentProvider::codex;
        bool operator==(const Agents&) const = default;
    };

    // Rows that fit the room under the field, 36 pt each after 18 pt of margin; never fewer than 3.
    static int rowLimit(double listRoom);
    static std::vector<StartFieldRow> rows(const std::vector<AddressSuggestion>& address,
                                           const std::vector<StartSendRow>& send, bool showsSend, bool sendAfterTopHit,
                                           int limit);
    static std::vector<StartSendRow> sendRows(std::string_view query, const std::vector<AgentProject>& recent,
                                              const std::vector<AgentProject>& projects,
                                              const std::optional<AgentProject>& anywhere, AgentProvider preferred,
                                              const std::set<AgentProvider>& ready, bool privateWindow);
    static std::vector<AgentProject> matchingProjects(std::string_view text, const std::vector<AgentProject>& recent,
                                                      const std::vector<AgentProject>& projects, int limit);
    // Words of three or more characters that are no stop words, each once, in text order.
    static std::vector<std::string> significantWords(std::string_view text);
    static bool isQuestion(std::string_view text);
    static std::optional<Agents> agents(AgentProvider preferred, const std::set<AgentProvider>& ready);
    // The agent a project row runs: the one of the project's newest session when it is ready, else `task`.
    static AgentProvider projectAgent(const AgentProject& project, AgentProvider task,
                                      const std::set<AgentProvider>& ready);
    // Whether the send rows show without the arrow keys: the text reads like a task or a question, or
    // it names one of the rows' projects.
    static bool offersSend(std::string_view text, const std::vector<StartSendRow>& send);
    // Lower-cased, accents removed, split at everything that is neither letter nor number.
    static std::vector<std::string> tokens(std::string_view text);
};

}  // namespace vesk
