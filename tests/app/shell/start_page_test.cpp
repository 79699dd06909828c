// The start page in a real window with signed-in fake agent tools: the field takes the keys on an
// empty tab, mixes address rows with send rows, sends tasks, asks before a send that may edit
// files, and keeps a draft; a card's actions; a private window's field offers history, no sends.
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "core/addressbar/address_history.h"
#include "core/base/next_turn.h"
#include "core/composer/composer_model.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/grouping/tab_grouping_state.h"
#include "core/history/history_model.h"
#include "core/projects/project_library.h"
#include "core/routing/fake_client.h"
#include "core/startpagescreen/start_texts.h"
#include "core/toasts/toast_center.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/addressbar/suggestion_list.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"
#include "ui/settings/open_settings_pane_button.h"
#include "ui/settings/settings_window.h"
#include "ui/startpage/private_start_page.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/startpage/start_page.h"
#include "ui/startpage/start_search_field.h"

namespace vesk {
namespace {

using testing::runUntil;

class StartField : public testing::ShellFixture {
protected:
    fake_tools::Harness h;
    testing::FakeClient client;
    StartSearchField* field = nullptr;

    std::unique_ptr<VeskAppDelegate> launch() {
        preferences.set("VeskSearchSuggestions", false);  // no engine on the network
        writeSession({{""}});
        return launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n", &client);
    }

    // Waits for the start field of the window to have the keys.
    void waitForField(Gtk::Window& window) {
        ASSERT_TRUE(runUntil([&] {
            field = testing::first<StartSearchField>(window);
            auto* focus = window.get_focus();
            return field && focus && focus->is_ancestor(*field) && field->editor().isEditing.get();
        }, 20000));
    }

    // Replaces the text as typing does, at the caret.
    void type(const std::string& characters) {
        Gtk::Text& text = field->editor().text();
        text.select_region(0, -1);
        text.delete_selection();
        g_signal_emit_by_name(text.gobj(), "insert-at-cursor", characters.c_str());
        ASSERT_TRUE(runUntil([&] { return field->editor().typed.get() == characters; }))
            << "typed '" << field->editor().typed.get() << "', shows '" << text.get_text() << "'";
    }

    // A window of these pages and an empty tab, without agents; its start tab is to be selected.
    std::unique_ptr<VeskAppDelegate> launchWithPages(const std::vector<std::string>& titles) {
        preferences.set("VeskSearchSuggestions", false);
        writeSession({titles});
        auto delegate = makeDelegate();
        delegate->startup();
        delegate->activate();
        auto& window = *delegate->windows().entries().front()->window;
        window.set_default_size(1280, 900);
        window.present();
        return delegate;
    }

    static void selectStart(BrowserModel& browser) {
        for (const auto& tab : browser.tabs.get())
            if (tab->isEmptyStartTab()) browser.select(tab);
    }

    // Selects the start tab and waits for its page to show `rows` tab rows; none after 20 s.
    static StartPage* showCards(Gtk::Window& window, BrowserModel& browser, std::size_t rows) {
        selectStart(browser);
        StartPage* page = nullptr;
        runUntil([&] {
            page = testing::first<StartPage>(window);
            return page && testing::all<StartTabRowView>(*page).size() == rows;
        }, 20000);
        return page && testing::all<StartTabRowView>(*page).size() == rows ? page : nullptr;
    }

    bool key(guint keyval, Gdk::ModifierType modifiers = Gdk::ModifierType(0)) {
        return field->editor().key(keyval, modifiers);
    }

    // Lets go of a key at the field, as a real key release does.
    void release(guint keyval) {
        GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(field->editor().text().gobj()));
        for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
            auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
            if (GTK_IS_EVENT_CONTROLLER_KEY(controller))
                g_signal_emit_by_name(controller, "key-released", keyval, 0u, GdkModifierType(0));
            g_object_unref(controller);
        }
        g_object_unref(controllers);
    }

    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (const auto& row : field->rows()) ids.push_back(row.send() ? row.send()->id() : "address");
        return ids;
    }

    int indexOf(const std::string& id) const {
        auto ids = rowIDs();
        auto found = std::ranges::find(ids, id);
        return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
    }

    void answerRoutes(const std::string& projectPath) {
        for (; answered_ < client.calls.size(); ++answered_) {
            if (client.calls[answered_]->cancelled) continue;
            client.answer(answered_, R"({"mode":"project","project_id":")" + projectPath +
                                         R"(","confidence":0.95,"reason":"It holds it.","candidates":[],"title":"Task"})");
        }
    }

private:
    std::size_t answered_ = 0;
};

TEST_F(StartField, RowsFollowTheTextAndTasksSendFromTheField) {
    auto delegate = launch();
    WorkspaceModel& workspace = delegate->workspace();
    auto entry = delegate->windows().entries().front();
    entry->window->present();
    waitForField(*entry->window);
    const std::string project = "send:" + h.project.string();

    // A task-like text: the question and the projects follow the first address row.
    type("what does this repo do");
    ASSERT_GE(field->rows().size(), 3u);
    EXPECT_EQ(rowIDs()[0], "address");
    EXPECT_EQ(rowIDs()[1], "ask");
    EXPECT_NE(indexOf(project), -1);
    EXPECT_TRUE(field->listPopover().get_visible());
    EXPECT_TRUE(runUntil([&] { return field->listMotion().level() == 1 && !field->listMotion().moving(); }))
        << "the list has faded in";
    if (auto path = testing::screenshotPath("start-field-rows-light.png"); !path.empty()) {
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), path);
        testing::render(field->listPopover(), testing::screenshotPath("start-field-list-light.png"));
    }

    // A word that reads like no task shows its send rows only once Down passes the last row.
    type("github");
    EXPECT_EQ(indexOf("ask"), -1);
    EXPECT_EQ(indexOf(project), -1);
    const int last = static_cast<int>(field->rows().size()) - 1;
    for (int i = 0; i < last; ++i) ASSERT_TRUE(key(GDK_KEY_Down));
    EXPECT_EQ(field->highlighted(), last);
    ASSERT_TRUE(key(GDK_KEY_Down));
    ASSERT_LT(field->highlighted(), static_cast<int>(field->rows().size()));
    EXPECT_TRUE(field->rows()[field->highlighted()].send()) << "the first send row is highlighted";
    EXPECT_EQ(field->highlighted(), indexOf("ask") == -1 ? indexOf(project) : std::min(indexOf("ask"), indexOf(project)));

    // Ctrl+Return sends to the best send row, whatever is highlighted; the field empties and keeps the keys.
    type("fix the export button in invoices");
    ASSERT_TRUE(key(GDK_KEY_Return, Gdk::ModifierType::CONTROL_MASK));
    ASSERT_TRUE(runUntil([&] {
        answerRoutes(h.project.string());
        return workspace.hub().threads.get().size() == 1;
    }, 20000)) << "the task became a thread";
    EXPECT_EQ(workspace.hub().threads.get().front().turns.front().prompt, "fix the export button in invoices");
    EXPECT_EQ(field->editor().typed.get(), "");
    EXPECT_TRUE(field->editor().isEditing.get());

    // The catch-all folder asks first; a held Return grants nothing, Escape keeps the text.
    type("tidy up my downloads folder please");
    const std::string anywhere = "send:" + workspace.composer().anywhereProject().path;
    const int row = indexOf(anywhere);
    ASSERT_NE(row, -1) << rowIDs().size() << " rows";
    while (field->highlighted() != row) ASSERT_TRUE(key(GDK_KEY_Down));
    ASSERT_TRUE(key(GDK_KEY_Return));
    ASSERT_TRUE(field->consent());
    EXPECT_TRUE(runUntil([&] { return testing::showsLabel(field->listPopover(), "Allow edits in Anywhere?"); }));
    if (auto path = testing::screenshotPath("start-field-consent-light.png"); !path.empty()) {
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(field->listPopover(), path);
    }
    EXPECT_FALSE(key(GDK_KEY_Down)) << "the card keeps Up and Down from the list";
    ASSERT_TRUE(key(GDK_KEY_Return));  // the same Return, repeated while held
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_TRUE(field->consent());
    EXPECT_EQ(workspace.hub().threads.get().size(), 1u);
    ASSERT_TRUE(key(GDK_KEY_Escape));
    EXPECT_FALSE(field->consent());
    EXPECT_EQ(field->editor().typed.get(), "tidy up my downloads folder please");

    // After a release, Return on the card allows edits and sends.
    ASSERT_TRUE(key(GDK_KEY_Return));
    ASSERT_TRUE(field->consent());
    release(GDK_KEY_Return);
    ASSERT_TRUE(key(GDK_KEY_Return));
    ASSERT_TRUE(runUntil([&] {
        answerRoutes(workspace.composer().anywhereProject().path);
        return workspace.hub().threads.get().size() == 2;
    }, 20000));
    EXPECT_FALSE(field->consent());
    EXPECT_EQ(field->editor().typed.get(), "");

    // A draft survives leaving the start page.
    type("draft text");
    auto page = folder / "page.html";
    testing::writeFile(page, "<title>Page</title>");
    entry->model->active()->load("file://" + page.string(), VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return !testing::firstMapped<StartSearchField>(*entry->window); }, 20000));
    entry->model->newTab();
    waitForField(*entry->window);
    EXPECT_TRUE(runUntil([&] { return field->editor().typed.get() == "draft text"; })) << field->editor().typed.get();
    delegate->shutdown();
}

