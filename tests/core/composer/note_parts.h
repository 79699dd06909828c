/*
 * Puts the composer's real route, access, held queue, send and routing over a workspace built from
 * fakes, with a recording struct in the note's place. A test sets the note's fields, calls a part,
 * then looks at the fields or at what the struct recorded. The same `text` and `destination` go to
 * the recorder and to the parts, so a change made through one shows in the others. Members are
 * initialised in the order they are declared and take earlier ones as arguments, so that order is
 * part of the setup.
 */
#pragma once
// The note's parts over a real workspace, for the tests of each part on its own: the note's fields
// its route reads (`RouteFields`), and the send and routing over a note that only records what they
// ask of it (`NoteParts`).

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/agents/fake_tools.h"
#include "core/browser/window_fixture.h"
#include "core/composer/composer_routing.h"
#include "core/composer/composer_send.h"
#include "core/composer/part_workspace.h"
#include "core/routing/fake_client.h"
#include "core/workspace/workspace_model.h"

namespace vesk::testing {

// A note that records what its parts ask and sets its fields as the composer does.
struct RecordingNote : ComposerSend::Host, ComposerRouting::Host, ComposerAccess::Host, HeldTaskQueue::Host {
    // References to the fixture's own fields, not copies: clearing the note here empties the
    // `text` the route was built with. The fields must outlive this struct.
    Published<std::string>& text;
    Published<ComposerDestination>& destination;
    int cleared = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> reopened;  // the draft and the reason
    std::vector<std::string> announced;

    RecordingNote(Published<std::string>& textField, Published<ComposerDestination>& destinationField)
        : text(textField), destination(destinationField) {}

    // Text and draft both come from the field as it stands at the call; the rest of the request
    // keeps its defaults.
    ProjectRouter::Request sendRequest() override {
        ProjectRouter::Request request;
        request.text = request.draft = text.get();
        return request;
    }
    bool readingHoldsSend(bool) override { return false; }
    void clearAfterSend() override {
        ++cleared;
        text.set("");
    }
    // Puts the sent draft back in the field as well as recording it, so a test can check the
    // reason and the restored text apart.
    void reopenNote(const ComposerSentTask& sent, const std::optional<std::string>& message) override {
        reopened.emplace_back(sent.draft.text, message);
        text.set(sent.draft.text);
    }
    void announce(const std::string& message) override { announced.push_back(message); }
    void undoWindowEnded() override {}
    void chooseDestination(const ComposerDestination& chosen) override { destination.set(chosen); }

    const AgentThread* accessThread() const override { return nullptr; }
    std::optional<std::string> chosenProject() const override { return std::nullopt; }
    bool asksAboutPage() const override { return false; }
    std::optional<std::string> shownProject() const override { return std::nullopt; }

    std::optional<AgentProject> heldProject(const std::string&) const override { return std::nullopt; }
    // Reads the live field, so it turns true after `clearAfterSend` and false again once a
    // non-empty draft is reopened.
    bool noteIsEmpty() const override { return text.get().empty(); }
    void heldStarted(const std::string&, const ComposerSentTask&) override {}
    void heldFailed(const ComposerSentTask&, const std::string&) override {}
    void heldReleased(const ComposerSentTask&, bool) override {}
    void reachChanged() override {}
};

// A workspace, a window with the page "docs" in front of a blank tab, and the route over the note's
// fields the test sets.
class RouteFields : public ::testing::Test {
protected:
    // The workspace is handed the harness, the preferences and the client, so they come before it.
    // Members are destroyed in reverse, which takes the workspace down while those three still
    // exist.
    fake_tools::Harness h;
    FakeClient client;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace = partWorkspace(h, preferences, client);
    Window window{"docs -", {}, "docs"};
    // Doesn't keep the browser model alive; `window` has to be declared above it, since the
    // pointer is taken from its `model`.
    std::weak_ptr<BrowserModel> front = window.model;

    Published<std::string> text;
    Published<ComposerDestination> destination;
    Published<std::vector<RouteCandidate>> candidates;
    Published<bool> waiting{false};
    Published<bool> offline{false};
    RoutePreview preview{workspace->router()};
    ComposerRoute route{{text, destination, candidates, waiting, offline, preview, front},
                        workspace->composerWorkspace()};

    // Library projects of these names, each available.
    void addProjects(std::initializer_list<const char*> names) {
        std::vector<AgentProject> projects;
        std::set<std::string> available;
        for (const char* name : names) {
            AgentProject project;
            // The path doubles as the project's id in the available set below. It is only a name
            // under the temp folder; no directory is made here.
            project.path = (h.temp / "projects" / name).string();
            project.name = name;
            project.modifiedAt = now();
            project.isAvailable = true;
            projects.push_back(project);
            available.insert(project.path);
        }
        // Replaces the whole list, so a second call drops the projects of the first: after
        // `NoteParts::SetUp`, adding "delta" leaves delta alone.
        workspace->projectLibrary().projects.set(projects);
        workspace->projectLibrary().availableProjectIDs.set(available);
    }

    AgentProject named(const std::string& name) {
        for (const auto& each : workspace->projectLibrary().projects.get()) {
            if (each.name == name) return each;
        }
        // Records a failure without ending the test, so the caller carries on with a default
        // project whose path is empty.
        ADD_FAILURE() << "no project named " << name;
        return {};
    }
};

class NoteParts : public RouteFields {
protected:
    Published<std::vector<ComposerChip>> chips;
    Published<ComposerPresentation> presentation{ComposerPresentation::floating};
    Published<bool> opensThread{false};
    Published<bool> pickerOpen{false};
    Published<std::int64_t> focusRequest{0};
    ComposerTiming timing{.sendWait = 0.05};
    std::shared_ptr<AtWorkRows> tray = std::make_shared<AtWorkRows>();
    std::function<bool()> reduceMotion = [] { return true; };
    ComposerSend::Clock clock = [] { return now(); };

    ComposerDrafts drafts;
    SendFlightCenter flight;
    RecordingNote note{text, destination};
    // From here each part takes the ones above it: the send needs `access` and `held`, and the
    // routing needs `send` as well. Moving one up would still compile but hand over a reference to
    // an object not yet built.
    ComposerAccess access{note, {workspace->access(), preferences, workspace->anywhere()}};
    HeldTaskQueue held{note,
                       {workspace->router(), workspace->projectLibrary(), workspace->anywhere(),
                        workspace->inputFilter(), h.temp / "Held", workspace->error()},
                       clock};
    ComposerSend send{
        note,
        {text, destination, chips, candidates, presentation, offline, waiting, opensThread, pickerOpen, focusRequest,
         preview, route, drafts, flight, timing, tray, reduceMotion, clock},
        {workspace->router(), workspace->hub(), workspace->composerWorkspace().actions, workspace->inputFilter(),
         workspace->allowWebsiteInteraction(), workspace->targetThreadID(), workspace->error(), access, held}};
    ComposerRouting routing{note,
                            {text, destination, chips, candidates, presentation, offline, opensThread, pickerOpen,
                             focusRequest, preview, route, send, held, access, timing},
                            {workspace->router(), workspace->composerWorkspace().actions, workspace->targetThreadID(),
                             workspace->projectsScreen().routePreview}};

    // Runs after the members are built, so the projects reach a library the parts already hold. A
    // test class that overrides this must call it to keep the three projects.
    void SetUp() override { addProjects({"alpha", "beta", "gamma"}); }
};

}  // namespace vesk::testing
