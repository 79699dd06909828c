// History in the running browser: Ctrl+Y shows the day in the window's card, a search made there
// is offered again after the browser is launched anew on the same files, and a card and a page
// row answer real clicks.
#include <gtest/gtest.h>

#include "app/shell/browser_windows.h"
#include "app/shell/main_menu.h"
#include "app/shell/vesk_window.h"
#include "core/sync/library_sync.h"
#include "core/sync/sync_journal.h"
#include "core/sync/sync_model.h"
#include "shell_fixture.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"
#include "ui/history/disclosure.h"
#include "ui/history/history_day.h"
#include "ui/history/history_view.h"
#include "ui/history/recall_column.h"
#include "ui/startpage/start_page.h"

namespace vesk {
namespace {

using testing::first;
using testing::runUntil;
using testing::shownLabels;

class HistoryInTheBrowser : public testing::ShellFixture {
protected:
    // A launch over the fixture's folder with its own preferences read from disk.
    struct Launch {
        std::unique_ptr<Preferences> preferences;
        std::unique_ptr<VeskAppDelegate> delegate;
        std::unique_ptr<MainMenu> menu;
    };

    Launch launch(const std::function<void(Preferences&)>& settle = {}) {
        Launch made;
        made.preferences = std::make_unique<Preferences>(folder / "relaunch-preferences.json");
        made.preferences->set(OnboardingRecord::kCompletedKey, 1);
        if (settle) settle(*made.preferences);
        made.delegate = makeDelegate(made.preferences.get());
        made.delegate->startup();
        made.delegate->activate();
        made.menu = std::make_unique<MainMenu>(testing::testApplication(), *made.delegate);
        return made;
    }

    // Pages titled "Page 1", "Page 2" … at these addresses, recorded through the model; their ids.
    static std::vector<std::string> recordPages(HistoryModel& history, const std::vector<std::string>& urls) {
        for (std::size_t n = 0; n < urls.size(); ++n) {
            PageVisit visit;
            visit.context.url = urls[n];
            visit.context.title = "Page " + std::to_string(n + 1);
            visit.tabID = "00000000-0000-4000-8000-00000000000" + std::to_string(n + 1);
            visit.transition = VisitTransition::link;
            history.record(visit);
        }
        if (!runUntil([&] { return history.visits.get().size() == urls.size(); }, 10000)) return {};
        std::vector<std::string> ids;
        for (const auto& visit : history.visits.get()) ids.push_back(visit.id);
        return ids;
    }

    void quit(Launch& launched) {
        launched.delegate->shutdown();
        launched.menu.reset();
        launched.delegate.reset();
        launched.preferences->flush();
        launched.preferences.reset();
    }

    // Ctrl+Y's command; the view it puts in the front window.
    HistoryView* openHistory(Launch& launched) {
        testing::testApplication().activate_action("history");
        auto entry = launched.delegate->windows().entries().front();
        HistoryView* view = nullptr;
        runUntil([&] { return (view = first<HistoryView>(*entry->window)) && view->get_width() > 0; }, 10000);
        return view;
    }
};

TEST_F(HistoryInTheBrowser, CtrlYShowsTheDayAndASearchIsOfferedAgainAfterARelaunch) {
    writeSession({{""}});
    auto before = launch();
    auto accels = testing::testApplication().get_accels_for_action("app.history");
    EXPECT_NE(std::find(accels.begin(), accels.end(), "<Control>y"), accels.end());
    HistoryModel& history = before.delegate->workspace().history();
    PageVisit visit;
    visit.context.url = "https://garden.example/soil";
    visit.context.title = "Soil for a garden";
    visit.context.text = "Notes about garden soil and compost";
    visit.tabID = "00000000-0000-4000-8000-000000000001";
    visit.transition = VisitTransition::link;
    history.record(visit);
    ASSERT_TRUE(runUntil([&] { return history.visits.get().size() == 1; }, 10000));

    HistoryView* view = openHistory(before);
    ASSERT_TRUE(view);
    ASSERT_TRUE(runUntil([&] {
        auto* summary = dynamic_cast<DaySummaryView*>(view->rowWidget("summary"));
        return summary && summary->sentence() == "1 page today.";
    }));
    RecallColumn* recall = view->recall();
    ASSERT_TRUE(recall);
    history.query.set("garden");
    recall->submit();
    ASSERT_TRUE(runUntil([&] { return shownLabels(recall->results()).find("1 page matches") != std::string::npos; }));
    quit(before);

    auto after = launch();
    view = openHistory(after);
    ASSERT_TRUE(view);
    recall = view->recall();
    ASSERT_TRUE(recall);
    ASSERT_TRUE(runUntil([&] { return shownLabels(recall->results()).find("Recent searches|garden|") != std::string::npos; }))
        << shownLabels(recall->results());
    // The remembered search runs again from its row.
    Gtk::Button* again = nullptr;
    for (auto* each : testing::all<Gtk::Button>(recall->results())) {
        if (each->has_css_class("vesk-history-recent")) again = each;
    }
    ASSERT_TRUE(again);
    g_signal_emit_by_name(again->gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return shownLabels(recall->results()).find("1 page matches") != std::string::npos; }))
        << shownLabels(recall->results());
    quit(after);
}

