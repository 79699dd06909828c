// The wall's tab list with 2,000 tabs in 40 groups: one title change and one frame (measure,
// allocate, snapshot), beside a Gtk::ListView of 2,000 labels doing the same. Needs a display
// (run under xvfb-run).

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"
#include "core/files/preferences.h"
#include "ui/wall/wall_view.h"

namespace {

namespace fs = std::filesystem;
using namespace vesk;

// Times the same two steps on two widgets: change the fourth title, then run `frame`. Each
// benchmark presents a window of its own and turns the main loop with `settle` until the widget
// has its full height, which keeps the first layout out of the timing. The timed loops do not turn
// the main loop themselves; `frame` drives layout and drawing directly. `main` starts GTK first,
// since widgets are made here without an application object.
constexpr int kTabs = 2000, kGroups = 40, kWidth = 256, kHeight = 820;

// Turns the main loop without blocking until `done` holds, and gives up after 2,000 turns. The
// limit counts turns, not time, and the caller is not told which way it ended.
void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
}

// One frame of a window's content: measure, allocate and snapshot, the way the frame clock does.
void frame(Gtk::Window& window, Gtk::Widget& content) {
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    content.measure(Gtk::Orientation::VERTICAL, kWidth, minimum, natural, b1, b2);
    content.size_allocate(Gtk::Allocation(0, 0, kWidth, kHeight), -1);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    // `content` must be the window's direct child for this call. The snapshot only records drawing
    // as render nodes; nothing is put on the screen here.
    gtk_widget_snapshot_child(GTK_WIDGET(window.gobj()), GTK_WIDGET(content.gobj()), snapshot);
    // Freeing to a node hands over ownership, hence the unref. The result is null when nothing was
    // drawn.
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) gsk_render_node_unref(node);
}

void WallTabList(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("vesk-bench-wall-" + std::to_string(getpid()));
    fs::create_directories(folder);
    Preferences preferences(folder / "preferences.json");
    SavedWindow saved = SavedWindow::fresh();
    saved.groups.emplace();
    for (int i = 0; i < kTabs; ++i) {
        SavedTab tab = SavedTab::fresh();
        tab.url = "https://example.com/" + std::to_string(i);
        tab.title = "Article " + std::to_string(i);
        // A group opens at each multiple of 50 (2,000 / 40). Tab 0 opens the first, so
        // `groups->back()` below has a group to refer to; tab 120 lands in the third, titled Group
        // 100.
        if (i % (kTabs / kGroups) == 0) saved.groups->push_back(ManualTabGroup{newUUID(), "Group " + std::to_string(i), SealPigment::cerulean, false, {}});
        saved.groups->back().tabIDs.push_back(tab.id);
        saved.tabs.push_back(tab);
    }
    BrowserModel::Options options;
    options.preferences = &preferences;
    options.session = BrowserSession::make(BrowserSession::Contents{.file = {folder / "session.json"}, .saves = false});
    options.restoring = saved;
    auto model = BrowserModel::make(std::move(options));
    {
        // The inner block makes sure the wall, window and view are gone before `model.reset()` and
        // the removal of the folder.
        WallModel wall(model);
        Gtk::Window window;
        auto* view = Gtk::make_managed<WallView>(wall, nullptr);
        WindowLayout::Inputs inputs;
        inputs.size = {1280, kHeight};
        view->setLayout(WindowLayout::make(inputs));
        window.set_default_size(kWidth, kHeight);
        window.set_child(*view);
        window.present();
        settle([&] { return view->get_height() == kHeight; });
        auto tab = model->tabs.get()[3];
        int changes = 0;
        for (auto _ : state) {
            // The counter makes each title differ from the last, so no iteration sets the text
            // already shown.
            tab->title.set("Article 3, edit " + std::to_string(++changes));
            frame(window, *view);
        }
        window.unset_child();
    }
    model.reset();
    fs::remove_all(folder);
    state.SetLabel("2,000 tabs in 40 groups");
}
BENCHMARK(WallTabList)->Unit(benchmark::kMicrosecond);

void ListViewLabels(benchmark::State& state) {
    std::vector<Glib::ustring> titles;
    for (int i = 0; i < kTabs; ++i) titles.push_back("Article " + std::to_string(i));
    auto strings = Gtk::StringList::create(titles);
    auto factory = Gtk::SignalListItemFactory::create();
    // Setup makes a label once per row widget, and bind fills it each time the row takes an item.
    // The list makes rows only around its visible part and reuses them, so far fewer than 2,000
    // labels exist.
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*Gtk::make_managed<Gtk::Label>()); });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child()); label && text) label->set_text(text->get_string());
    });
    Gtk::Window window;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* list = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(strings), factory);
    scroller->set_child(*list);
    window.set_default_size(kWidth, kHeight);
    window.set_child(*scroller);
    window.present();
    settle([&] { return scroller->get_height() == kHeight; });
    int changes = 0;
    for (auto _ : state) {
        // Replacing one string with one keeps the length at 2,000 and reports a change at position
        // 3 alone, the counterpart of setting one tab's title.
        strings->splice(3, 1, {"Article 3, edit " + std::to_string(++changes)});
        frame(window, *scroller);
    }
    window.unset_child();
    state.SetLabel("2,000 labels");
}
BENCHMARK(ListViewLabels)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init();
    Gtk::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
