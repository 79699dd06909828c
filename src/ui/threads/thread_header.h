#pragma once
// The block at the top of a thread: its mark, destination, agent and git branch, its status pill
// with Stop while it runs, its title (renamed in place by a double click), and the "Details" fold
// kept in the threads navigator. The full-thread page uses only the details row (compact form).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "core/atwork/at_work.h"
#include "core/base/lifetime.h"
#include "core/seals/seal_pigment.h"
#include "core/threads/agent_thread.h"
#include "core/workspace/thread_context.h"
#include "ui/design/children.h"

namespace vesk {

class ThreadHeader : public Gtk::Box {
public:
    struct Inputs {
        AgentThread thread;
        bool busy = false;
        std::optional<AtWorkRow::State> trayState;
        std::optional<SealPigment> pigment;    // none: hashed from the chip key
        std::optional<std::string> monogram;   // none: the name's own
        bool showsDetails = true;
        bool compactDetailsOnly = false;
    };

    ThreadHeader(ThreadContext context, Inputs inputs);

    // New inputs from the hub; the title field keeps its text while renaming.
    void update(Inputs inputs);

    void startRenaming();
    // Escape: the title stays as it was.
    void cancelRename();
    bool renaming() const { return renaming_; }
    const std::optional<std::string>& branch() const { return branch_; }
    Gtk::Entry& titleField() { return titleField_; }

    // The branch recorded with the newest change set of the thread, if any.
    static std::optional<std::string> changeSetBranch(const AgentThread& thread);

private:
    void stopObserving();
    void rebuild();
    void rebuildTop();
    void rebuildDetails();
    void loadBranch();
    void commitRename();

    ThreadContext context_;
    Inputs inputs_;
    std::optional<std::string> branch_;
    bool renaming_ = false;
    Gtk::Box top_{Gtk::Orientation::HORIZONTAL, 5};
    Gtk::Label title_;
    Gtk::Entry titleField_;
    Gtk::Box details_{Gtk::Orientation::VERTICAL, 0};
    std::string branchFor_;
    Generation branchGeneration_;  // a branch read answers only while it is the latest
    Subscriptions observations_;
    Subscriptions focusLater_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { stopObserving(); }};
};

}  // namespace vesk
