#pragma once
// A coordinator over test windows, a fake agent, a clock the test moves, an idle timer the test
// wakes and a file writer that counts.

#include <memory>
#include <string>
#include <vector>

#include "core/browser/window_fixture.h"
#include "core/files/preferences.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk::testing {

// An agent whose calls wait until the test answers them; a cancelled call can still answer late,
// as a slow tool might.
class HeldAgent : public IntelligenceClient {
public:
    struct Call : CompletionCall {
        std::string prompt;
        std::string schema;
        IntelligenceOperation operation;
        Done done;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };
    std::vector<std::shared_ptr<Call>> calls;

    std::shared_ptr<CompletionCall> classify(std::string prompt, std::string schema, IntelligenceOperation operation,
                                             Done done) override {
        auto call = std::make_shared<Call>();
        call->prompt = std::move(prompt);
        call->schema = std::move(schema);
        call->operation = operation;
        call->done = std::move(done);
        calls.push_back(call);
        return call;
    }
    std::shared_ptr<CompletionCall> explore(std::string, std::string, std::filesystem::path, IntelligenceOperation,
                                            Done) override {
        ADD_FAILURE() << "grouping never explores";
        return nullptr;
    }
    // Delivers a result to a call on the next turn of the main loop, cancelled or not.
    void answer(std::size_t index, IntelligenceResult result) {
        main_loop::post([done = calls.at(index)->done, result] { done(result); });
    }
};

class Grouping {
public:
    TempFolder folder;
    HeldAgent client;
    Preferences preferences{folder / "preferences.json"};
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    Date clock = dateFromUnixSeconds(1'800'000'000);
    double inputIdle = 1e9;
    double idleInterval = 0;
    std::vector<std::pair<double, std::function<void()>>> sleeps;
    int writes = 0;
    bool failWrites = false;
    std::unique_ptr<TabGroupingCoordinator> coordinator;
    std::vector<std::unique_ptr<Window>> windows;

    fs::path file() const { return folder / "Intelligence" / "tab-groups.json"; }

    TabGroupingCoordinator& make() {
        TabGroupingCoordinator::Options options;
        options.file = file();
        options.idleInterval = idleInterval;
        options.now = [this] { return clock; };
        options.inputIdleTime = [this] { return inputIdle; };
        options.inputFilter = &filter;
        options.write = [this](std::string_view bytes, const fs::path& target) {
            ++writes;
            if (failWrites) throw FileError(ENOSPC, target);
            private_files::write(bytes, target);
        };
        options.sleep = [this](double wait, std::function<void()> wake) { sleeps.emplace_back(wait, std::move(wake)); };
        coordinator = std::make_unique<TabGroupingCoordinator>(client, preferences, std::move(options));
        return *coordinator;
    }

    // A window whose tabs were created one second apart, in order.
    Window& window(const std::string& tabs, BrowsingMode mode = BrowsingMode::normal) {
        windows.push_back(std::make_unique<Window>(tabs, std::vector<GroupMembers>{}, "", mode));
        Window& made = *windows.back();
        int i = int(windows.size()) * 100;
        for (const auto& tab : made.model->tabs.get()) tab->createdAt = dateFromUnixSeconds(1'700'000'000 + i++);
        return made;
    }

    void advance(double seconds) { clock += std::chrono::duration<double>(seconds); }

    // Runs the idle timer's pending wake-ups once.
    void wake() {
        auto pending = std::move(sleeps);
        sleeps.clear();
        for (auto& [wait, fire] : pending) fire();
    }

    // Changes a tab's address and tells the window.
    static void navigate(Window& window, const std::string& name, const std::string& url) {
        window.tab(name)->url.set(url);
        window.model->tabsRevision.set(window.model->tabsRevision.get() + 1);
    }

    // The groups as "Name:tab tab" by tab titles, "|" then the unassigned tabs.
    std::string layout() const {
        auto title = [this](const std::string& id) -> std::string {
            for (const auto& w : windows) {
                for (const auto& t : w->model->tabs.get()) {
                    if (t->id() == id) return t->title.get();
                }
            }
            return "?";
        };
        std::string out;
        for (const auto& group : coordinator->state().groups) {
            out += (out.empty() ? "" : " ") + group.name + ":";
            for (std::size_t i = 0; i < group.tabIDs.size(); ++i) out += (i ? "," : "") + title(group.tabIDs[i]);
        }
        out += out.empty() ? "|" : " |";
        for (const auto& id : coordinator->state().unassigned) out += " " + title(id);
        return out;
    }

    // Answers the latest agent call and lets the answer arrive.
    void answer(const std::string& text) { answer(client.calls.size() - 1, text); }
    void answer(std::size_t call, IntelligenceResult result) {
        client.answer(call, std::move(result));
        settle();
    }

    // Runs everything already posted to the main loop.
    static void settle() {
        bool done = false;
        main_loop::post([&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
};

}  // namespace vesk::testing