// The window's start page in the first frame painted after `show` with the page on screen: its
// labels and the titles of its tab rows as the frame has them; no labels when none came in 20 s.
struct FirstFrame {
    std::string labels;
    std::vector<std::string> rows;
};
static FirstFrame firstFrame(Gtk::Window& window, const std::function<void()>& show) {
    struct Watch {
        Gtk::Window* window;
        FirstFrame seen;
    } watch{&window, {}};
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    gulong painted = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, Watch* w) {
                                          auto* page = testing::firstMapped<StartPage>(*w->window);
                                          if (!page || !w->seen.labels.empty()) return;
                                          w->seen.labels = testing::shownLabels(*page);
                                          for (auto* row : testing::all<StartTabRowView>(*page))
                                              w->seen.rows.push_back(row->title().text());
                                      }),
                                      &watch);
    show();
    runUntil([&] { return !watch.seen.labels.empty(); }, 20000);
    g_signal_handler_disconnect(clock, painted);
    return watch.seen;
}

// The window keeps its start page between shows. Shown again, its first frame has what changed while
// it was hidden: a tab closed meanwhile has left the tabs card for the closed card, a project added
// meanwhile is in the projects card.
TEST_F(StartField, AKeptStartPageShowsWhatChangedWhileHiddenInItsFirstFrame) {
    preferences.set("VeskSearchSuggestions", false);
    writeSession({{"Alpha", "Beta", ""}});
    auto delegate = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n", &client);
    ProjectLibrary& library = delegate->workspace().projectLibrary();
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    Gtk::Window& window = *entry->window;
    window.set_default_size(1280, 900);
    window.present();
    StartPage* page = showCards(window, browser, 2);
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil([&] { return !library.isRefreshing.get() && !library.projects.get().empty(); }, 20000));
    const int open = static_cast<int>(library.availableProjectIDs.get().size());
    ASSERT_TRUE(runUntil(
        [&] { return testing::shownLabels(*page).find(StartTexts::allProjects(open) + "|") != std::string::npos; },
        20000))
        << testing::shownLabels(*page);

    // By address: a restored page's title is its own only once the page has loaded again.
    TabPointer alpha, beta;
    for (const auto& tab : browser.tabs.get()) {
        if (tab->url.get().ends_with("/Alpha.html")) alpha = tab;
        if (tab->url.get().ends_with("/Beta.html")) beta = tab;
    }
    ASSERT_TRUE(alpha && beta);
    browser.select(alpha);
    ASSERT_TRUE(runUntil([&] { return !page->get_mapped(); }, 20000));
    browser.close(beta);
    AgentProject ledger;
    ledger.path = (folder / "ledger").string();
    ledger.name = "Ledger";
    ledger.modifiedAt = now();
    auto projects = library.projects.get();
    projects.push_back(ledger);
    auto available = library.availableProjectIDs.get();
    available.insert(ledger.path);
    library.projects.set(projects);
    library.availableProjectIDs.set(available);
    ASSERT_TRUE(testing::runUntilIdle());

    const FirstFrame shown = firstFrame(window, [&] { selectStart(browser); });
    EXPECT_EQ(testing::firstMapped<StartPage>(window), page) << "the same page, kept";
    EXPECT_EQ(shown.rows, std::vector<std::string>{"Alpha"}) << "the tabs card without the closed tab";
    EXPECT_NE(shown.labels.find("Recently closed|"), std::string::npos) << shown.labels;
    EXPECT_NE(shown.labels.find("Ledger|"), std::string::npos) << "the project added meanwhile: " << shown.labels;
    EXPECT_NE(shown.labels.find(StartTexts::allProjects(open + 1) + "|"), std::string::npos) << shown.labels;
    if (auto path = testing::screenshotPath("start-page-shown-again-light.png"); !path.empty()) {
        testing::render(*entry->window->rootView(), path);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), testing::screenshotPath("start-page-shown-again-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
    delegate->shutdown();
}

// A window opened without an empty tab makes its start page once its pages have loaded. The first
// new tab shows that page, with the window's tabs in its first frame and the keys in its field.
TEST_F(StartField, TheStartPageMadeAheadIsTheOneTheFirstNewTabShows) {
    auto delegate = launchWithPages({"Alpha", "Beta"});
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    Gtk::Window& window = *entry->window;
    StartPage* ahead = nullptr;
    ASSERT_TRUE(runUntil([&] { return (ahead = testing::first<StartPage>(window)) != nullptr; }, 20000))
        << "made with no empty tab open";
    EXPECT_FALSE(ahead->get_mapped());
    for (const auto& tab : browser.tabs.get()) EXPECT_FALSE(tab->loading.get()) << tab->title.get();

    const FirstFrame shown = firstFrame(window, [&] { browser.newTab(); });
    EXPECT_EQ(testing::firstMapped<StartPage>(window), ahead) << "the page made ahead";
    EXPECT_EQ(shown.rows, (std::vector<std::string>{"Alpha", "Beta"})) << shown.labels;
    waitForField(window);
    EXPECT_EQ(field, ahead->field());
    delegate->shutdown();
}

