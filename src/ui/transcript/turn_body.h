#pragma once
// One turn of a thread in the transcript: the routing note, the user's request, the agent's name,
// the turn's blocks in order, then the cards of what it waits for or the row that ends the run.
// Rows are kept by block id and redrawn only when their block changed.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/threads/agent_thread.h"
#include "core/timeline/thread_timeline.h"
#include "core/workspace/thread_actions.h"
#include "core/workspace/thread_context.h"

namespace vesk {

// What every turn view knows of its thread.
struct ThreadFacts {
    std::string id;
    AgentThread::Kind kind = AgentThread::Kind::project;
    AgentProvider provider = AgentProvider::codex;
    std::string folder;
    std::string name;
    bool operator==(const ThreadFacts&) const = default;
};

struct TurnState {
    AgentTurn turn;
    std::vector<ThreadBlock> blocks;
    ThreadFacts facts;
    bool isLast = false;
    bool busy = false;
    bool canChangeProject = false;
    int eventToken = 0;
    bool operator==(const TurnState&) const = default;
};

class TurnBody : public Gtk::Box {
public:
    TurnBody(ThreadContext context, std::map<std::string, bool>& groupExpansion);

    void update(const TurnState& state);
    const TurnState& state() const { return state_; }
    // The widget of a block, by block id; nullptr when none shows.
    Gtk::Widget* blockWidget(const std::string& id) const;

private:
    ThreadActions actions() const;
    void rebuildHead();
    void updateBlocks();
    void rebuildTail();
    Gtk::Widget* makeBlock(const ThreadBlock& block);
    void refreshBlock(Gtk::Widget* widget, const ThreadBlock& block);

    ThreadContext context_;
    std::map<std::string, bool>& groupExpansion_;
    TurnState state_;
    bool first_ = true;
    Gtk::Box head_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box blocks_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Box tail_{Gtk::Orientation::VERTICAL, 0};
    std::map<std::string, std::pair<ThreadBlock, Gtk::Widget*>> shown_;
};

}  // namespace vesk