TEST_F(HistoryInTheBrowser, AClickOpensACardAndAClickOnItsPageOpensThePageInATab) {
    writeSession({{""}});
    auto launched = launch();
    HistoryModel& history = launched.delegate->workspace().history();
    auto ids = recordPages(history, {"https://a.example/", "https://garden.example/soil", "https://c.example/x"});
    ASSERT_EQ(ids.size(), 3u);
    Date start = history.visits.get().front().visitedAt;

    auto entry = launched.delegate->windows().entries().front();
    HistoryView* view = openHistory(launched);
    ASSERT_TRUE(view);
    ASSERT_TRUE(runUntil([&] { return history.loadedDay.get() == history.day.get(); }));
    // As a description of the day would arrange it; a load of the day still under way may put back
    // the stored arrangement, so it is arranged again until it shows.
    const std::vector<TimelineEpisode> arranged{
        {"E1", "Reading about gardens", "Soil and compost", ids, start, start + std::chrono::minutes(5)}};
    auto shownCard = [&]() -> Gtk::Widget* {
        if (history.episodes.get().empty()) history.episodes.set(arranged);
        Gtk::Widget* row = view->rowWidget("E1");
        Gtk::Widget* card = nullptr;
        for (auto* each : row ? testing::all<Gtk::Box>(*row) : std::vector<Gtk::Box*>{}) {
            if (each->has_css_class("vesk-history-card")) card = each;
        }
        return card && card->get_mapped() && card->get_height() > 0 ? card : nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return shownCard() != nullptr; }, 10000));
    auto click = [&](Gtk::Widget& widget, double x, double y) {
        graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), out;
        ASSERT_TRUE(gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(entry->window->gobj()), &in, &out));
        testing::xdotool(*entry->window, "mousemove --window %1 " + std::to_string(static_cast<int>(out.x)) + " " +
                                             std::to_string(static_cast<int>(out.y)) + " click 1");
    };
    // Its title line: the card's own area, not a row inside. On a loaded machine the day may still
    // be laying out under the pointer, so a click that found the card moving is made again.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        Gtk::Widget* card = nullptr;
        ASSERT_TRUE(runUntil([&] { return (card = shownCard()) != nullptr; }, 10000));
        click(*card, 40, 20);
        opened = runUntil([&] { return view->expanded().contains("E1"); }, 3000);
    }
    ASSERT_TRUE(opened) << "the card opens";
    Gtk::Button* page = nullptr;
    ASSERT_TRUE(runUntil([&] {
        page = nullptr;
        if (Gtk::Widget* row = view->rowWidget("E1")) {
            for (auto* each : testing::all<Gtk::Button>(*row)) {
                if (each->has_css_class("vesk-history-page") && shownLabels(*each).find("Page 2") != std::string::npos) page = each;
            }
            // The click lands on the page once the card has come to its open height.
            for (auto* body : testing::all<Disclosure>(*row)) {
                if (body->moving()) return false;
            }
        }
        return page && page->get_mapped() && page->get_height() > 0;
    }));
    auto model = entry->model;
    click(*page, page->get_width() / 2.0, page->get_height() / 2.0);
    ASSERT_TRUE(runUntil([&] { return model->surface.get() == BrowserSurface::browse; }, 10000)) << "the window shows the page";
    EXPECT_EQ(model->active()->url.get(), "https://garden.example/soil") << "the tab it opened in";
    quit(launched);
}