// A window closed, or the application quit, before its start page is made ahead leaves nothing
// behind that runs later; a window still open makes its page and shows it.
TEST_F(StartField, AWindowGoneBeforeItsStartPageIsMadeAheadLeavesNothingToRun) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "window closed");
        preferences.set("VeskSearchSuggestions", false);
        writeSession({{"Alpha"}, {"Beta"}});
        auto delegate = makeDelegate();
        delegate->startup();
        delegate->activate();
        auto entries = delegate->windows().entries();
        ASSERT_EQ(entries.size(), 2u);
        entries[0]->window->present();
        if (quit) {
            delegate->shutdown();
            // Past two checks of the pages and every idle they could have asked for.
            bool past = false;
            main_loop::after(std::chrono::milliseconds(750),
                             [&past] { main_loop::idle([&past] { past = true; }, main_loop::Idle::whenQuiet); });
            EXPECT_TRUE(runUntil([&] { return past; }, 20000));
            continue;
        }
        entries[0]->window->close();
        ASSERT_EQ(delegate->windows().entries().size(), 1u);
        Gtk::Window& window = *entries[1]->window;
        window.present();
        StartPage* ahead = nullptr;
        ASSERT_TRUE(runUntil([&] { return (ahead = testing::first<StartPage>(window)) != nullptr; }, 20000));
        entries[1]->model->newTab();
        waitForField(window);
        EXPECT_EQ(testing::firstMapped<StartPage>(window), ahead);
        delegate->shutdown();
    }
}

// Shift+Delete on a history row takes the page out of history and offers Undo; row 0 stays.
TEST_F(StartField, ShiftDeleteOnAHistoryRowRemovesItWithUndo) {
    auto delegate = launch();
    WorkspaceModel& workspace = delegate->workspace();
    auto index = std::dynamic_pointer_cast<AddressHistory>(workspace.history().addressHistory);
    ASSERT_TRUE(index);
    workspace.history().record(PageVisit{.context = {.url = "https://trending.example/today", .title = "Trending today"},
                                        .tabID = "t1",
                                        .transition = VisitTransition::typed});
    ASSERT_TRUE(runUntil([&] { return !index->index().matches("trending", 12).empty(); }, 10000));
    auto entry = delegate->windows().entries().front();
    entry->window->present();
    waitForField(*entry->window);
    auto historyRow = [&] {
        for (int i = 0; i < static_cast<int>(field->rows().size()); ++i)
            if (const auto* row = field->rows()[i].address(); row && row->kind == AddressSuggestion::Kind::history) return i;
        return -1;
    };
    type("trending");
    ASSERT_GT(historyRow(), 0);
    EXPECT_FALSE(key(GDK_KEY_Delete, Gdk::ModifierType::SHIFT_MASK)) << "row 0 is no history row";
    while (field->highlighted() != historyRow()) ASSERT_TRUE(key(GDK_KEY_Down));
    ASSERT_TRUE(key(GDK_KEY_Delete, Gdk::ModifierType::SHIFT_MASK));
    EXPECT_EQ(historyRow(), -1);
    const auto& toasts = entry->toasts->toasts().get();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.front().text, "Removed from history");
    EXPECT_EQ(toasts.front().actionTitle, "Undo");
    EXPECT_TRUE(toasts.front().undo);
    delegate->shutdown();
}

// The window's pages as a card on the empty tab: a row per page, titles as typed, and "Close all"
// closes exactly those with an undo toast.
TEST_F(StartField, TheTabsCardListsThePagesAndClosesThemAll) {
    auto delegate = launchWithPages({"Alpha", "Beta <b>x _y", "Gamma", ""});
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    StartPage* page = showCards(*entry->window, browser, 3);
    ASSERT_TRUE(page) << "a row for each page";
    EXPECT_TRUE(page->clocksRunning());
    EXPECT_TRUE(std::ranges::any_of(testing::all<StartTabRowView>(*page),
                                    [](auto* row) { return row->title().text() == "Beta <b>x _y"; }))
        << "a title shows as typed";
    ASSERT_TRUE(testing::first<CountingLabel>(*page));
    EXPECT_EQ(testing::first<CountingLabel>(*page)->text(), "3 tabs");
    if (auto path = testing::screenshotPath("start-page-cards-light.png"); !path.empty()) {
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), path);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), testing::screenshotPath("start-page-cards-dark.png"));
        entry->window->set_default_size(540, 900);
        EXPECT_TRUE(testing::runUntil([&] { return entry->window->rootView()->get_width() <= 540; }) &&
                    testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), testing::screenshotPath("start-page-narrow-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
        entry->window->set_default_size(1280, 900);
    }

    // Closed while loading, a page would come back under its file's name.
    ASSERT_TRUE(runUntil([&] { return std::ranges::none_of(browser.tabs.get(), [](const auto& tab) { return tab->loading.get(); }); }, 10000));
    Gtk::Button* closeAll = nullptr;
    for (auto* button : testing::all<Gtk::Button>(*page))
        if (auto* text = dynamic_cast<Gtk::Label*>(button->get_child()); text && text->get_text() == "Close all") closeAll = button;
    ASSERT_NE(closeAll, nullptr);
    closeAll->activate();
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 1; }, 10000));
    const auto& toasts = entry->toasts->toasts().get();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().text, "Closed 3 tabs");
    EXPECT_EQ(toasts.back().actionTitle, "Undo");
    ASSERT_TRUE(toasts.back().undo);

    // Undo reopens exactly those pages, beside the start tab.
    const std::string toast = toasts.back().id;
    entry->toasts->perform(toast);
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 4; }, 10000));
    std::multiset<std::string> titles;
    for (const auto& tab : browser.tabs.get()) titles.insert(tab->title.get());
    EXPECT_EQ(titles, (std::multiset<std::string>{"", "Alpha", "Beta <b>x _y", "Gamma"}));
    EXPECT_TRUE(browser.recentlyClosed.get().empty());

    // The reopened tabs left the start page with a rebuild to come. Its clocks, which read the
    // workspace, stop while it does not show, and it goes with its window.
    page = testing::first<StartPage>(*entry->window);
    ASSERT_TRUE(page);
    bool gone = false;
    g_object_weak_ref(G_OBJECT(page->gobj()), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &gone);
    entry->window->set_visible(false);
    EXPECT_FALSE(page->get_mapped());
    EXPECT_FALSE(page->clocksRunning());
    delegate->shutdown();
    entry.reset();
    delegate.reset();
    EXPECT_TRUE(runUntil([&] { return gone; }, 2000)) << "the page of a window that went";
}

