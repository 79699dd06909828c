/*
 * Sets up the workspace, window model and GTK window that the thread view tests share, with
 * helpers to fill them and to read widgets back. A test adds projects and threads, builds a view
 * from context(), hands it to show() and then looks for texts and buttons in the widget tree. The
 * views work on the same hub and library the helpers write to, so a change made after show()
 * reaches them as well. Lookups skip hidden widgets, which makes them answer for what is visible
 * rather than for what was built.
 */
#pragma once
// A workspace without agent tools or a scanned library, a window model and a real window, for the
// thread views: threads and projects are put straight into the hub and the library.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/browser/window_fixture.h"
#include "core/composer/composer_model.h"
#include "core/toasts/toast_center.h"
#include "core/workspace/thread_context.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"

namespace vesk::testing {

// The workspace keeps a pointer to the preferences, which live in the folder, so these three have
// to stay declared in this order.
class ThreadsFixture : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    WorkspaceModel workspace{WorkspaceModel::Options{
        .support = folder.path(),
        .preferences = &preferences,
        .home = folder / "home",
        .runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt, AgentRuntime::Environment{},
                                                  folder / "home"),
        .startsLibrary = false}};
    Window browser{"a"};
    ToastCenter toasts;
    Gtk::Window window;

    ThreadsFixture() {
        DesignSystem::shared();
        window.set_default_size(1280, 800);
    }
    // The view is taken out before the members it points at are destroyed. The appearance override
    // is process-wide and would otherwise carry over into the next test.
    ~ThreadsFixture() override {
        window.unset_child();
        window.close();
        AppearanceSettings::shared().setOverride(std::nullopt);
    }

    ThreadContext context() {
        ThreadContext made;
        made.workspace = &workspace;
        made.browser = browser.model;
        made.toasts = &toasts;
        return made;
    }

    // A failed assertion returns from this helper alone; the calling test carries on. A managed
    // widget shown earlier is released when the new child takes its place.
    void show(Gtk::Widget& widget, int width = 1280, int height = 800) {
        window.set_default_size(width, height);
        window.set_child(widget);
        window.present();
        ASSERT_TRUE(runUntil([&] { return widget.get_mapped() && widget.get_width() > 0; }));
        ASSERT_TRUE(testing::laidOutAndDrawn(widget));
    }

    // The reference points into the hub's stored list, so the next addThread can leave it
    // dangling. Copy the id out if more threads follow.
    AgentThread& addThread(const std::string& title, const std::string& folderPath, double ageSeconds = 60,
                           std::vector<AgentTurn> turns = {}) {
        AgentThread thread;
        thread.id = newUUID();
        thread.title = title;
        thread.projectPath = folderPath;
        thread.provider = AgentProvider::codex;
        thread.createdAt = thread.updatedAt = now() - std::chrono::duration<double>(ageSeconds);
        thread.turns = std::move(turns);
        auto list = workspace.hub().threads.get();
        list.push_back(thread);
        // Newest first, as the age sets it: a thread aged 60 stands before one aged 600 whichever
        // was added first.
        std::stable_sort(list.begin(), list.end(), [](const AgentThread& a, const AgentThread& b) { return a.updatedAt > b.updatedAt; });
        workspace.hub().threads.set(list);
        // Writing through this reference changes the stored thread without publishing anything to
        // the views.
        for (auto& each : const_cast<std::vector<AgentThread>&>(workspace.hub().threads.get())) {
            if (each.id == thread.id) return each;
        }
        throw std::logic_error("thread not stored");
    }

    // Projects stay in the order they were added, so the new one is the last.
    AgentProject& addProject(const std::string& name, const std::string& path, std::vector<AgentSession> sessions = {}) {
        AgentProject project;
        project.name = name;
        project.path = path;
        project.sessions = std::move(sessions);
        project.modifiedAt = now();
        auto list = workspace.projectLibrary().projects.get();
        list.push_back(project);
        workspace.projectLibrary().projects.set(list);
        return const_cast<AgentProject&>(workspace.projectLibrary().projects.get().back());
    }

    // Every label text under a widget, in order.
    static std::vector<std::string> texts(Gtk::Widget& root) {
        std::vector<std::string> out;
        collect(root, out);
        return out;
    }
    static bool hasText(Gtk::Widget& root, const std::string& text) {
        auto all = texts(root);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // The first button whose accessible label or own label text is `text`.
    static Gtk::Button* button(Gtk::Widget& root, const std::string& text);

    void screenshot(Gtk::Widget& widget, const std::string& name) {
        // Ends with no override at all, so a test that set its own has to set it again afterwards.
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            EXPECT_TRUE(testing::laidOutAndDrawn(widget));
            render(widget, screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
        }
        AppearanceSettings::shared().setOverride(std::nullopt);
    }

private:
    // A hidden widget ends the walk for its whole subtree, even where its children count as
    // visible.
    static void collect(Gtk::Widget& widget, std::vector<std::string>& out) {
        if (!widget.get_visible()) return;
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out.push_back(label->get_text());
        for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child, out);
    }
};

// Searches depth first. A button matches by any visible label inside it or by its tooltip, which
// is how one with just an icon is found.
inline Gtk::Button* ThreadsFixture::button(Gtk::Widget& root, const std::string& text) {
    if (auto* made = dynamic_cast<Gtk::Button*>(&root); made && made->get_visible()) {
        for (const auto& each : texts(*made)) {
            if (each == text) return made;
        }
        if (std::string(made->get_tooltip_text()) == text) return made;
    }
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* found = button(*child, text)) return found;
    }
    return nullptr;
}

}  // namespace vesk::testing