// Beside the wall, at every window width from 800 points and at the smallest and largest text
// sizes, nothing History shows is laid out past the card's edge, where the card would cut it off.
TEST_F(HistoryInTheBrowser, BothColumnsFitTheCardAtEveryWidthAndTextSize) {
    writeSession({{""}});
    auto launched = launch();
    HistoryModel& history = launched.delegate->workspace().history();
    ASSERT_EQ(recordPages(history, {"https://a.example/", "https://garden.example/soil"}).size(), 2u);
    auto entry = launched.delegate->windows().entries().front();
    Gtk::Window& window = *entry->window;
    struct Reset {
        ~Reset() {
            Preferences::shared().set(DesignSystem::kTextScaleKey, 1.0);
            AppearanceSettings::shared().setOverride(std::nullopt);
        }
    } reset;
    HistoryView* view = openHistory(launched);
    ASSERT_TRUE(view);
    // The smallest and the largest text sizes Settings offers, and the usual one.
    using vesk_text_scale::kSteps;
    const double smallest = kSteps[0], largest = kSteps[std::size(kSteps) - 1];
    for (auto [dark, factor] :
         {std::pair{false, smallest}, std::pair{false, 1.0}, std::pair{false, largest}, std::pair{true, largest}}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        for (int width : {800, 1200, 1600}) {
            SCOPED_TRACE(::testing::Message() << factor << " at " << width << (dark ? " in dark" : ""));
            Preferences::shared().set(DesignSystem::kTextScaleKey, factor);
            window.set_default_size(width, 860);
            ASSERT_TRUE(runUntil(
                [&] {
                    view = first<HistoryView>(window);
                    // The window's own frame takes a few points of the size asked.
                    return view && std::abs(window.get_width() - width) <= 16 && view->get_mapped();
                },
                10000))
                << "the window is " << window.get_width() << " wide";
            // With an agent ready the column also offers its two ways of finding.
            if (view->recall()) view->recall()->setAvailability(IntelligenceAvailability::ready);
            ASSERT_TRUE(testing::paintedFrames(window));
            graphene_rect_t card;
            ASSERT_TRUE(gtk_widget_compute_bounds(view->get_parent()->gobj(), GTK_WIDGET(window.gobj()), &card));
            double edge = card.origin.x + card.size.width;
            std::string outside;
            for (auto* each : testing::all<Gtk::Widget>(*view)) {
                graphene_rect_t box;
                if (!each->get_mapped() || !gtk_widget_compute_bounds(each->gobj(), GTK_WIDGET(window.gobj()), &box))
                    continue;
                if (box.origin.x + box.size.width > edge + 0.5)
                    outside += std::string(G_OBJECT_TYPE_NAME(each->gobj())) + " ends at " +
                               std::to_string(box.origin.x + box.size.width) + "; ";
            }
            EXPECT_EQ(outside, "") << "the card ends at " << edge;
            testing::render(window, testing::screenshotPath("history-card-" + std::to_string(width) + "-" +
                                                            std::to_string(static_cast<int>(factor * 100)) +
                                                            (dark ? "-dark" : "") + ".png"));
        }
    }
    quit(launched);
}