// A card stays the same view while its tabs change: its count rolls to the new number, the rows
// of the tabs that stay are kept, a new card fades in, and a row's hover fill eases in and out
// under the pointer.
TEST_F(StartField, TheTabsCardIsKeptWhileItsTabsChange) {
    auto delegate = launchWithPages({"Alpha", "Beta", "Gamma", ""});
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    StartPage* page = showCards(*entry->window, browser, 3);
    ASSERT_TRUE(page);
    auto rows = testing::all<StartTabRowView>(*page);
    Gtk::Widget* card = rows.front();
    while (card && !card->has_css_class("vesk-start-card")) card = card->get_parent();
    ASSERT_TRUE(card);
    EXPECT_EQ(page->cardWidget("all"), card);
    auto* count = testing::first<CountingLabel>(*card);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "3 tabs");

    TabPointer beta;
    for (const auto& tab : browser.tabs.get())
        if (tab->title.get() == "Beta") beta = tab;
    ASSERT_TRUE(beta);
    browser.close(beta, false);
    ASSERT_TRUE(runUntil([&] { return testing::all<StartTabRowView>(*page).size() == 2; }, 10000));
    EXPECT_EQ(page->cardWidget("all"), card) << "the same card, counting down";
    EXPECT_EQ(testing::first<CountingLabel>(*card), count);
    EXPECT_EQ(count->text(), "2 tabs");
    EXPECT_TRUE(runUntil([&] { return !count->moving(); }, 10000));
    EXPECT_TRUE(runUntil([&] {
        auto* closed = page->cardWidget("closed");
        return closed && closed->get_mapped() && closed->get_opacity() == 1;
    }, 10000)) << "the recently closed card has faded in";
    auto kept = testing::all<StartTabRowView>(*page);
    EXPECT_EQ(kept.front(), rows.front()) << "Alpha's row is kept";
    EXPECT_EQ(kept.back(), rows.back()) << "Gamma's row is kept";

    // The pointer over a row, then away from it.
    StartTabRowView& row = *kept.front();
    ASSERT_TRUE(runUntil([&] { return row.get_mapped() && row.get_width() > 0; }, 10000));
    graphene_rect_t at;
    ASSERT_TRUE(gtk_widget_compute_bounds(row.Gtk::Widget::gobj(), GTK_WIDGET(entry->window->gobj()), &at));
    auto move = [&](double x, double y) {
        testing::xdotool(*entry->window, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                             std::to_string(static_cast<int>(y)));
    };
    move(at.origin.x + at.size.width / 2, at.origin.y + at.size.height / 2);
    EXPECT_TRUE(runUntil([&] { return row.hover().hovering() && row.hover().level() == 1; }, 10000));
    EXPECT_TRUE(runUntil([&] { return row.title().text() == "Alpha" && row.title().get_mapped(); }, 10000));
    move(at.origin.x + at.size.width / 2, at.origin.y - 60);
    EXPECT_TRUE(runUntil([&] { return !row.hover().hovering() && row.hover().level() == 0; }, 10000));
    delegate->shutdown();
}

// Shown and reachable by the pointer: not in a card on its way out.
bool reachable(Gtk::Widget& widget) {
    if (!widget.get_mapped()) return false;
    for (Gtk::Widget* up = &widget; up; up = up->get_parent())
        if (!up->get_can_target()) return false;
    return true;
}

// The shown button at or below `root` that reads `text`, or none.
Gtk::Button* shownButton(Gtk::Widget& root, const std::string& text) {
    for (auto* button : testing::all<Gtk::Button>(root))
        if (reachable(*button) && testing::showsLabel(*button, text)) return button;
    return nullptr;
}

// Folding a card offers Undo and leaves a card that restores the tabs; a closed tab's row in
// "Recently closed" reopens it.
TEST_F(StartField, FoldedAndClosedTabsComeBackFromTheirCards) {
    auto delegate = launchWithPages({"Alpha", "Beta", "Gamma", ""});
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    auto titles = [&] {
        std::multiset<std::string> shown;
        for (const auto& tab : browser.tabs.get()) shown.insert(tab->title.get());
        return shown;
    };
    const std::multiset<std::string> all{"", "Alpha", "Beta", "Gamma"};
    // A loading page's title is its file's name: a fold keeps the title it finds.
    auto loaded = [&] {
        return titles() == all && std::ranges::none_of(browser.tabs.get(), [](const auto& tab) { return tab->loading.get(); });
    };
    selectStart(browser);
    StartPage* page = nullptr;
    auto foldButton = [&]() -> Gtk::Button* {
        page = testing::first<StartPage>(*entry->window);
        return page && testing::all<StartTabRowView>(*page).size() == 3 ? shownButton(*page, "Fold") : nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return loaded() && foldButton(); }, 20000));

    // Fold, then Undo from the toast.
    foldButton()->activate();
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 1; }, 10000));
    const auto& toasts = entry->toasts->toasts().get();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.front().text, "Folded 3 tabs away");
    EXPECT_EQ(toasts.front().icon, ToastCenter::Icon::symbol("line.3.horizontal"));
    ASSERT_EQ(toasts.front().actionTitle, "Undo");
    const std::string toast = toasts.front().id;
    entry->toasts->perform(toast);
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 4; }, 10000));
    EXPECT_EQ(titles(), all);
    EXPECT_TRUE(browser.foldedGroups.get().empty());

    // Fold again once the pages have loaded again; the folded card's Restore brings them back.
    ASSERT_TRUE(runUntil(loaded, 10000));
    selectStart(browser);
    ASSERT_TRUE(runUntil([&] { return foldButton(); }, 10000));
    // A press holds the button down a moment; the card changing meanwhile (a restored tab was
    // active later) still folds.
    foldButton()->activate();
    for (const auto& tab : browser.tabs.get()) {
        if (tab->title.get() != "Gamma") continue;
        tab->lastActivatedAt += std::chrono::seconds(1);
        tab->changed();
    }
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 1; }, 10000))
        << browser.tabs.get().size() << " tabs, " << browser.foldedGroups.get().size() << " folded";
    Gtk::Button* restore = nullptr;
    ASSERT_TRUE(runUntil([&] {
        page = testing::first<StartPage>(*entry->window);
        restore = page ? shownButton(*page, "Restore") : nullptr;
        return restore != nullptr;
    }, 10000)) << "a folded card; " << browser.foldedGroups.get().size() << " folded, " << browser.tabs.get().size()
                << " tabs";
    restore->activate();
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 4; }, 10000));
    EXPECT_EQ(titles(), all);
    EXPECT_TRUE(browser.foldedGroups.get().empty());

    // A closed tab's row reopens it.
    selectStart(browser);
    TabPointer beta;
    for (const auto& tab : browser.tabs.get())
        if (tab->title.get() == "Beta") beta = tab;
    ASSERT_TRUE(beta);
    browser.close(beta, false);
    ClosedRowView* closed = nullptr;
    ASSERT_TRUE(runUntil([&] {
        page = testing::first<StartPage>(*entry->window);
        closed = page ? testing::first<ClosedRowView>(*page) : nullptr;
        return closed && closed->get_mapped();
    }, 10000)) << "a recently closed card";
    EXPECT_TRUE(testing::showsLabel(*closed, "Beta"));
    // Reached by the keyboard, the row shows the focus ring round it.
    entry->window->set_focus_visible(true);
    ASSERT_TRUE(closed->grab_focus());
    auto ringed = [&] {
        graphene_rect_t at;
        if (!gtk_widget_compute_bounds(GTK_WIDGET(closed->gobj()), GTK_WIDGET(page->gobj()), &at)) return false;
        const auto shown = testing::render(*page);
        const auto ring =
            testing::premultiplied(vesk_color::value(VeskColor::Token::focus, DesignSystem::shared().appearance()));
        const int y = int(at.origin.y + at.size.height / 2);
        for (int x = int(at.origin.x) - 5; x < int(at.origin.x); ++x)
            if (x >= 0 && testing::close(shown.premultiplied(x, y), ring, 8)) return true;
        return false;
    };
    EXPECT_TRUE(runUntil(ringed)) << "a ring in the focus colour left of the row";
    closed->activate();
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 4; }, 10000));
    EXPECT_EQ(titles(), all);
    delegate->shutdown();
}

