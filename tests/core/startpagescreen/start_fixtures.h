/*
 * Builds tabs, threads and turns around one fixed moment, so tests that compare times get the same
 * answer on each run. Threads take finished turns, and turns take items such as the tool call
 * built here. Sources holds the watched values, and its inputs() wires them into a StartPageModel.
 * A test changes a value there after building the model and then lets the main loop run to see the
 * effect.
 */
#pragma once
// Small builders of threads, turns and tabs for the start page's tests.

#include <string>
#include <vector>

#include "core/startpagescreen/start_cards.h"
#include "core/startpagescreen/start_page_model.h"
#include "core/threads/agent_thread.h"

namespace vesk::start_fixtures {

inline const Date kNow = dateFromUnixSeconds(1'800'000'000);  // 2027-01-15 08:00 UTC
inline Date ago(double seconds) { return kNow - std::chrono::duration<double>(seconds); }

// The id is the input with "ask" in front, so two calls with the same input share an id. It must
// be built before the input is moved into inputPreview.
inline ToolCall ask(std::string input) {
    ToolCall call;
    call.id = "ask" + input;
    call.name = "AskUserQuestion";
    call.inputPreview = std::move(input);
    return call;
}

inline AgentTurn turn(AgentTurn::Status status, std::optional<Date> finished, std::vector<TranscriptItem> items = {},
                      int denials = 0) {
    AgentTurn t;
    t.id = "turn";
    t.status = status;
    // A finished turn starts 60 seconds before its end. One without an end starts 60 seconds
    // before kNow.
    t.startedAt = finished ? *finished - std::chrono::duration<double>(60) : ago(60);
    t.finishedAt = finished;
    t.items = std::move(items);
    // Zero denials leave usage unset rather than present with a count of zero.
    if (denials) {
        t.usage = AgentUsage{};
        t.usage->permissionDenials = denials;
    }
    return t;
}

inline AgentThread thread(std::string id, std::vector<AgentTurn> turns, std::string project = "/p/shop") {
    AgentThread t;
    t.id = std::move(id);
    t.title = "Task " + t.id;
    t.kind = AgentThread::Kind::project;
    t.projectPath = std::move(project);
    t.provider = AgentProvider::claude;
    t.turns = std::move(turns);
    return t;
}

inline StartTabInfo tab(std::string id, std::string url, double activeAgo = 60,
                        std::optional<std::string> opener = std::nullopt) {
    StartTabInfo info;
    info.id = std::move(id);
    info.url = std::move(url);
    info.title = info.id;
    info.openerID = std::move(opener);
    // Creation comes 100 seconds before the last activation: with the default of 60, the tab was
    // made 160 seconds before kNow.
    info.createdAt = ago(activeAgo + 100);
    info.lastActivatedAt = ago(activeAgo);
    return info;
}

// Stand-ins for the five application models: just the values the start page watches.
struct Sources {
    Published<std::vector<TabGroupSection>> sections;
    Published<std::int64_t> tabsRevision{0};
    Published<std::int64_t> layoutRevision{0};
    Published<std::vector<AgentThread>> threads;
    Published<std::set<std::string>> busy;
    Published<std::vector<AgentProject>> projects;
    Published<bool> isRefreshing{false};
    Published<std::map<AgentProvider, AgentProviderStatus>> providers;
    Published<bool> checking{false};
    Published<std::set<std::string>> available;
    Published<std::optional<Date>> lastRefreshed;
    Published<std::vector<ClosedTabSummary>> closed;
    Published<std::vector<FoldedTabGroup>> folded;
    std::vector<StartTabInfo> tabs;
    IntelligenceAvailability availability = IntelligenceAvailability::ready;

    // The lambdas capture this and read tabs and availability when called, so a Sources must stay
    // in place for as long as a model uses its inputs. Changing tabs notifies nobody, so tests
    // raise tabsRevision afterwards.
    StartPageModel::Inputs inputs() {
        return {sections,
                tabsRevision,
                layoutRevision,
                threads,
                busy,
                projects,
                isRefreshing,
                providers,
                checking,
                available,
                lastRefreshed,
                closed,
                folded,
                [this] { return tabs; },
                {},
                [this] { return availability; }};
    }
};

}  // namespace vesk::start_fixtures
