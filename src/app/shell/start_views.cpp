#include "app/shell/start_views.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/shell/vesk_window.h"
#include "core/base/next_turn.h"
#include "core/composer/composer_model.h"
#include "core/workspace/workspace_model.h"
#include "ui/card/card_view.h"
#include "ui/design/children.h"
#include "ui/startpage/private_start_page.h"
#include "ui/startpage/start_page.h"
#include "ui/wall/window_root_view.h"

namespace vesk::start_views {

namespace {

// The start page's cards' calls on the workspace.
class StartWorkspace final : public StartPageWorkspace {
public:
    explicit StartWorkspace(WorkspaceModel& workspace) : workspace_(workspace) {}
    TabComparisonModel& comparisons() override { return workspace_.comparisons(); }
    std::optional<std::string> makeTabGroup(const std::string& aiGroupID, BrowserModel& window) override {
        return workspace_.makeTabGroup(aiGroupID, window);
    }

private:
    WorkspaceModel& workspace_;
};

StartPageServices startServices(WorkspaceModel& workspace) {
    return StartPageServices{
        .send = {.composer = workspace.composer(),
                 .library = workspace.projectLibrary(),
                 .runtime = workspace.runtime(),
                 .provider = workspace.provider(),
                 .devServers = workspace.devServers(),
                 .projects = workspace.projectActions()},
        .history = workspace.history(),
        .tabGroups = workspace.tabGroups(),
        .hub = workspace.hub(),
        .kept = workspace.kept(),
        .navigator = workspace.threadsNavigator(),
        .preferences = workspace.preferences(),
        .atWork = workspace.atWork(),
        .targetThreadID = workspace.targetThreadID(),
        .frontDidChange = workspace.frontDidChange(),
        .projects = workspace.projectActions(),
        .workspace = std::make_shared<StartWorkspace>(workspace),
        .alive = workspace.lifetime(),
    };
}

// Whether the window's pages have all loaded: none is loading now.
bool pagesLoaded(const BrowserModel& browser) {
    const auto& tabs = browser.tabs.get();
    return std::none_of(tabs.begin(), tabs.end(), [](const TabPointer& tab) { return tab->loading.get(); });
}

}  // namespace

void install(VeskWindow& window, WorkspaceModel& shared, ToastCenter* toasts, GalleryModel* gallery,
             std::function<void()> addFolder, Published<std::vector<MachineTabs>>* otherMachines) {
    CardView* card = window.card();
    auto model = window.model();
    if (!card || !model) return;
    Gtk::Box* slot = &card->startPageSlot();
    const bool privateWindow = model->mode() == BrowsingMode::private_;
    WorkspaceModel* workspace = &shared;
    // Over an empty tab of a normal window the composer is the start page's field.
    if (!privateWindow) workspace->composer().setHosted(ComposerModel::Presentation::startPage, true);
    std::weak_ptr<BrowserModel> weak = model;
    // The root view is asked each time: a new text size gives the window a new one.
    auto frameSpace = [&window]() -> Gtk::Widget* { return window.rootView(); };
    // The card shows the slot only for an empty start tab. The page is made once and then kept
    // with the window: between shows it waits, and catches up with its models when shown again.
    auto make = [slot, weak, workspace, toasts, frameSpace, privateWindow, gallery, addFolder, otherMachines] {
        auto browser = weak.lock();
        if (!browser || slot->get_first_child() || workspace->lifetime().isOver()) return;
        Gtk::Widget* page = nullptr;
        if (!privateWindow) {
            auto* start = Gtk::make_managed<StartPage>(browser, startServices(*workspace),
                                                       StartPage::Options{.toasts = toasts,
                                                                          .frameSpace = frameSpace,
                                                                          .gallery = gallery,
                                                                          .addFolder = addFolder,
                                                                          .otherMachines = otherMachines});
            if (!slot->get_mapped()) start->waitUnseen();
            page = start;
        } else {
            page = Gtk::make_managed<PrivateStartPage>(browser, workspace->history(), workspace->lifetime(), toasts);
        }
        page->set_vexpand(true);
        page->set_hexpand(true);
        slot->append(*page);
    };
    auto shown = slot->signal_map().connect(make);
    // A normal window's page is made ahead, once its pages have loaded and the loop has nothing
    // else to do, so that the first new tab needs only its frame. The pages count as loaded after
    // two checks in a row, as the pages of a launch start in turns.
    if (!privateWindow) {
        // The window may close, and the application quit, before the page is made: the wait and
        // the idle end with the slot, and `make` checks the workspace.
        auto slotLife = children::lifetimeOf(*slot);
        auto waiting = std::make_shared<sigc::connection>();
        auto quiet = std::make_shared<int>(0);
        auto check = [slot, weak, make, waiting, quiet, slotLife] {
            auto browser = weak.lock();
            if (!browser || slot->get_first_child()) return waiting->disconnect();
            *quiet = pagesLoaded(*browser) ? *quiet + 1 : 0;
            if (*quiet < 2) return;
            waiting->disconnect();
            main_loop::idle(slotLife, make, main_loop::Idle::whenQuiet);
        };
        *waiting = main_loop::every(slotLife, std::chrono::milliseconds(250), check);
    }
    children::cutWhenGone(*slot, {shown});
}

}  // namespace vesk::start_views