// What an empty tab's field was given stays with that tab while it is empty: a new tab's field
// starts empty and shows exactly what is typed into it, on a new page or under the same one.
TEST_F(StartField, ANewTabsFieldStartsEmptyAndTypedTextStaysWithItsTab) {
    auto delegate = launchWithPages({"Alpha", "Beta", ""});
    MainMenu menu(testing::testApplication(), *delegate);
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    Gtk::Window& window = *entry->window;
    StartPage* page = showCards(window, browser, 2);
    ASSERT_TRUE(page);
    TabPointer first = browser.active();
    waitForField(window);
    testing::xdotool(window, "type --delay 20 origami");
    ASSERT_TRUE(runUntil([&] { return field->editor().typed.get() == "origami"; })) << field->editor().typed.get();

    // A click on a card's row shows its page.
    StartTabRowView& row = *testing::all<StartTabRowView>(*page).front();
    graphene_rect_t at;
    ASSERT_TRUE(gtk_widget_compute_bounds(row.Gtk::Widget::gobj(), GTK_WIDGET(window.gobj()), &at));
    testing::xdotool(window, "mousemove --window %1 " + std::to_string(static_cast<int>(at.origin.x + at.size.width / 2)) +
                                 " " + std::to_string(static_cast<int>(at.origin.y + at.size.height / 2)) + " click 1");
    ASSERT_TRUE(runUntil([&] { return browser.active() && !browser.active()->isEmptyStartTab(); }, 10000));
    ASSERT_TRUE(runUntil([&] { return !testing::firstMapped<StartSearchField>(window); }, 10000));

    auto newTab = [&] {
        TabPointer before = browser.active();
        testing::testApplication().activate_action("newTab");  // what Ctrl+T runs
        EXPECT_TRUE(runUntil([&] { return browser.active() != before && browser.active()->isEmptyStartTab(); }, 10000));
        waitForField(window);
    };
    auto shows = [&](const std::string& text) {
        return runUntil([&] {
            return field->editor().typed.get() == text && std::string(field->editor().text().get_text()) == text;
        });
    };
    newTab();
    EXPECT_TRUE(shows("")) << "a new tab's field starts empty; it shows '" << field->editor().text().get_text() << "'";

    // The first tab, still empty, has its text back under the same page.
    browser.select(first);
    EXPECT_TRUE(shows("origami")) << field->editor().text().get_text();

    // Another new tab under that page starts empty too, and takes the keys where they are typed.
    newTab();
    EXPECT_TRUE(shows("")) << field->editor().text().get_text();
    testing::xdotool(window, "type --delay 20 bees");
    EXPECT_TRUE(shows("bees")) << field->editor().text().get_text();
    EXPECT_EQ(field->editor().text().get_position(), 4) << "the caret after what was typed";
    delegate->shutdown();
}

// The tabs' summary counts the groups as they change, without a rebuild of the page.
TEST_F(StartField, TheTabsSummaryFollowsTheTabGroups) {
    auto delegate = launchWithPages({"Alpha", "Beta", "Gamma", "Delta", ""});
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    StartPage* page = showCards(*entry->window, browser, 4);
    ASSERT_TRUE(page);
    TabGroupingCoordinator* groups = &delegate->workspace().tabGroups();
    ASSERT_TRUE(groups);
    std::vector<std::string> ids;
    for (const auto& tab : browser.orderedTabs())
        if (!tab->isEmptyStartTab()) ids.push_back(tab->id());
    ASSERT_EQ(ids.size(), 4u);
    auto group = [](std::string id, std::vector<std::string> tabs) {
        TabGroupSection section;
        section.id = id;
        section.groupID = id;
        section.title = "Group " + id;
        section.tabIDs = std::move(tabs);
        return section;
    };
    auto loose = [](std::vector<std::string> tabs) {
        TabGroupSection section;
        section.id = "unassigned";
        section.kind = TabGroupSection::Kind::unassigned;
        section.tabIDs = std::move(tabs);
        return section;
    };
    struct Case {
        std::vector<TabGroupSection> sections;
        const char* summary;
    };
    Case cases[] = {
        {{group("a", {ids[0], ids[1]}), loose({ids[2], ids[3]})}, "4 open \u00B7 1 group"},
        {{group("a", {ids[0]}), group("b", {ids[1], ids[2]}), group("c", {ids[3]})}, "4 open \u00B7 3 groups"},
        {{loose(ids)}, "4 open"},
    };
    // The sections stand for what a pass publishes; the coordinator republishes its own as the
    // tabs settle, so they are set again until they hold.
    for (const auto& each : cases) {
        EXPECT_TRUE(runUntil([&] {
            if (groups->sections.get() != each.sections) groups->sections.set(each.sections);
            return testing::showsLabel(*page, each.summary);
        }, 10000)) << each.summary << " among " << testing::shownLabels(*page);
    }
    delegate->shutdown();
}

