#pragma once
// Builds windows from short descriptions and prints their layout, for table-driven tests.
//   tabs:   "P* Q* a b -"   (* pinned, "-" a blank start tab; other names are page titles)
//   groups: {{"G", {"c", "d"}}}
//   layout: "P Q | a b | G: c d"   (pinned | loose | each group)

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"
#include "core/files/library_paths.h"
#include "core/files/preferences.h"
#include "core/search/typed_address.h"
#include "support/testing.h"

namespace vesk::testing {

struct GroupMembers {
    std::string name;
    std::vector<std::string> members;
};

// A page view that records what the model asks of it.
struct FakePage : PageView {
    std::vector<std::string> loads;
    int stops = 0;
    int signInsEnded = 0;
    int count = 0;
    bool finds = true;
    std::vector<std::string> counted;
    std::vector<bool> steps;  // the direction of each find, true for backwards
    int reloads = 0;
    std::function<void()> onReload;
    std::optional<std::string> refusal;  // an agent page's answer to a navigation
    int findsEnded = 0;
    std::optional<std::string> history;  // the back/forward list the page hands out
    std::vector<std::string> restored;   // lists it was asked to show
    void load(const std::string& url, std::optional<VisitTransition>) override { loads.push_back(url); }
    void stopLoading() override { ++stops; }
    void reloadQuietly() override {}
    std::vector<FindOptions> options;  // the options of each count
    void countMatches(const std::string& query, FindOptions asked, std::function<void(int)> done) override {
        counted.push_back(query);
        options.push_back(asked);
        done(count);
    }
    void findMatch(const std::string&, FindOptions, bool backwards, std::function<void(bool)> done) override {
        steps.push_back(backwards);
        done(finds);
    }
    void endFind() override { ++findsEnded; }
    std::optional<std::string> interactionState() override { return history; }
    void restore(const std::string& state) override { restored.push_back(state); }
    void presentNextSignIn() override {}
    void endSignIns() override { ++signInsEnded; }
    std::optional<std::string> beginNavigation(const std::string& url) override {
        if (!refusal) loads.push_back(url);
        return refusal;
    }
    void reload() override {
        ++reloads;
        if (onReload) onReload();
    }
    // Print dialogs stay open until `endPrint` is called.
    int printDialogs = 0;
    std::function<void()> endPrint;
    bool print(std::function<void()> finished) override {
        ++printDialogs;
        endPrint = std::move(finished);
        return true;
    }
};

// The platform side of a window, as set up by the test.
struct FakeWindow : PlatformWindow {
    SavedFrame current{100, 120, 1200, 800};
    std::optional<SavedFrame> area = SavedFrame{0, 0, 1440, 875};
    bool floating = false;
    bool fullScreen = false;
    bool sheet = false;
    std::string currentTitle;
    int titleChanges = 0;
    SavedFrame frame() const override { return current; }
    bool maximized = false;
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override { fullScreen = on; }
    bool isMaximized() const override { return maximized; }
    void setMaximized(bool on) override { maximized = on; }
    void setFrame(const SavedFrame& frame) override { current = frame; }
    void setFloating(bool value) override { floating = value; }
    std::optional<SavedFrame> visibleArea() const override { return area; }
    std::string title() const override { return currentTitle; }
    void setTitle(const std::string& title) override {
        currentTitle = title;
        ++titleChanges;
    }
    bool hasAttachedSheet() const override { return sheet; }
};

inline std::string nameOf(const TabPointer& tab) {
    if (tab->isEmptyStartTab()) return "-";
    return tab->title.get();
}

inline std::string join(const std::vector<TabPointer>& tabs) {
    std::string out;
    for (const auto& tab : tabs) out += (out.empty() ? "" : " ") + nameOf(tab);
    return out;
}

// Records the prompts a window refuses.
struct RecordingPrompts : PermissionPromptQueue {
    std::vector<std::string> cancelled;
    int cancelledAll = 0;
    void cancel(const std::string& tabID) override { cancelled.push_back(tabID); }
    void cancelAll() override { ++cancelledAll; }
};

class Window {
public:
    std::shared_ptr<BrowserSession> session;
    std::shared_ptr<BrowserModel> model;
    // The window's stored site icons, by host.
    std::map<std::string, SiteIconPointer> icons;

