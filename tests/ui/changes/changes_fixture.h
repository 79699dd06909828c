/*
 * Commits a small project to a fresh git repository, starts a thread in it and plays the agent's
 * part by writing the files itself before the fake launcher reports the run as completed. The hub
 * then works out the change set with real git, and setup goes on when that set is stored and the
 * thread is idle. Tests hand the shared context to the views they build; its pointers lead to the
 * fixture's own members, so toasts, remembered rows and review requests can be read back from
 * there. Widgets go into one host box in a window that is already shown.
 */
#pragma once
// A real hub over a real git repository whose one thread has a finished turn that changed three
// files, with the navigation state and toasts the card and the review use.

#include <cstdlib>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "core/gittool/git_tool.h"
#include "core/threads/agent_hub.h"
#include "core/threads/hub_fakes.h"
#include "core/toasts/toast_center.h"
#include "support/testing.h"
#include "ui/changes/change_view_context.h"
#include "ui/design/design_system.h"

namespace vesk::testing {

// Returns an empty string on success and names the command on failure, so an assertion shows which
// step failed. The folder stands in single quotes, so its path must not contain one. The command's
// output is dropped.
inline std::string shell(const fs::path& folder, const std::string& command) {
    std::string line = "cd '" + folder.string() + "' && (" + command + ") >/dev/null 2>&1";
    return std::system(line.c_str()) == 0 ? "" : "failed: " + command;
}

// A click as the pointer makes it: "clicked" at once (activation waits for a pressed look).
inline void click(Gtk::Button& button) {
    g_signal_emit_by_name(button.gobj(), "clicked");
}

class ChangesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GitTool::shared()) GTEST_SKIP() << "git is not installed";
        fs::create_directories(project / "src");
        writeFile(project / "README.md", "# Shop\n\nA small shop.\n");
        writeFile(project / "src/cart.txt", "let total = items.count + 1\nreturn total\n");
        writeFile(project / "notes.txt", "one\ntwo\n");
        // The identity is passed on the command line, so the commit does not depend on a git
        // configuration on the machine.
        ASSERT_EQ(shell(project, "git init -q -b main && git add -A && git -c user.email=d@e -c user.name=D commit -qm base"), "");
        hub.load();
        ASSERT_TRUE(runUntil([&] { return hub.isLoaded.get(); }));

        AgentTurnOptions options;
        options.access = AgentAccess::projectWrite;
        threadID = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::claude, "Fix the cart", options);
        // The files are written after the run has started, so that the edits fall within the turn.
        ASSERT_TRUE(runUntil([&] { return !launcher.started.empty(); }));
        writeFile(project / "src/cart.txt", "let total = items.count + 2\nreturn total\n");
        writeFile(project / "README.md", "# Shop\n\nA small shop that sells bikes.\n");
        writeFile(project / "new.txt", "fresh\n");
        // Holds the two changed files that existed before. The file new.txt is left out, because
        // its state before the turn is to be absent.
        original = {{"src/cart.txt", "let total = items.count + 1\nreturn total\n"},
                    {"README.md", "# Shop\n\nA small shop.\n"}};
        launcher.finish(launcher.last(), AgentRunStatus::completed);
        ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty() && set(); }, 20000));
        turnID = hub.thread(threadID)->turns[0].id;

        context.hub = &hub;
        context.toasts = &toasts;
        context.fileExpansion = &fileExpansion;
        context.expandedHunks = &expandedHunks;
        context.review = [this](std::optional<ChangeReviewTarget> target) { review = target; };
        context.destinationName = [](const AgentThread&) { return std::string("shop"); };

        DesignSystem::shared();
        window.set_default_size(720, 520);
        host.add_css_class("vesk-paper");
        host.set_margin(0);
        window.set_child(host);
        window.present();
    }

    // Null while there is no thread, no turn or no set yet. The pointer leads into the hub's data,
    // so tests call this again after a change.
    const ChangeSet* set() const {
        const AgentThread* thread = hub.thread(threadID);
        return thread && !thread->turns.empty() ? changeSet(thread->turns[0].items) : nullptr;
    }

    // Declared first because the members below build their paths from it; being destroyed last,
    // the folder also outlives them.
    TempFolder temp;
    fs::path project = temp / "shop";
    AgentThreadStore store{temp / "Threads"};
    FakeLauncher launcher;
    // Members are built before the setup can skip the test, so a missing git has to be allowed for
    // here as well.
    WorkspaceChanges changes{GitTool::shared() ? std::optional<fs::path>(GitTool::shared()->executable) : std::nullopt};
    // Takes the launcher, the store and the changes, so it has to be declared after them.
    AgentHub hub{launcher, store, changes, temp / "AgentAnalysis"};
    ToastCenter toasts;
    std::map<std::string, bool> fileExpansion;
    std::set<std::string> expandedHunks;
    std::optional<ChangeReviewTarget> review;
    ChangeViewContext context;
    std::string threadID, turnID;
    std::map<std::string, std::string> original;

    Gtk::Window window;
    Gtk::Box host{Gtk::Orientation::VERTICAL, 0};
};

}  // namespace vesk::testing