// A private window's field completes from history and offers its rows, large, with Shift+Delete,
// but never a send row.
TEST_F(StartField, APrivateWindowsFieldOffersHistoryButNeverSends) {
    auto delegate = launch();
    WorkspaceModel& workspace = delegate->workspace();
    auto index = std::dynamic_pointer_cast<AddressHistory>(workspace.history().addressHistory);
    ASSERT_TRUE(index);
    workspace.history().record(PageVisit{.context = {.url = "https://trending.example/today", .title = "Trending today"},
                                        .tabID = "t1",
                                        .transition = VisitTransition::typed});
    ASSERT_TRUE(runUntil([&] { return !index->index().matches("trending", 12).empty(); }, 10000));
    auto entry = delegate->privateWindows().open();
    entry->window->present();
    waitForField(*entry->window);
    EXPECT_TRUE(testing::first<PrivateStartPage>(*entry->window));
    auto historyRow = [&] {
        for (int i = 0; i < static_cast<int>(field->rows().size()); ++i)
            if (const auto* row = field->rows()[i].address(); row && row->kind == AddressSuggestion::Kind::history) return i;
        return -1;
    };
    Gtk::Text& text = field->editor().text();
    g_signal_emit_by_name(text.gobj(), "insert-at-cursor", "trend");
    ASSERT_TRUE(runUntil([&] { return field->editor().typed.get() == "trend"; }));
    ASSERT_TRUE(field->editor().state.completion) << "history completes the address";
    EXPECT_EQ(std::string(text.get_text()), "trend" + field->editor().state.completion->suffix);
    EXPECT_EQ(std::string(text.get_text()).rfind("trending.example", 0), 0u) << text.get_text();
    EXPECT_GT(historyRow(), 0);
    for (const auto& row : field->rows()) EXPECT_FALSE(row.send()) << row.id();
    ASSERT_TRUE(runUntil([&] { return field->listMotion().level() == 1 && !field->listMotion().moving(); }));
    auto lists = testing::all<SuggestionList>(field->listPopover());
    ASSERT_FALSE(lists.empty());
    for (auto* list : lists) {
        EXPECT_TRUE(list->large());
        for (auto* row : list->rows()) EXPECT_EQ(row->get_height(), 36) << "the start page's rows are large";
    }
    if (auto path = testing::screenshotPath("private-start-light.png"); !path.empty()) {
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), path);
        testing::render(field->listPopover(), testing::screenshotPath("private-start-list-light.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), testing::screenshotPath("private-start-dark.png"));
        testing::render(field->listPopover(), testing::screenshotPath("private-start-list-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
    while (field->highlighted() != historyRow()) ASSERT_TRUE(key(GDK_KEY_Down));
    ASSERT_TRUE(key(GDK_KEY_Delete, Gdk::ModifierType::SHIFT_MASK));
    EXPECT_EQ(historyRow(), -1);
    ASSERT_FALSE(entry->toasts->toasts().get().empty());
    EXPECT_EQ(entry->toasts->toasts().get().front().text, "Removed from history");

    type("what does this repo do");
    EXPECT_FALSE(field->rows().empty());
    for (const auto& row : field->rows()) EXPECT_FALSE(row.send()) << row.id();
    ASSERT_TRUE(key(GDK_KEY_Return));
    EXPECT_TRUE(runUntil([&] { return !entry->model->active()->isEmptyStartTab(); }, 20000)) << "the text was opened";
    EXPECT_TRUE(delegate->workspace().hub().threads.get().empty());
    delegate->shutdown();
}

// The mapped button at or below `root` whose help tag reads `help`, or none.
Gtk::Button* helpedButton(Gtk::Widget& root, const std::string& help) {
    for (auto* button : testing::all<Gtk::Button>(root))
        if (reachable(*button) && button->get_tooltip_text().raw() == help) return button;
    return nullptr;
}

// Asking about a card's tabs after a reply was written starts a task of its own: the tabs go as one
// chip, and the thread the composer last wrote to gets no new turn.
TEST_F(StartField, AskingAboutACardStartsANewTaskNotAReply) {
    preferences.set("VeskSearchSuggestions", false);
    writeSession({{"Alpha", "Beta", ""}});
    auto delegate = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n", &client);
    WorkspaceModel& workspace = delegate->workspace();
    auto entry = delegate->windows().entries().front();
    entry->window->set_default_size(1280, 900);
    entry->window->present();
    StartPage* page = showCards(*entry->window, *entry->model, 2);
    ASSERT_TRUE(page);
    waitForField(*entry->window);
    type("fix the export button in invoices");
    ASSERT_TRUE(key(GDK_KEY_Return, Gdk::ModifierType::CONTROL_MASK));
    ASSERT_TRUE(runUntil([&] {
        answerRoutes(h.project.string());
        return workspace.hub().threads.get().size() == 1;
    }, 20000));
    const std::string earlier = workspace.hub().threads.get().front().id;
    ASSERT_TRUE(runUntil([&] { return !workspace.targetThreadID().get(); }, 10000)) << "the send has settled";
    workspace.projectActions().continueThread(earlier);  // the composer last wrote a reply there
    ASSERT_EQ(workspace.targetThreadID().get(), earlier);

    Gtk::Button* ask = nullptr;
    ASSERT_TRUE(runUntil([&] {
        page = testing::first<StartPage>(*entry->window);
        ask = page ? helpedButton(*page, "Ask about these tabs") : nullptr;
        return ask != nullptr;
    }, 10000));
    ask->activate();
    ComposerModel& composer = workspace.composer();
    ASSERT_TRUE(runUntil([&] { return !workspace.targetThreadID().get() && !composer.chips.get().empty(); }, 10000))
        << "the reply target is cleared";
    const ComposerAttachment* attached = nullptr;
    for (const auto& chip : composer.chips.get())
        if (const auto* tabs = std::get_if<ComposerAttachment>(&chip.kind)) attached = tabs;
    ASSERT_TRUE(attached) << "the card's tabs are one chip";
    EXPECT_EQ(attached->tabIDs.size(), 2u);

    composer.setText("which of these pages is newer");
    composer.send(false);
    ASSERT_TRUE(runUntil([&] {
        answerRoutes(h.project.string());
        return workspace.hub().threads.get().size() == 2;
    }, 20000)) << "a thread of its own";
    for (const auto& thread : workspace.hub().threads.get())
        if (thread.id == earlier) {
            EXPECT_EQ(thread.turns.size(), 1u) << "no reply in the earlier thread";
        }
    delegate->shutdown();
}

// "Close all" on a group's card closes the group's tabs through the grouping, its card fading out
// while the other moves up, and its toast's Undo brings exactly those back; a running grouping
// sweeps behind the summary, and making the group a tab group says so.
TEST_F(StartField, ClosingAGroupCardGoesThroughTheGroupingWithUndo) {
    preferences.set("VeskSearchSuggestions", false);
    const Json session = Json::parse(writeSession({{"Alpha", "Beta", "Gamma", "Delta", ""}}));
    std::vector<std::string> ids;
    for (const auto& tab : session["windows"][0]["tabs"]) ids.push_back(tab["id"].get<std::string>());
    TabGroupingState state;
    TabGroup reading;
    reading.id = newUUID();
    reading.name = "Reading";
    reading.tabIDs = {ids[0], ids[1]};
    TabGroup work;
    work.id = newUUID();
    work.name = "Work";
    work.rationale = "Two pages of notes";
    work.tabIDs = {ids[2], ids[3]};
    state.groups = {reading, work};
    testing::writeFile(folder / "Intelligence" / "tab-groups.json", tab_grouping_file::encode(state));
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    entry->window->set_default_size(1280, 900);
    entry->window->present();
    BrowserModel& browser = *entry->model;
    TabGroupingCoordinator& groups = delegate->workspace().tabGroups();
    StartPage* page = showCards(*entry->window, browser, 4);
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil([&] { return std::ranges::none_of(browser.tabs.get(), [](const auto& tab) { return tab->loading.get(); }); }, 10000));
    ASSERT_TRUE(runUntil([&] { return !page->tidying(); }, 10000));
    Gtk::Widget* card = nullptr;
    Gtk::Button* closeAll = nullptr;
    ASSERT_TRUE(runUntil([&] {
        page = testing::first<StartPage>(*entry->window);
        card = page ? page->cardWidget(reading.id) : nullptr;
        closeAll = card ? shownButton(*card, "Close all") : nullptr;
        return closeAll != nullptr;
    }, 10000)) << "the group's card";
    if (auto path = testing::screenshotPath("start-page-groups-light.png"); !path.empty()) {
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), path);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
        testing::render(*entry->window->rootView(), testing::screenshotPath("start-page-groups-dark.png"));
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
        EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    }
    Gtk::Widget* others = page->cardWidget(work.id);
    ASSERT_TRUE(others);
    bool othersGone = false;
    g_object_weak_ref(G_OBJECT(others->gobj()), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &othersGone);
    auto placeOf = [&](Gtk::Widget& widget) {
        graphene_rect_t bounds{};
        EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(page->gobj()), &bounds));
        return std::pair(bounds.origin.x, bounds.origin.y);
    };
    const auto setOff = placeOf(*others);
    bool gone = false;
    g_object_weak_ref(G_OBJECT(card->gobj()), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &gone);
    closeAll->activate();
    auto left = [&] {
        std::multiset<std::string> titles;
        for (const auto& tab : browser.tabs.get()) titles.insert(tab->title.get());
        return titles;
    };
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 3; }, 10000));

    // The group's card fades out where it stood while the other card moves up to its place.
    std::set<std::pair<float, float>> places;
    double faded = 1;
    ASSERT_TRUE(runUntil([&] {
        if (!gone) faded = std::min(faded, card->get_opacity());
        if (!othersGone) places.insert(placeOf(*others));
        return othersGone || (gone && !page->tidying());
    }, 10000));
    ASSERT_FALSE(othersGone) << "the other group's card is kept";
    EXPECT_LT(faded, 1) << "the card faded out";
    EXPECT_EQ(page->cardWidget(work.id), others);
    const auto arrived = placeOf(*others);
    EXPECT_NE(arrived, setOff);
    places.erase(setOff);
    places.erase(arrived);
    EXPECT_FALSE(places.empty()) << "the card passed between its places";
    EXPECT_EQ(left(), (std::multiset<std::string>{"", "Gamma", "Delta"}));
    for (const auto& tab : groups.tabs()) EXPECT_TRUE(tab.id != ids[0] && tab.id != ids[1]) << "the grouping counts them gone";
    const auto& toasts = entry->toasts->toasts().get();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().text, "Closed 2 tabs");
    EXPECT_EQ(toasts.back().actionTitle, "Undo");
    entry->toasts->perform(toasts.back().id);
    ASSERT_TRUE(runUntil([&] { return browser.tabs.get().size() == 5; }, 10000));
    EXPECT_EQ(left(), (std::multiset<std::string>{"", "Alpha", "Beta", "Gamma", "Delta"}));

    // While grouping runs, a brass sweep runs behind the other group's summary.
    selectStart(browser);
    auto sweeping = [&] {
        page = testing::first<StartPage>(*entry->window);
        auto* shown = page ? page->cardWidget(work.id) : nullptr;
        if (!shown || !testing::showsLabel(*shown, "Two pages of\u00A0notes")) return false;
        return std::ranges::any_of(testing::all<BrassSweep>(*shown), [](auto* sweep) { return sweep->get_mapped(); });
    };
    ASSERT_TRUE(runUntil([&] {
        page = testing::first<StartPage>(*entry->window);
        return page && page->cardWidget(work.id) != nullptr;
    }, 10000));
    EXPECT_FALSE(sweeping());
    groups.activity.set({TabGroupingCoordinator::Activity::Kind::assigning, 2});
    EXPECT_TRUE(runUntil(sweeping, 10000));
    groups.activity.set({});
    EXPECT_TRUE(runUntil([&] { return !sweeping(); }, 10000));

    // Making the group a tab group of the window says so.
    ASSERT_TRUE(page);
    page->activate_action("startcard.group", Glib::Variant<Glib::ustring>::create(work.id));
    const auto made = [&]() -> const ToastCenter::Toast* {
        for (const auto& toast : entry->toasts->toasts().get())
            if (toast.text == "\u201CWork\u201D is now a tab group") return &toast;
        return nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return made() != nullptr; }, 10000));
    EXPECT_EQ(made()->icon, ToastCenter::Icon::symbol("rectangle.stack"));
    EXPECT_FALSE(made()->actionTitle);
    delegate->shutdown();
}