    static SavedWindow record(const std::string& tabs, const std::vector<GroupMembers>& groups = {}, const std::string& selected = "") {
        SavedWindow saved = SavedWindow::fresh();
        std::map<std::string, std::string> ids;
        std::istringstream words(tabs);
        for (std::string word; words >> word;) {
            SavedTab tab = SavedTab::fresh();
            tab.pinned = word.ends_with('*');
            if (tab.pinned) word.pop_back();
            if (word != "-") {
                tab.title = word;
                tab.url = "https://" + word + ".example/";
            }
            ids[word] = tab.id;
            saved.tabs.push_back(tab);
        }
        if (!groups.empty()) saved.groups.emplace();
        for (const auto& wanted : groups) {
            ManualTabGroup group;
            group.id = newUUID();
            group.name = wanted.name;
            for (const auto& member : wanted.members) group.tabIDs.push_back(ids.count(member) ? ids[member] : newUUID());
            saved.groups->push_back(group);
        }
        if (!selected.empty()) saved.selected = ids[selected];
        return saved;
    }

    explicit Window(const std::string& tabs, const std::vector<GroupMembers>& groups = {}, const std::string& selected = "",
                    BrowsingMode mode = BrowsingMode::normal, std::shared_ptr<BrowserSession> shared = nullptr)
        : prompts(std::make_shared<RecordingPrompts>()) {
        session = shared ? shared : BrowserSession::make(BrowserSession::Contents{.file = {unsavedSessionPath()}, .saves = false});
        BrowserModel::Options options;
        options.preferences = &preferences();
        options.mode = mode;
        options.session = session;
        options.restoring = record(tabs, groups, selected);
        options.permissionPrompts = prompts;
        options.cachedIcons = [this](const std::string& url) -> SiteIconPointer {
            auto found = icons.find(Address::host(url).value_or(""));
            return found == icons.end() ? nullptr : found->second;
        };
        options.pageViews = [this](BrowserTab& tab) {
            auto page = std::make_shared<FakePage>();
            pages[tab.id()] = page;
            return page;
        };
        model = BrowserModel::make(std::move(options));
    }

    static Preferences& preferences() {
        static Preferences store(library_paths::support() / "preferences.json");
        return store;
    }
    // Where a store that never saves says its file is.
    static fs::path unsavedSessionPath() { return library_paths::support() / "session.json"; }

    TabPointer tab(const std::string& name) const {
        for (const auto& each : model->tabs.get()) {
            if (nameOf(each) == name) return each;
        }
        ADD_FAILURE() << "no tab named " << name;
        return nullptr;
    }
    std::string id(const std::string& name) const {
        auto found = tab(name);
        return found ? found->id() : "";
    }
    std::string groupID(const std::string& name) const {
        for (const auto& group : model->manualGroups.get()) {
            if (group.name == name) return group.id;
        }
        return "no-such-group";
    }
    std::string selectedName() const {
        auto shown = model->active();
        return shown ? nameOf(shown) : "none";
    }
    std::string layout() const {
        std::string out = join(model->pinnedTabs()) + " | " + join(model->looseTabs());
        for (const auto& group : model->manualGroups.get()) {
            out += " | " + group.name + ":";
            for (const auto& id : group.tabIDs) {
                for (const auto& each : model->tabs.get()) {
                    if (each->id() == id) out += " " + nameOf(each);
                }
            }
        }
        return out;
    }

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Gives a tab a page without loading anything.
    std::shared_ptr<FakePage> page(const std::string& name) {
        auto found = tab(name);
        auto fake = std::make_shared<FakePage>();
        found->webView = fake;
        pages[found->id()] = fake;
        return fake;
    }

    std::shared_ptr<RecordingPrompts> prompts;
    std::map<std::string, std::shared_ptr<FakePage>> pages;
};

}  // namespace vesk::testing