// Every stop Tab makes in History shows that it has the focus: what is drawn in and around it
// changes when the focus leaves it.
TEST_F(HistoryInTheBrowser, EveryTimelineStopShowsAFocusRing) {
    writeSession({{""}});
    auto launched = launch();
    HistoryModel& history = launched.delegate->workspace().history();
    auto ids = recordPages(history, {"https://a.example/", "https://garden.example/soil", "https://c.example/x", "https://d.example/"});
    ASSERT_EQ(ids.size(), 4u);
    Date start = history.visits.get().front().visitedAt;
    auto entry = launched.delegate->windows().entries().front();
    Gtk::Window& window = *entry->window;
    HistoryView* view = openHistory(launched);
    ASSERT_TRUE(view);
    ASSERT_TRUE(runUntil([&] { return history.loadedDay.get() == history.day.get(); }));
    const std::vector<TimelineEpisode> arranged{
        {"E1", "Reading about gardens", "Soil and compost", {ids[0], ids[1]}, start, start + std::chrono::minutes(5)},
        {"E2",
         "Looking around",
         "Two more pages",
         {ids[2], ids[3]},
         start + std::chrono::minutes(6),
         start + std::chrono::minutes(9)}};
    // A load of the day still under way may put back the stored arrangement, so it is arranged
    // again until it shows. The card may make its view again as the window settles: the one shown
    // holds the rows. The second may lie below the fold of a short window.
    ASSERT_TRUE(runUntil(
        [&] {
            if (history.episodes.get().size() != arranged.size()) history.episodes.set(arranged);
            for (auto* each : testing::all<HistoryView>(window)) {
                if (each->rowWidget("E2") && each->rowWidget("E1") && each->rowWidget("E1")->get_mapped()) {
                    view = each;
                    return true;
                }
            }
            return false;
        },
        10000));
    ASSERT_TRUE(testing::paintedFrames(window));

    // Whether anything drawn in and around the widget differs from before it had the focus.
    auto ringShows = [&](Gtk::Widget& stop, const testing::Rendered& before) {
        // The search field's ring is the glow of its box.
        Gtk::Widget* ringed = &stop;
        for (Gtk::Widget* up = &stop; up && up != view; up = up->get_parent())
            if (up->has_css_class("vesk-history-query")) ringed = up;
        graphene_rect_t at;
        if (!gtk_widget_compute_bounds(ringed->gobj(), view->gobj(), &at)) return false;
        auto shown = testing::render(*view);
        int x0 = std::max(0, int(at.origin.x) - 4), y0 = std::max(0, int(at.origin.y) - 4);
        int x1 = std::min({shown.width, before.width, int(at.origin.x + at.size.width) + 4});
        int y1 = std::min({shown.height, before.height, int(at.origin.y + at.size.height) + 4});
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!testing::close(shown.premultiplied(x, y), before.premultiplied(x, y), 8)) return true;
        return false;
    };
    std::vector<Gtk::Widget*> seen;
    int stops = 0;
    for (int i = 0; i < 60; ++i) {
        Gtk::Widget* before = window.get_focus();
        auto drawn = testing::render(*view);
        testing::xdotoolLive(window, "key Tab");
        ASSERT_TRUE(runUntil([&] { return window.get_focus() != before; }))
            << "Tab moves the focus on from " << (before ? G_OBJECT_TYPE_NAME(before->gobj()) : "nothing");
        Gtk::Widget* now = window.get_focus();
        ASSERT_TRUE(now) << "the focus stays on something";
        if (std::find(seen.begin(), seen.end(), now) != seen.end()) break;  // round once
        seen.push_back(now);
        if (!now->is_ancestor(*view)) continue;
        ++stops;
        ASSERT_TRUE(testing::paintedFrames(window));
        // The ring may ease in.
        EXPECT_TRUE(runUntil([&] { return ringShows(*now, drawn); }, 5000)) << G_OBJECT_TYPE_NAME(now->gobj()) << " "
                                            << (now->get_first_child() ? testing::shownLabels(*now) : std::string());
    }
    EXPECT_GE(stops, 4) << "the day's navigation, its ribbon and its cards take the focus";
    quit(launched);
}