// The glyph that marks a summary Vesk wrote stands on the summary's first line, level with its
// middle, and the text starts at the top of its row: at the default and the largest text size,
// for a summary of one line and one that wraps.
TEST_F(StartField, ASummarysGlyphStandsOnItsFirstLineAtEveryTextSize) {
    preferences.set("VeskSearchSuggestions", false);
    const Json session = Json::parse(writeSession({{"Alpha", "Beta", "Gamma", "Delta", ""}}));
    std::vector<std::string> ids;
    for (const auto& tab : session["windows"][0]["tabs"]) ids.push_back(tab["id"].get<std::string>());
    const std::string shortSummary = "Two pages of notes";
    const std::string longSummary = "Notes on planting, watering and feeding the beds through a dry summer";
    TabGroupingState state;
    for (std::size_t i : {0u, 2u}) {
        TabGroup group;
        group.id = newUUID();
        group.name = i == 0 ? "Notes" : "Garden";
        group.rationale = i == 0 ? shortSummary : longSummary;
        group.tabIDs = {ids[i], ids[i + 1]};
        state.groups.push_back(group);
    }
    testing::writeFile(folder / "Intelligence" / "tab-groups.json", tab_grouping_file::encode(state));
    struct Reset {
        ~Reset() {
            Preferences::shared().set(DesignSystem::kTextScaleKey, 1.0);
            AppearanceSettings::shared().setOverride(std::nullopt);
        }
    } reset;
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    entry->window->set_default_size(1280, 900);
    entry->window->present();
    ASSERT_TRUE(showCards(*entry->window, *entry->model, 4));

    // The summary's shown label, the glyph of its row and the card.
    struct Summary {
        Gtk::Label* text = nullptr;
        Gtk::Widget* glyph = nullptr;
        Gtk::Widget* card = nullptr;
    };
    auto summary = [&](const TabGroup& group) {
        Summary found;
        auto* page = testing::first<StartPage>(*entry->window);
        found.card = page ? page->cardWidget(group.id) : nullptr;
        if (!found.card) return found;
        for (auto* label : testing::all<Gtk::Label>(*found.card)) {
            if (!label->get_mapped() || label->get_text().raw() != StartTexts::keepLastWordsTogether(group.rationale))
                continue;
            found.text = label;
            for (Gtk::Widget* up = label; up && !found.glyph; up = up->get_parent())
                found.glyph = testing::first<ActivityGlyph>(*up);
        }
        return found;
    };
    for (auto [dark, factor] : {std::pair{false, 1.0}, std::pair{false, 1.3}, std::pair{true, 1.3}}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        Preferences::shared().set(DesignSystem::kTextScaleKey, factor);
        ASSERT_TRUE(testing::paintedFrames(*entry->window));
        for (const TabGroup& group : state.groups) {
            SCOPED_TRACE(::testing::Message() << group.rationale << " at " << factor << (dark ? " in dark" : ""));
            Summary shown;
            ASSERT_TRUE(runUntil(
                [&] {
                    shown = summary(group);
                    return shown.text && shown.glyph && shown.glyph->get_mapped();
                },
                10000));
            ASSERT_TRUE(testing::paintedFrames(*entry->window));
            graphene_rect_t text{}, glyph{}, row{};
            ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(shown.text->gobj()), shown.card->gobj(), &text));
            ASSERT_TRUE(gtk_widget_compute_bounds(shown.glyph->gobj(), shown.card->gobj(), &glyph));
            ASSERT_TRUE(
                gtk_widget_compute_bounds(shown.text->get_parent()->get_parent()->gobj(), shown.card->gobj(), &row));
            int x = 0, y = 0, top = 0, bottom = 0;
            shown.text->get_layout_offsets(x, y);
            shown.text->get_layout()->get_iter().get_line_yrange(top, bottom);
            const double lineMiddle = text.origin.y + y + (top + bottom) / 2.0 / PANGO_SCALE;
            EXPECT_NEAR(glyph.origin.y + glyph.size.height / 2, lineMiddle, 1.0);
            EXPECT_LE(glyph.origin.x + glyph.size.width, text.origin.x) << "beside the text, not above it";
            EXPECT_NEAR(text.origin.y + y + top / double(PANGO_SCALE), row.origin.y + 2, 1.0)
                << "the text starts its row";
            EXPECT_LE(text.origin.y + text.size.height, row.origin.y + row.size.height - 1.5)
                << "the text stays in its row";
            if (group.rationale == longSummary) {
                EXPECT_GT(shown.text->get_layout()->get_line_count(), 1) << "the long summary wraps";
            }
        }
        testing::render(
            *entry->window->rootView(),
            testing::screenshotPath("start-summary-glyph-" + std::to_string(static_cast<int>(factor * 100)) +
                                    (dark ? "-dark" : "-light") + ".png"));
    }
    delegate->shutdown();
}

// Both start pages size their hero and field from the page; the send flies from the field of the
// window the composer works for, and from nowhere once that page goes.
TEST_F(StartField, TheHeroAndFieldTakeTheirSizesFromThePage) {
    auto delegate = launch();
    WorkspaceModel& workspace = delegate->workspace();
    auto entry = delegate->windows().entries().front();
    entry->window->present();
    waitForField(*entry->window);
    auto privateEntry = delegate->privateWindows().open();
    privateEntry->window->present();
    ASSERT_TRUE(runUntil([&] {
        auto* page = testing::first<PrivateStartPage>(*privateEntry->window);
        return page && page->field() && page->field()->get_mapped();
    }, 20000));
    struct Size {
        int width, height;
    };
    // The field at its cap, then narrower; the hero at 62 %, raised to 400, then capped at 75 %.
    const Size sizes[] = {{1280, 900}, {900, 700}, {760, 1000}, {760, 480}};
    // The field's outer width, its padding included.
    auto outerWidth = [](Gtk::Widget& field, Gtk::Widget& page) {
        graphene_rect_t bounds;
        return gtk_widget_compute_bounds(field.gobj(), page.gobj(), &bounds) ? static_cast<int>(bounds.size.width) : -1;
    };
    auto check = [&](Gtk::Widget& page, const Gtk::Widget& hero, Gtk::Widget& field, const char* name, Size size) {
        const std::string where = std::string(name) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
        EXPECT_TRUE(runUntil([&] {
            return page.get_width() > 0 &&
                   outerWidth(field, page) == static_cast<int>(StartTexts::heroWidth(page.get_width())) &&
                   hero.get_height() == static_cast<int>(StartTexts::heroHeight(page.get_height()));
        }, 5000)) << where << ": page " << page.get_width() << "x" << page.get_height() << ", field "
                  << outerWidth(field, page) << ", hero " << hero.get_height();
        EXPECT_LE(outerWidth(field, page), 680) << where;
    };
    for (const auto& size : sizes) {
        entry->window->set_default_size(size.width, size.height);
        privateEntry->window->set_default_size(size.width, size.height);
        auto* page = testing::first<StartPage>(*entry->window);
        auto* quiet = testing::first<PrivateStartPage>(*privateEntry->window);
        ASSERT_TRUE(page && page->field() && quiet && quiet->field());
        check(*page, page->hero(), *page->field(), "start page", size);
        check(*quiet, quiet->hero(), *quiet->field(), "private page", size);
    }

    StartPage* page = testing::first<StartPage>(*entry->window);
    ASSERT_TRUE(runUntil([&] { return page->fieldFrame().width > 0; }));
    EXPECT_EQ(workspace.composer().browser(), entry->model);
    EXPECT_EQ(workspace.composer().flight.heroNoteFrame, page->fieldFrame());
    auto html = folder / "page.html";
    testing::writeFile(html, "<title>Page</title>");
    entry->model->active()->load("file://" + html.string(), VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return !testing::firstMapped<StartPage>(*entry->window); }, 20000));
    EXPECT_EQ(workspace.composer().flight.heroNoteFrame, Rect{}) << "the hidden page takes its frame along";
    delegate->shutdown();
}

// Without an agent, the card of all tabs asks to sign in in place of its summary and leads to the
// agents' settings; while grouping runs it keeps quiet.
TEST_F(StartField, TheCardOfAllTabsLeadsToTheAgentsSettingsWhileNoGroupingRuns) {
    auto delegate = launchWithPages({"Alpha", "Beta", "Gamma", ""});
    MainMenu menu(testing::testApplication(), *delegate);
    auto entry = delegate->windows().entries().front();
    StartPage* page = showCards(*entry->window, *entry->model, 3);
    ASSERT_TRUE(page);
    const std::string signIn = "Sign in to Claude Code or Codex to group tabs by what you\u2019re doing.";
    ASSERT_TRUE(runUntil([&] {
        auto* card = page->cardWidget("all");
        return card && testing::showsLabel(*card, signIn) && shownButton(*card, "Set up agents");
    }, 20000)) << testing::shownLabels(*page);
    preferences.set(open_settings::kPaneKey, "history");
    shownButton(*page->cardWidget("all"), "Set up agents")->activate();
    ASSERT_TRUE(runUntil([&] { return delegate->settingsWindow() && delegate->settingsWindow()->get_visible(); }, 10000));
    EXPECT_EQ(delegate->settingsWindow()->shown(), SettingsPane::agents);
    EXPECT_EQ(preferences.get<std::string>(open_settings::kPaneKey, ""), "agents");
    delegate->settingsWindow()->close();

    TabGroupingCoordinator& groups = delegate->workspace().tabGroups();
    groups.activity.set({TabGroupingCoordinator::Activity::Kind::assigning, 3});
    EXPECT_TRUE(runUntil([&] { return !shownButton(*page->cardWidget("all"), "Set up agents"); }, 10000));
    EXPECT_FALSE(testing::showsLabel(*page->cardWidget("all"), signIn));
    groups.activity.set({});
    EXPECT_TRUE(runUntil([&] { return shownButton(*page->cardWidget("all"), "Set up agents") != nullptr; }, 10000));
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