// How far the lightest and darkest pixels within a widget's box lie apart, 0 to 255, as drawn in `view`.
int inkSpread(Gtk::Widget& widget, Gtk::Widget& view) {
    graphene_rect_t at;
    if (!gtk_widget_compute_bounds(widget.gobj(), view.gobj(), &at)) return 0;
    auto shown = testing::render(view);
    int lightest = 0, darkest = 255;
    for (int y = std::max(0, int(at.origin.y)); y < std::min(shown.height, int(at.origin.y + at.size.height)); ++y)
        for (int x = std::max(0, int(at.origin.x)); x < std::min(shown.width, int(at.origin.x + at.size.width)); ++x) {
            auto pixel = shown.premultiplied(x, y);
            int grey = (pixel[0] + pixel[1] + pixel[2]) / 3;
            lightest = std::max(lightest, grey);
            darkest = std::min(darkest, grey);
        }
    return lightest - darkest;
}

TEST_F(HistoryInTheBrowser, TheTabsOfOtherMachinesAreListedReachedByTabAndOpenedInLightAndDark) {
    writeSession({{""}});
    Json open{{"name", "desk"},
              {"tabs", Json::array({{{"title", "Soup"}, {"url", "https://recipes.example/soup"}},
                                    {{"title", "News"}, {"url", "https://news.example/"}}})}};
    SyncJournal(folder / "Library" / "Sync" / "tabs", "BBB").append({{"BBB", journalNow(), "BBB", false, open}});
    auto launched = launch([](Preferences& preferences) {
        preferences.set(kSyncEnabledKey, true);
        preferences.set(kSyncDeviceKey, std::string("AAA"));
    });
    auto entry = launched.delegate->windows().entries().front();
    Gtk::Window& window = *entry->window;
    window.set_default_size(1200, 860);
    ASSERT_TRUE(openHistory(launched));
    Gtk::Widget* block = nullptr;
    auto listed = [&] {
        for (auto* column : testing::all<RecallColumn>(window))
            for (auto* box : testing::all<Gtk::Box>(*column))
                if (box->get_name() == "other-machines" && box->get_mapped()) return (block = box) != nullptr;
        return false;
    };
    ASSERT_TRUE(runUntil(listed, 15'000)) << "the list shows beside the day";
    EXPECT_EQ(shownLabels(*block), "Tabs from other machines|desk \u00B7 2 tabs|Soup|News|");

    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // A change of look builds the list again, and History may still be fading in.
        ASSERT_TRUE(runUntil(
            [&] {
                if (!testing::paintedFrames(window) || !listed()) return false;
                HistoryView* view = first<HistoryView>(window);
                for (auto* label : testing::all<Gtk::Label>(*block))
                    if (inkSpread(*label, *view) <= 90) return false;
                return true;
            },
            10'000))
            << "each line of the list stands out of its ground";
        ASSERT_TRUE(runUntil([&] { return !first<StartPage>(window) || !first<StartPage>(window)->get_mapped(); }));
        testing::render(
            window, testing::screenshotPath(std::string("history-other-machines") + (dark ? "-dark" : "") + ".png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

    // From the search field, Tab reaches the first tab of the other machine, and Return opens it.
    ASSERT_TRUE(runUntil(listed, 10'000));
    ASSERT_TRUE(testing::waitUntilViewable(window));
    first<RecallColumn>(window)->field().grab_focus();
    auto onSoup = [&] {
        Gtk::Widget* focus = window.get_focus();
        return focus && listed() && focus->is_ancestor(*block) && dynamic_cast<Gtk::Button*>(focus) &&
               testing::shownLabels(*focus) == "Soup|";
    };
    for (int press = 0; press < 30 && !onSoup(); ++press) {
        Gtk::Widget* before = window.get_focus();
        testing::xdotoolLive(window, "key Tab");
        ASSERT_TRUE(runUntil([&] { return window.get_focus() != before; }));
    }
    ASSERT_TRUE(onSoup()) << "Tab reaches the other machine's tabs";
    testing::xdotoolLive(window, "key Return");
    // A blank tab takes the page; else a new one does.
    EXPECT_TRUE(runUntil(
        [&] {
            for (const TabPointer& tab : entry->model->tabs.get())
                if (tab->requestedURL.get() == "https://recipes.example/soup" ||
                    tab->url.get() == "https://recipes.example/soup")
                    return true;
            return false;
        },
        10'000));
    quit(launched);
}

}  // namespace
}  // namespace vesk
