/*
 * Drives the whole History view in a real window over a few recorded pages and checks its rows,
 * header, focus, motion and painted pixels. Most tests store pages with browse, set episodes
 * straight on the model, build a view with makeView and then poll the running main loop, because
 * storing, building rows and animating finish later than the call that starts them. Rows are
 * looked up by key: an episode's id, "gap:" and that id, or "loose:" and a visit's id. A row out
 * of sight may have no widget yet, so a lookup can give null.
 */
#include "ui/history/history_view.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/popovermenu.h>

#include "../threads/threads_fixture.h"
#include "core/base/json.h"
#include "core/history/history_store.h"
#include "core/historyscreen/history_screen.h"
#include "core/toasts/toast_center.h"
#include "core/wording/vesk_time.h"
#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/workspace_services.h"
#include "support/xdotool.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/history/history_day.h"
#include "ui/history/history_rows.h"
#include "ui/history/history_sheets.h"
#include "ui/history/recall_column.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::shownLabels;
using testing::spin;

// Titles are "Title of " and the address. Only an address with "garden" in it gets a text about
// garden soil, so a search for that word finds one of the three pages that browse stores by
// default.
PageVisit page(const std::string& url, const std::string& tab) {
    PageVisit visit;
    visit.context.url = url;
    visit.context.title = "Title of " + url;
    visit.context.text = url.find("garden") != std::string::npos ? "Notes about garden soil and compost" : "Body text";
    visit.tabID = tab;
    visit.transition = VisitTransition::link;
    return visit;
}

// What another program reads from the CLIPBOARD selection, while this loop serves it.
std::optional<std::string> clipboardAsXclipReadsIt() {
    struct Read {
        std::optional<std::string> text;
        bool done = false;
    } read;
    GError* error = nullptr;
    GSubprocess* xclip = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "xclip", "-o", "-selection", "clipboard",
                                          nullptr);
    // When xclip cannot be started the caller gets no value, which differs from an empty
    // clipboard.
    if (!xclip) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // The read has to be asynchronous: xclip asks this very process for the selection, and a
    // blocking wait would keep the main loop from answering.
    g_subprocess_communicate_utf8_async(
        xclip, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* pasted = static_cast<Read*>(data);
            char* out = nullptr;
            // A failed read leaves the text unset. The output is freed either way, as g_free
            // accepts null.
            if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, nullptr) && out)
                pasted->text = out;
            g_free(out);
            pasted->done = true;
        },
        &read);
    runUntil([&] { return read.done; }, 10000);
    g_object_unref(xclip);
    return read.text;
}

// The helpers build on each other: browse stores the pages, the episode helpers refer to them by
// index, and makeView shows the result. An episode helper called before browse would index an
// empty list.
class HistoryViewTest : public testing::ThreadsFixture {
protected:
    HistoryModel& history() { return workspace.history(); }

    // Three pages of today, stored through the model.
    void browse(std::vector<std::string> urls = {"https://a.example/", "https://garden.example/soil",
                                                 "https://c.example/x"}) {
        // The model is started before the first page is recorded. The digit at the end of the tab
        // id gives each page its own tab, and the id keeps its length for up to nine addresses.
        history().start();
        int n = 0;
        for (const auto& url : urls) history().record(page(url, "00000000-0000-4000-8000-00000000000" + std::to_string(++n)));
        // Recording finishes later, so the pages are awaited here; callers index the list right
        // after.
        ASSERT_TRUE(runUntil([&] { return history().visits.get().size() == urls.size(); }));
    }

    // `count` short episodes ten minutes apart from 1:00, "E0" first, over the three pages.
    void manyEpisodes(int count) {
        // Episode 7 starts at 1:00 plus 70 minutes, ends at 2:15 and holds visit 7 % 3 = 1. With
        // 40 episodes the last one ends at 7:35, well inside the day.
        auto visits = history().visits.get();
        Date start = history().todayStart() + std::chrono::hours(1);
        std::vector<TimelineEpisode> episodes;
        for (int i = 0; i < count; ++i) {
            Date at = start + std::chrono::minutes(10 * i);
            episodes.push_back({"E" + std::to_string(i), "Stretch " + std::to_string(i), "Read a little",
                                {visits[i % 3].id}, at, at + std::chrono::minutes(5)});
        }
        history().episodes.set(episodes);
    }

    // The pages in two episodes: the first two from 9:00 for 20 minutes, the third from 11:00 for an
    // hour. Returns the first one's start.
    Date twoEpisodes(const std::vector<HistoryVisit>& visits) {
        // The second episode starts 1 h 40 min after the first one ends, and the timeline puts
        // that gap into words.
        Date start = history().todayStart() + std::chrono::hours(9);
        history().episodes.set({TimelineEpisode{"E1", "Morning reading", "Soil and compost", {visits[0].id, visits[1].id},
                                                start, start + std::chrono::minutes(20)},
                                TimelineEpisode{"E2", "Later", "One more", {visits[2].id}, start + std::chrono::hours(2),
                                                start + std::chrono::hours(3)}});
        return start;
    }

    // Makes a fresh view on each call, so one test can compare several widths. The view is
    // rebuilt, laid out and drawn before it is returned, so callers may measure it, though rows
    // further down can still lack a widget.
    HistoryView& makeView(int width = 1000, HistoryView::Clearance clearance = {}, ToastCenter* toasts = nullptr) {
        auto* view = Gtk::make_managed<HistoryView>(testing::historyServices(workspace), browser.model,
                                                    std::move(clearance), toasts);
        show(*view, width, 800);
        view->rebuildNow();
        EXPECT_TRUE(testing::laidOutAndDrawn(*view));
        return *view;
    }

    // The shown texts in one string, with bars between the labels. That is why tests look for
    // "Pages|": the bar makes sure that the label ends there.
    std::string labels(Gtk::Widget& widget) { return shownLabels(widget); }
    // Today and the header's options inside the day column, the title short exactly when `compact`.
    void checkHeaderFits(HistoryView& view, bool compact);
};

TEST_F(HistoryViewTest, ADayOfThreePagesReadsItsCountAndOffersNoDescriptionWithoutAnAgent) {
    browse();
    auto& view = makeView();
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("summary") != nullptr; }));
    auto* summary = dynamic_cast<DaySummaryView*>(view.rowWidget("summary"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->sentence(), "3 pages today.");
    EXPECT_EQ(labels(*summary).find("Describe this day"), std::string::npos) << "no agent can answer";
    auto keys = view.rowKeys();
    ASSERT_EQ(keys.size(), 6u) << "the summary, the ribbon, the pages' head and one row per page";
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3), (std::vector<std::string>{"summary", "ribbon", "loose"}));
    // The first page row belongs to the first visit in the model's list.
    EXPECT_EQ(keys[3], "loose:" + history().visits.get().front().id);
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("loose") != nullptr; }));
    EXPECT_NE(labels(*view.rowWidget("loose")).find("Pages|"), std::string::npos);
    screenshot(view, "history-wide");
}

TEST_F(HistoryViewTest, TheDayColumnAloneBelow760PointsWithTheFindButton) {
    browse();
    // At 760 both columns still stand side by side. One point less leaves a single column, and a
    // find button appears as the way to the other.
    auto& view = makeView(760);
    EXPECT_TRUE(view.columns().wide);
    EXPECT_TRUE(view.columns().showsRecall);
    window.set_default_size(759, 800);
    ASSERT_TRUE(runUntil([&] { return !view.columns().wide; }));
    ASSERT_TRUE(runUntil([&] { return button(view, "Find a page you remember") != nullptr; }));
    EXPECT_FALSE(view.columns().showsRecall);
    screenshot(view, "history-narrow");
    // In a narrow view the two columns take turns: finding hides the day, and going back hides the
    // search.
    button(view, "Find a page you remember")->activate();
    ASSERT_TRUE(runUntil([&] { return view.columns().showsRecall && !view.columns().showsDay; }));
    screenshot(view, "history-narrow-recall");
    button(view, "Back to the day")->activate();
    ASSERT_TRUE(runUntil([&] { return view.columns().showsDay && !view.columns().showsRecall; }));
}

TEST_F(HistoryViewTest, TheHeaderFitsTheDayColumnBesideTheFindAPageColumn) {
    browse();
    // 810 leaves the day column 470 points, too few for the day's full title; 1020 (a 1280 window beside the
    // sidebar) has room for it, as the window's buttons stand over the find-a-page column.
    struct Case {
        int width;
        bool compact;
    };
    for (auto [width, compact] : {Case{810, true}, Case{1020, false}, Case{1400, false}}) {
        SCOPED_TRACE(width);
        // The window's buttons take 90 points at the right, but here the find-a-page column lies
        // under them, so the day's header does not have to give up that room.
        auto& view = makeView(width, {nullptr, [] { return 90.0; }});
        ASSERT_TRUE(view.columns().wide && view.columns().showsRecall);
        checkHeaderFits(view, compact);
    }
}

// A narrow History shows the day alone, with its full title where it has room for it: "Today"
// beside the Today button only where the full title does not fit.
TEST_F(HistoryViewTest, ANarrowDayShowsItsFullTitleWhereItFits) {
    browse();
    struct Case {
        int width;
        bool compact;
    };
    // Both widths are below 760, so the day stands alone; 460 is too little for its full title.
    for (auto [width, compact] : {Case{700, false}, Case{460, true}}) {
        SCOPED_TRACE(width);
        auto& view = makeView(width);
        ASSERT_TRUE(runUntil([&] { return !view.columns().wide; }));
        checkHeaderFits(view, compact);
        if (!compact) screenshot(view, "history-narrow-day-title");
    }
}

void HistoryViewTest::checkHeaderFits(HistoryView& view, bool compact) {
    Gtk::Widget* options = nullptr;
    for (auto* each : testing::all<Gtk::MenuButton>(view)) {
        if (each->has_css_class("vesk-plain")) options = each;  // the header's options
    }
    ASSERT_TRUE(options);
    // A control fits when it is mapped, ends inside the day column and is not squeezed. GTK's
    // measured minimum includes the margins but the computed bounds do not, so the margins are
    // taken off before the two are compared.
    auto fits = [&](Gtk::Widget& control) {
        graphene_rect_t box;
        int minimum = 0, natural = 0, ignored = 0;
        control.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        return control.get_mapped() && gtk_widget_compute_bounds(control.gobj(), view.gobj(), &box) &&
               box.origin.x + box.size.width <= view.columns().dayWidth &&
               box.size.width >= minimum - control.get_margin_start() - control.get_margin_end();
    };
    // The title may shorten a few frames after the view is drawn, so the title and both controls
    // are polled together.
    EXPECT_TRUE(runUntil([&] {
        return view.navigator()->compact() == compact && fits(view.navigator()->today()) && fits(*options);
    })) << "Today and the options button inside the day column";
    EXPECT_EQ(view.navigator()->titleText() == "Today", compact);
}

TEST_F(HistoryViewTest, TheOptionsAndFilterMenusOpenWithTheirItems) {
    browse();
    auto& view = makeView(1200);
    struct Case {
        const char* style;  // of the menu button
        const char* item;
    };
    for (auto [style, item] : {Case{"vesk-plain", "Clear This Day…"}, Case{"vesk-history-chip", "Past 7 days"}}) {
        SCOPED_TRACE(style);
        Gtk::MenuButton* button = nullptr;
        for (auto* each : testing::all<Gtk::MenuButton>(view)) {
            // Several buttons can share the style; the first one is used, which for the chips is
            // the day filter with "Past 7 days" in it.
            if (!button && each->has_css_class(style)) button = each;
        }
        ASSERT_TRUE(button);
        button->popup();
        ASSERT_TRUE(runUntil([&] { return button->get_popover() && button->get_popover()->get_mapped(); }));
        EXPECT_NE(shownLabels(*button->get_popover()).find(item), std::string::npos);
        button->popdown();
        ASSERT_TRUE(runUntil([&] { return !button->get_popover()->get_mapped(); }));
        // Each menu is opened twice, since closing it must not keep it from opening again.
        button->popup();
        EXPECT_TRUE(runUntil([&] { return button->get_popover()->get_mapped(); })) << "it opens again";
        button->popdown();
    }
}

TEST_F(HistoryViewTest, TheDayMenuIsTitledDayAndChecksTheRangeInForce) {
    browse();
    auto& view = makeView(1200);
    Gtk::MenuButton* button = nullptr;
    for (auto* each : testing::all<Gtk::MenuButton>(view))
        if (!button && each->has_css_class("vesk-history-chip")) button = each;
    ASSERT_TRUE(button);
    // The text of each checked item of the open menu.
    auto checked = [&] {
        // GTK builds its menu items from a private widget type, so they are recognised by type
        // name and their properties are read by name. g_object_get hands out a copy of the text,
        // which is freed whether or not the item is checked.
        std::vector<std::string> found;
        for (auto* item : testing::all<Gtk::Widget>(*button->get_popover())) {
            if (G_OBJECT_TYPE_NAME(item->gobj()) != std::string("GtkModelButton")) continue;
            gboolean active = FALSE;
            char* text = nullptr;
            g_object_get(item->gobj(), "active", &active, "text", &text, nullptr);
            if (active && text) found.emplace_back(text);
            g_free(text);
        }
        return found;
    };
    for (auto [raw, title] : {std::pair{"any", "Any day"}, std::pair{"week", "Past 7 days"}}) {
        SCOPED_TRACE(raw);
        // Sets the range through the action with a string target. The loop goes from "any" to
        // "week", so the second pass shows that the check moves: two checked items would make the
        // lists differ.
        gtk_widget_activate_action(GTK_WIDGET(button->gobj()), "recall.day", "s", raw);
        button->popup();
        ASSERT_TRUE(runUntil([&] { return button->get_popover() && button->get_popover()->get_mapped(); }));
        // The title is the menu's first label, so the joined texts must begin with it.
        EXPECT_TRUE(runUntil([&] { return shownLabels(*button->get_popover()).starts_with("Day|"); }))
            << shownLabels(*button->get_popover());
        EXPECT_EQ(checked(), std::vector<std::string>{title});
        button->popdown();
        ASSERT_TRUE(runUntil([&] { return !button->get_popover()->get_mapped(); }));
    }
}

TEST_F(HistoryViewTest, EpisodesGapsAndTheFocusOfAChosenResult) {
    browse();
    auto visits = history().visits.get();
    twoEpisodes(visits);
    auto& view = makeView();
    // All three pages belong to an episode, so there is neither a head for loose pages nor a row
    // for one. The gap is keyed by the episode after it and runs from 9:20 to 11:00, which is 1 h
    // 40 min.
    ASSERT_TRUE(runUntil([&] { return view.rowKeys().size() == 5; }));
    EXPECT_EQ(view.rowKeys(), (std::vector<std::string>{"summary", "ribbon", "E1", "gap:E2", "E2"}));
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("gap:E2") != nullptr; }));
    EXPECT_NE(labels(*view.rowWidget("gap:E2")).find("Away for 1 h 40 min"), std::string::npos);
    auto* summary = dynamic_cast<DaySummaryView*>(view.rowWidget("summary"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->sentence(), "3 pages in two stretches.");

    // The flag tells whether an agent found the page; here it did not. Showing the page sets the
    // focus and opens its episode, so the row is looked up again below before its pages are read.
    view.showInDay(visits[2], false);
    ASSERT_TRUE(testing::laidOutAndDrawn(view));
    EXPECT_EQ(view.focus(), (HistoryFocus{visits[2].id, false}));
    EXPECT_TRUE(view.expanded().contains("E2")) << "the focus opens its episode";
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("E2") != nullptr; }));
    EXPECT_NE(labels(*view.rowWidget("E2")).find("Title of https://c.example/x"), std::string::npos);
    screenshot(view, "history-episodes");
    // A page's content lines up with the card's other lines; its plate reaches 6 beyond them.
    Gtk::Widget* card = view.rowWidget("E2");
    Gtk::Widget* plate = nullptr;
    // E2 holds a single page, so there is one plate to find.
    for (auto* each : testing::all<Gtk::Button>(*card)) {
        if (each->has_css_class("vesk-history-page")) plate = each;
    }
    Gtk::Label* line = nullptr;
    for (auto* each : testing::all<Gtk::Label>(*card)) {
        if (each->get_text() == "One more") line = each;
    }
    ASSERT_TRUE(plate && line);
    // Positions are taken in the card's own coordinates, so it does not matter how far the view
    // has scrolled.
    auto left = [&](Gtk::Widget& widget) {
        double x = 0, y = 0;
        widget.translate_coordinates(*card, 0, 0, x, y);
        return x;
    };
    graphene_rect_t box;
    ASSERT_TRUE(gtk_widget_compute_bounds(plate->gobj(), card->gobj(), &box));
    EXPECT_EQ(left(*plate->get_first_child()), left(*line));
    EXPECT_EQ(box.origin.x, left(*line) - 6);
    // 12 is the reach of 6 on both sides together.
    EXPECT_EQ(box.size.width, line->get_width() + 12);
    view.toggleEpisode("E2", true);
    EXPECT_FALSE(view.focus()) << "collapsing the focused episode drops the focus";
}

TEST_F(HistoryViewTest, TheRibbonsPillsAreNamedButtonsThatOpenTheirEpisodeByClickKeyOrAction) {
    browse();
    auto visits = history().visits.get();
    Date start = twoEpisodes(visits);
    auto& view = makeView();
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("ribbon") != nullptr; }));
    auto* ribbon = dynamic_cast<RibbonView*>(view.rowWidget("ribbon"));
    ASSERT_TRUE(ribbon);
    enum class How { click, key, action };
    struct Case {
        std::size_t pill;
        std::string episode, spoken, help;
        How how;
    };
    std::string nine = VeskTime::clock(start, history().calendar());
    std::string eleven = VeskTime::clock(start + std::chrono::hours(2), history().calendar());
    for (const Case& each : {Case{0, "E1", "Morning reading, " + nine, "Morning reading · " + nine, How::click},
                             Case{1, "E2", "Later, " + eleven, "Later · " + eleven, How::key},
                             Case{0, "E1", "Morning reading, " + nine, "Morning reading · " + nine, How::action}}) {
        SCOPED_TRACE(each.spoken);
        GtkWidget* pill = ribbon->pill(each.pill);
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(pill)), GTK_ACCESSIBLE_ROLE_BUTTON);
        // The check returns null when the label matches and otherwise a message that the caller
        // frees. The message is streamed only when the expectation fails, and then it is not null.
        char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(pill), GTK_ACCESSIBLE_PROPERTY_LABEL, each.spoken.c_str());
        EXPECT_FALSE(wrong) << wrong;
        g_free(wrong);
        EXPECT_TRUE(gtk_widget_get_focusable(pill));
        EXPECT_TRUE(gtk_widget_get_has_tooltip(pill));
        // The last case uses E1 again, which the first one left open. Closing it here makes sure
        // that the pick is what opens it.
        if (view.expanded().contains(each.episode)) view.toggleEpisode(each.episode, false);
        switch (each.how) {
        case How::click: {
            // A point halfway along the pill and 7 down, converted from the pill's coordinates to
            // the window's, because the pointer is placed relative to the window.
            graphene_point_t centre{static_cast<float>(gtk_widget_get_width(pill) / 2.0), 7}, at{};
            ASSERT_TRUE(gtk_widget_compute_point(pill, GTK_WIDGET(window.gobj()), &centre, &at));
            testing::xdotoolLive(window, "mousemove --window %1 " + std::to_string(static_cast<int>(at.x)) + " " +
                                             std::to_string(static_cast<int>(at.y)) + " click 1");
            break;
        }
        case How::key:
            // The key goes to the focused widget, so the pill has to hold the focus first.
            ASSERT_TRUE(gtk_widget_grab_focus(pill));
            testing::xdotoolLive(window, "key Return");
            break;
        // The action is run on the pill itself, with no pointer or key event.
        case How::action: gtk_widget_activate_action(pill, "pill.activate", nullptr); break;
        }
        EXPECT_TRUE(runUntil([&] { return view.expanded().contains(each.episode); }, 3000)) << "its episode opens";
    }
    // The view going while a pill has the keys: the window lets go of the pill without reaching
    // the ribbon that is gone.
    ASSERT_TRUE(gtk_widget_grab_focus(ribbon->pill(0)));
    // The counter is set up before the view is taken out, so that it also sees warnings raised by
    // the removal.
    testing::GtkWarnings problems("");
    window.unset_child();
    gtk_window_set_focus(GTK_WINDOW(window.gobj()), nullptr);
    EXPECT_EQ(problems.count(), 0);
}

TEST_F(HistoryViewTest, AnEpisodeCardIsAButtonThatOpensAndClosesFromTheKeyboard) {
    browse();
    auto visits = history().visits.get();
    twoEpisodes(visits);
    auto& view = makeView();
    // Looks the card up anew on each call and gives null while the row is not built, so it can be
    // used inside a poll.
    auto card = [&]() -> Gtk::Widget* {
        Gtk::Widget* row = view.rowWidget("E1");
        if (!row) return nullptr;
        for (auto* each : testing::all<Gtk::Box>(*row))
            if (each->has_css_class("vesk-history-card")) return each;
        return nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return card() != nullptr && card()->get_mapped(); }));
    struct Step {
        const char* key;
        bool opens;
        const char* action;  // what the card offers before the key
    };
    // In each pass the action makes the change, toggleEpisode undoes it and the key makes it
    // again. The passes follow on from each other: E1 starts closed, is open after Return, closed
    // after space and open after KP_Enter.
    for (const Step& step : {Step{"Return", true, "episode.show-pages"}, Step{"space", false, "episode.hide-pages"},
                             Step{"KP_Enter", true, "episode.show-pages"}}) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(runUntil([&] { return card() && card()->get_mapped(); }));
        Gtk::Widget& current = *card();
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(current.gobj())), GTK_ACCESSIBLE_ROLE_BUTTON);
        // GTK returns false when it finds no such action, so this call also proves that the card
        // offers the action that fits its state.
        EXPECT_TRUE(gtk_widget_activate_action(current.gobj(), step.action, nullptr) ? true : false)
            << "offers " << step.action;
        // The action toggled it; put it back, then use the key.
        ASSERT_TRUE(runUntil([&] { return view.expanded().contains("E1") == step.opens; }));
        view.toggleEpisode("E1", false);
        ASSERT_TRUE(runUntil([&] { return view.expanded().contains("E1") != step.opens && card() && card()->get_mapped(); }));
        ASSERT_TRUE(card()->grab_focus());
        testing::xdotoolLive(window, std::string("key ") + step.key);
        EXPECT_TRUE(runUntil([&] { return view.expanded().contains("E1") == step.opens; }, 3000));
    }
}

// The focused widget's role and accessible name, as a screen reader is told them.
std::string spoken(Gtk::Widget* widget, GtkAccessibleRole role, const std::string& name) {
    // An empty answer means that role and name are both right. Other answers say what was wrong,
    // so a caller that compares with an empty string gets a readable failure.
    if (!widget) return "nothing focused";
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget->gobj())) != role) return "another role";
    char* wrong =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str());
    std::string answer = wrong ? wrong : "";
    g_free(wrong);
    return answer;
}

// One long walk: from the options through pills and cards, then through the pages of an opened
// card, and at last to opening a page and its menu. Each part goes on from the focus the part
// before it left, or sets the focus first.
TEST_F(HistoryViewTest, TabAndTheArrowsWalkADescribedDaysPillsCardsAndPages) {
    browse();
    auto visits = history().visits.get();
    Date start = twoEpisodes(visits);
    ToastCenter toasts;
    auto& view = makeView(1200, {}, &toasts);
    auto card = [&](const std::string& id) -> Gtk::Widget* {
        Gtk::Widget* row = view.rowWidget(id);
        if (!row) return nullptr;
        for (auto* each : testing::all<Gtk::Box>(*row))
            if (each->has_css_class("vesk-history-card")) return each;
        return nullptr;
    };
    // The page rows of the open card, in the order of the day.
    auto plate = [&](const HistoryVisit& visit) -> Gtk::Widget* {
        // Meant for the two pages of E1 while it is open: visits[0] is the first plate and another
        // visit the second. Null until enough plates are built.
        Gtk::Widget* row = view.rowWidget("E1");
        if (!row) return nullptr;
        std::vector<Gtk::Widget*> plates;
        for (auto* each : testing::all<Gtk::Button>(*row))
            if (each->has_css_class("vesk-history-page")) plates.push_back(each);
        std::size_t index = visit.id == visits[0].id ? 0 : 1;
        return index < plates.size() ? plates[index] : nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return card("E1") && card("E2") && card("E2")->get_mapped(); }));
    Gtk::MenuButton* options = nullptr;
    for (auto* each : testing::all<Gtk::MenuButton>(view))
        if (each->has_css_class("vesk-history-options")) options = each;
    // The walk starts on the options button, which comes before the timeline in the tab order.
    ASSERT_TRUE(options && options->grab_focus());
    auto* ribbon = dynamic_cast<RibbonView*>(view.rowWidget("ribbon"));
    ASSERT_TRUE(ribbon);
    std::string nine = VeskTime::clock(start, history().calendar());
    std::string eleven = VeskTime::clock(start + std::chrono::hours(2), history().calendar());
    struct Stop {
        const char* keys;
        std::function<Gtk::Widget*()> expected;
        std::string name;
    };
    auto pill = [&](std::size_t index) { return Glib::wrap(ribbon->pill(index)); };
    auto focus = [&] { return window.get_focus(); };
    // The expected widget is given as a function, because a row may be built while the keys are
    // handled; it is asked again on each poll. Once the focus has arrived, its role, its spoken
    // name and its being mapped are checked.
    auto walk = [&](const std::vector<Stop>& stops) {
        for (const auto& stop : stops) {
            SCOPED_TRACE(std::string(stop.keys) + " to " + stop.name);
            testing::xdotoolLive(window, std::string("key ") + stop.keys);
            EXPECT_TRUE(runUntil([&] { return stop.expected() && focus() == stop.expected(); }, 3000));
            EXPECT_EQ(spoken(focus(), GTK_ACCESSIBLE_ROLE_BUTTON, stop.name), "");
            EXPECT_TRUE(focus() && focus()->get_mapped()) << "scrolled into sight";
        }
    };
    // A card is spoken as its title, its meta line and its start. The pill of the same episode
    // leaves the meta line out.
    std::string first = "Morning reading, " + history_screen::episodeMeta(2, 0) + ", " + nine;
    std::string second = "Later, " + history_screen::episodeMeta(1, 0) + ", " + eleven;
    // Shift+Tab on the first pill goes back to what stands before the timeline.
    walk({{"Tab", [&] { return pill(0); }, "Morning reading, " + nine}});
    testing::xdotoolLive(window, "key shift+Tab");
    // A menu button can pass the focus to the button inside it, so a descendant counts as well.
    EXPECT_TRUE(runUntil([&] { return focus() && (focus() == options || focus()->is_ancestor(*options)); }, 3000))
        << "Shift+Tab leaves the timeline before its first stop";
    ASSERT_TRUE(options->grab_focus());
    // Tab goes through the pills first and then to the cards. Down and Up move between the closed
    // cards, and the return to E1 lets the last step show that Tab also goes from one card to the
    // next.
    walk({{"Tab", [&] { return pill(0); }, "Morning reading, " + nine},
          {"Tab", [&] { return pill(1); }, "Later, " + eleven},
          {"Tab", [&] { return card("E1"); }, first},
          {"Down", [&] { return card("E2"); }, second},
          {"Up", [&] { return card("E1"); }, first},
          {"Tab", [&] { return card("E2"); }, second}});
    testing::xdotoolLive(window, "key Tab");
    EXPECT_TRUE(runUntil([&] { return focus() && !focus()->is_ancestor(view.timeline()); }, 3000))
        << "Tab leaves the timeline after its last stop";

    // Return opens the card; the arrows then walk its pages, and Return on one opens it.
    ASSERT_TRUE(card("E1")->grab_focus());
    testing::xdotoolLive(window, "key Return");
    ASSERT_TRUE(runUntil([&] { return plate(visits[1]) && plate(visits[1])->get_mapped(); }, 3000));
    auto name = [&](const HistoryVisit& visit) {
        return "Title of " + visit.url + ", " + history_screen::visitTime(visit, history().calendar());
    };
    // With E1 open its pages stand between the two cards: Down enters them and leaves them for E2,
    // and Shift+Tab goes from E2 back to the last page.
    walk({{"Down", [&] { return plate(visits[0]); }, name(visits[0])},
          {"Down", [&] { return plate(visits[1]); }, name(visits[1])},
          {"Down", [&] { return card("E2"); }, second},
          {"shift+Tab", [&] { return plate(visits[1]); }, name(visits[1])}});
    // The walk left the focus on the second page, so Return opens that one and adds a tab.
    std::size_t tabs = browser.model->tabs.get().size();
    testing::xdotoolLive(window, "key Return");
    EXPECT_TRUE(runUntil([&] { return browser.model->tabs.get().size() == tabs + 1; }, 3000)) << "the page opens";

    // The row menu opens from the keyboard with its items.
    for (const char* keys : {"Menu", "shift+F10"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(plate(visits[1])->grab_focus());
        testing::xdotoolLive(window, std::string("key ") + keys);
        Gtk::PopoverMenu* menu = nullptr;
        EXPECT_TRUE(runUntil(
            [&] {
                // The menu belongs to the plate and may be there without being shown, so only a
                // mapped one counts as open.
                for (auto* each : testing::all<Gtk::PopoverMenu>(*plate(visits[1])))
                    if (each->get_mapped()) menu = each;
                return menu != nullptr;
            },
            3000));
        // Without a menu the checks below would follow a null pointer. The failure is already
        // recorded, and the other key is still tried.
        if (!menu) continue;
        EXPECT_NE(shownLabels(*menu).find("Remove from History"), std::string::npos);
        menu->popdown();
        // Waits for the menu to close, so that the next pass does not take it for its own.
        ASSERT_TRUE(runUntil([&] { return !menu->get_mapped(); }));
    }
}

TEST_F(HistoryViewTest, TabAndTheArrowsWalkTheRowsOfADayWithoutADescription) {
    browse();
    auto visits = history().visits.get();
    auto& view = makeView(1200);
    auto plate = [&](const HistoryVisit& visit) -> Gtk::Widget* {
        // No episodes are set, so each page has a row of its own, found by the key made of kLoose
        // and the visit's id.
        Gtk::Widget* row = view.rowWidget(std::string(history_screen::kLoose) + ":" + visit.id);
        if (!row) return nullptr;
        for (auto* each : testing::all<Gtk::Button>(*row))
            if (each->has_css_class("vesk-history-page")) return each;
        return nullptr;
    };
    // The stops below name rows by their index in the visits, so all of them must be built first.
    ASSERT_TRUE(
        runUntil([&] { return std::ranges::all_of(visits, [&](const auto& v) { return plate(v) != nullptr; }); }));
    Gtk::MenuButton* options = nullptr;
    for (auto* each : testing::all<Gtk::MenuButton>(view))
        if (each->has_css_class("vesk-history-options")) options = each;
    ASSERT_TRUE(options && options->grab_focus());
    auto focus = [&] { return window.get_focus(); };
    auto name = [&](const HistoryVisit& visit) {
        return "Title of " + visit.url + ", " + history_screen::visitTime(visit, history().calendar());
    };
    struct Stop {
        const char* keys;
        std::size_t row;
    };
    // Tab and Shift+Tab step between the rows here just as Down and Up do. The rows reached are 0,
    // 1, 2, 1, 0 and 1, so the walk ends on the second page, the one that Return then opens.
    for (const Stop& stop :
         {Stop{"Tab", 0}, Stop{"Down", 1}, Stop{"Down", 2}, Stop{"Up", 1}, Stop{"shift+Tab", 0}, Stop{"Tab", 1}}) {
        const HistoryVisit& visit = visits[stop.row];
        SCOPED_TRACE(std::string(stop.keys) + " to " + visit.url);
        testing::xdotoolLive(window, std::string("key ") + stop.keys);
        EXPECT_TRUE(runUntil([&] { return focus() && focus() == plate(visit); }, 3000));
        EXPECT_EQ(spoken(focus(), GTK_ACCESSIBLE_ROLE_BUTTON, name(visit)), "");
        EXPECT_TRUE(focus() && focus()->get_mapped()) << "scrolled into sight";
    }
    std::size_t tabs = browser.model->tabs.get().size();
    testing::xdotoolLive(window, "key Return");
    EXPECT_TRUE(runUntil([&] { return browser.model->tabs.get().size() == tabs + 1; }, 3000)) << "the page opens";
    // A page that has just been opened may still carry its address as the requested one, so either
    // field counts.
    EXPECT_TRUE(std::ranges::any_of(browser.model->tabs.get(), [&](const auto& tab) {
        return tab->url.get() == visits[1].url || tab->requestedURL.get() == std::optional<std::string>(visits[1].url);
    })) << "the focused row's page";
}

TEST_F(HistoryViewTest, DeleteRemovesTheFocusedVisitWithAnUndoToast) {
    browse();
    auto visits = history().visits.get();
    ToastCenter toasts;
    auto& view = makeView(1200, {}, &toasts);
    // A copy, because the list it comes from changes when the visit is removed and put back.
    const HistoryVisit removed = visits[1];
    std::string key = std::string(history_screen::kLoose) + ":" + removed.id;
    auto plate = [&]() -> Gtk::Widget* {
        Gtk::Widget* row = view.rowWidget(key);
        if (!row) return nullptr;
        for (auto* each : testing::all<Gtk::Button>(*row))
            if (each->has_css_class("vesk-history-page")) return each;
        return nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return plate() && plate()->get_mapped(); }));
    ASSERT_TRUE(plate()->grab_focus());
    testing::xdotoolLive(window, "key Delete");
    // What the day file holds, read on the store's queue after the writes before it.
    auto stored = [&] {
        std::optional<std::vector<HistoryVisit>> read;
        // The first function reads the store and the second takes its result back here. Day and
        // calendar are copied into the first, so it does not have to ask the model while it runs
        // on the queue.
        history().serial([day = history().day.get(),
                          calendar = history().calendar()](HistoryStore& store) { return store.visits(day, calendar); },
                         [&](std::vector<HistoryVisit> day) { read = std::move(day); });
        // Runs the main loop until the answer is in. A read that does not come in time counts as
        // an empty list.
        runUntil([&] { return read.has_value(); });
        return read.value_or(std::vector<HistoryVisit>{});
    };
    auto holds = [&](const std::vector<HistoryVisit>& list) {
        return std::any_of(list.begin(), list.end(), [&](const auto& v) { return v.id == removed.id; });
    };
    // The model's list and the stored file must both have lost the visit; one that is hidden but
    // still stored would fail.
    EXPECT_TRUE(runUntil([&] { return !holds(history().visits.get()) && !holds(stored()); }, 5000));
    EXPECT_TRUE(runUntil([&] { return view.rowWidget(key) == nullptr; }));
    ASSERT_EQ(toasts.toasts().get().size(), 1u);
    const auto& toast = toasts.toasts().get().front();
    EXPECT_EQ(toast.text, "Removed from history");
    EXPECT_EQ(toast.actionTitle, std::optional<std::string>("Undo"));
    // Runs the toast's Undo by the toast's id. The visit has to come back under its old id, since
    // that is what holds compares.
    toasts.perform(toast.id);
    EXPECT_TRUE(runUntil([&] { return holds(history().visits.get()) && holds(stored()); }, 5000))
        << "Undo puts it back";
}

// What the window painted of a row, frame by frame: its height and the top of the row below.
struct PaintedRows {
    std::vector<std::pair<int, double>> frames;
    gulong handler = 0;
    GdkFrameClock* clock = nullptr;
    // Called after each painted frame, so what it captures must live at least as long as this
    // object.
    std::function<std::pair<int, double>()> read;
    PaintedRows(Gtk::Widget& window, std::function<std::pair<int, double>()> reading) : read(std::move(reading)) {
        // The window must already be realised, since it has no frame clock before that.
        clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        // The swapped form passes this object as the first argument. The handler keeps its
        // address, so the object must stay where it was made.
        handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](PaintedRows* self) {
            self->frames.push_back(self->read());
        }), this);
    }
    // The clock goes on after a step has ended, so the handler is taken off before the members it
    // uses are gone.
    ~PaintedRows() { g_signal_handler_disconnect(clock, handler); }
};

// Opens and closes one card by its actions, in light and in dark. The heights are recorded as each
// frame is painted, so a jump, or a row below that lags behind the card, does not go unseen.
TEST_F(HistoryViewTest, AnEpisodeCardOpensAndClosesWithItsMotionInPlace) {
    browse();
    auto visits = history().visits.get();
    twoEpisodes(visits);
    auto& view = makeView();
    struct Step {
        const char* action;
        bool opens;
        const char* offers;  // what the card offers once at rest
    };
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // A change of appearance builds the rows again.
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(view));
        ASSERT_TRUE(runUntil([&] { return view.rowWidget("E1") && view.rowWidget("E2") && view.rowWidget("E1")->get_height() > 0; }));
        auto* row = dynamic_cast<history_rows::EpisodeRow*>(view.rowWidget("E1"));
        ASSERT_TRUE(row);
        Gtk::Widget* below = view.rowWidget("E2");
        auto belowTop = [&] {
            double x = 0, y = 0;
            below->translate_coordinates(view.scroller(), 0, 0, x, y);
            return y;
        };
        // The closed card's height and the place of the row below it, against which the painted
        // frames are compared.
        const int shut = row->get_height();
        const double belowShut = belowTop();
        auto card = [&]() -> Gtk::Widget* {
            for (auto* each : testing::all<Gtk::Box>(*row))
                if (each->has_css_class("vesk-history-card")) return each;
            return nullptr;
        };
        // Set in the opening step and kept for the closing one, which starts from this height.
        int open = 0;
        for (const Step& step : {Step{"episode.show-pages", true, "episode.hide-pages"},
                                 Step{"episode.hide-pages", false, "episode.show-pages"}}) {
            SCOPED_TRACE(step.action);
            // Made before the action runs, so that the first moving frames are recorded too, and
            // made anew for each step.
            PaintedRows painted(window, [&] { return std::pair{row->get_height(), belowTop()}; });
            ASSERT_TRUE(gtk_widget_activate_action(card()->gobj(), step.action, nullptr));
            bool midway = false;
            ASSERT_TRUE(runUntil([&] {
                // Takes one picture partway: after more than three painted frames and while the
                // card still moves.
                if (!midway && row->body().moving() && painted.frames.size() > 3) {
                    midway = true;
                    std::string name = std::string("history-episode-") + (step.opens ? "opening" : "closing");
                    testing::render(view, testing::screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
                }
                // The body can stop moving before its last height is on the screen, so the newest
                // painted frame must show that height as well.
                return view.expanded().contains("E1") == step.opens && !row->body().moving() && !painted.frames.empty() &&
                       painted.frames.back().first == row->get_height();
            }, 5000));
            EXPECT_EQ(view.rowWidget("E1"), row) << "the same card opens and closes";
            if (step.opens) open = row->get_height();
            EXPECT_GT(open, shut + 30) << "two pages take more room than their sites' line";
            int from = step.opens ? shut : open, to = step.opens ? open : shut;
            EXPECT_EQ(row->get_height(), to);
            // Frames between the two heights, the row below following the card's bottom.
            int between = 0;
            // The row below must have moved by as much as the card has grown: with the card 40
            // above its closed height, the top of E2 lies 40 lower, give or take 1. Frames at
            // either end height are left out.
            for (const auto& [height, top] : painted.frames) {
                if (height > std::min(from, to) && height < std::max(from, to)) {
                    ++between;
                    EXPECT_NEAR(top - belowShut, height - shut, 1.0) << "the row below moves with it";
                }
            }
            EXPECT_GE(between, 3) << "it eases over several frames";
            EXPECT_NEAR(belowTop() - belowShut, to - shut, 1.0);
            EXPECT_EQ(hasText(*row, "Title of https://a.example/"), step.opens) << "its pages listed while open";
            EXPECT_TRUE(gtk_widget_activate_action(card()->gobj(), step.offers, nullptr) ? true : false)
                << "offers " << step.offers;
            // That action flipped it again; the toggle puts it back.
            ASSERT_TRUE(runUntil([&] { return view.expanded().contains("E1") != step.opens; }));
            view.toggleEpisode("E1", false);
            // The next step starts from a card at rest, so both the motion and the height are
            // awaited.
            ASSERT_TRUE(runUntil([&] { return !row->body().moving() && row->get_height() == to; }, 5000));
        }
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

// The ribbon is shown alone, without a view or stored pages, so that its episodes and visits can
// stand at chosen hours and the places of their pixels can be worked out.
TEST_F(HistoryViewTest, TheRibbonDrawsItsTicksAndPillsAndRedrawsTheMatchedOne) {
    Date day = history().todayStart(), nine = day + std::chrono::hours(9);
    // E1 runs from 9:00 to 11:00 and E2 from 14:00 to 15:00. The loose visits fall at 17:00 once
    // and at 18:00 twice, so the last two ticks lie on each other.
    auto* ribbon = Gtk::make_managed<RibbonView>(RibbonView::Input{
        .day = day,
        .episodes = {TimelineEpisode{"E1", "Morning", "", {}, nine, nine + std::chrono::hours(2)},
                     TimelineEpisode{
                         "E2", "Later", "", {}, nine + std::chrono::hours(5), nine + std::chrono::hours(6)}},
        .loose = {nine + std::chrono::hours(8), nine + std::chrono::hours(9), nine + std::chrono::hours(9)}});
    show(*ribbon, 600, 100);
    const auto look = DesignSystem::shared().appearance();
    auto colour = [&](VeskColor::Token token) { return VeskColor{token}.resolved(look); };
    // Lays a colour over an opaque one: with an alpha of 0.25 each channel is a quarter of the top
    // and three quarters of what is below. The result is opaque.
    auto over = [](const VeskRGBA& top, const VeskRGBA& below) {
        auto mix = [&](double a, double b) { return a * top.alpha + b * (1 - top.alpha); };
        return VeskRGBA{mix(top.red, below.red), mix(top.green, below.green), mix(top.blue, below.blue), 1};
    };
    const VeskRGBA track = colour(VeskColor::Token::paperSunk), pill = over(colour(VeskColor::Token::line2), track);
    auto pillCentre = [&](std::size_t index) {
        auto [x, w] = ribbon->pillFrame(index, ribbon->get_width());
        return x + w / 2;
    };
    // E2 spans an hour; a loose visit comes three hours after it begins, two more an hour later.
    auto [laterX, hour] = ribbon->pillFrame(1, ribbon->get_width());
    double tick = laterX + 3 * hour, twoTicks = tick + hour;
    struct Case {
        std::optional<std::string> matched;
        VeskRGBA first, second;
    };
    // The match is set and then taken away again, so the last case shows that the pill gets its
    // plain colour back.
    for (const Case& each : {Case{std::nullopt, pill, pill}, Case{"E2", pill, colour(VeskColor::Token::focus)},
                             Case{std::nullopt, pill, pill}}) {
        SCOPED_TRACE(each.matched.value_or("none"));
        ribbon->setMatch(each.matched, false);
        ASSERT_TRUE(testing::paintedFrames(*ribbon));
        const auto drawn = testing::render(*ribbon);
        auto pixelAt = [&](double x, double y) { return drawn.premultiplied(int(x), int(y)); };
        EXPECT_TRUE(testing::close(pixelAt(pillCentre(0), 7), testing::premultiplied(each.first), 2));
        EXPECT_TRUE(testing::close(pixelAt(pillCentre(1), 7), testing::premultiplied(each.second), 2));
        EXPECT_TRUE(testing::close(pixelAt(tick, 7), testing::premultiplied(pill), 2)) << "the loose visit's tick";
        EXPECT_TRUE(testing::close(pixelAt(tick + 4, 7), testing::premultiplied(track), 2)) << "the track beside it";
        // The first tick turns the track into the pill's colour, and the second is laid over that,
        // so the token is mixed in twice.
        EXPECT_TRUE(testing::close(pixelAt(twoTicks, 7),
                                   testing::premultiplied(over(colour(VeskColor::Token::line2), pill)), 2))
            << "ticks at one time darken where they overlap";
    }
}

// Judges the rail by three pixels of a drawn row: the dot's middle, a point beside it and one 14
// below it. The last of them tells whether the line goes on to another episode.
TEST_F(HistoryViewTest, TheRailDotsEachEpisodeMarksTheMatchedOneAndEndsAtTheLast) {
    browse();
    auto visits = history().visits.get();
    twoEpisodes(visits);
    auto& view = makeView();
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("E2") && view.rowWidget("E2")->get_height() > 0; }));
    const auto look = DesignSystem::shared().appearance();
    // The second argument weakens the token's own alpha, which gives the expected value for a half
    // covered pixel or a halo.
    auto paint = [&](VeskColor::Token token, double alpha = 1) {
        VeskRGBA colour = VeskColor{token}.resolved(look);
        colour.alpha *= alpha;
        return testing::premultiplied(colour);
    };
    using Token = VeskColor::Token;
    // The one-point line stands centred on the rail's middle pixel boundary: half on each side.
    const std::array<int, 4> line = paint(Token::line2, 0.5), clear{0, 0, 0, 0};
    struct Case {
        const char* row;
        std::optional<bool> matchedByAI;  // the first page shown in the day, found by an agent or not
        std::array<int, 4> centre, aside, below;
    };
    // The unmatched cases come first, because a match set by showInDay stays in the view. A page
    // found by an agent is marked in brass, another one in the focus colour, and the halo is the
    // same colour at 0.18.
    for (const Case& each : {
             Case{"E1", std::nullopt, paint(Token::paper), paint(Token::ink3), line},
             Case{"E2", std::nullopt, paint(Token::paper), paint(Token::ink3), clear},
             Case{"E1", true, paint(Token::brass), paint(Token::brass, 0.18), line},
             Case{"E1", false, paint(Token::focus), paint(Token::focus, 0.18), line},
         }) {
        SCOPED_TRACE(std::string(each.row) +
                     (each.matchedByAI ? (*each.matchedByAI ? " matched by an agent" : " matched") : ""));
        if (each.matchedByAI) view.showInDay(visits[0], *each.matchedByAI);
        auto pixels = [&] {
            Gtk::Widget* row = view.rowWidget(each.row);
            // The rail is the row's second child. While there is no row the answer is three blank
            // pixels, which do not match the expected middle, so the poll goes on.
            Gtk::Widget* rail = row ? row->get_first_child()->get_next_sibling() : nullptr;
            if (!rail) return std::array<std::array<int, 4>, 3>{};
            double x = 0, y = 0;
            rail->translate_coordinates(*row, 0, 0, x, y);
            // The dot's middle lies 17 + 4.5 = 21.5 below the rail's top.
            const double mid = x + rail->get_width() / 2.0, dot = y + 17 + 4.5;
            const auto drawn = testing::render(*row);
            // The dot's middle, its ring (or the halo of a matched one) and the line under it.
            return std::array{drawn.premultiplied(int(mid), int(dot)),
                              drawn.premultiplied(int(mid + (each.matchedByAI ? 6 : 3.75)), int(dot)),
                              drawn.premultiplied(int(mid), int(dot + 14))};
        };
        // Polls on the middle pixel alone. Once that has its colour, the row is drawn again and
        // the other two are compared.
        ASSERT_TRUE(runUntil([&] { return testing::close(pixels()[0], each.centre, 2); })) << "the dot's middle";
        const auto seen = pixels();
        EXPECT_TRUE(testing::close(seen[1], each.aside, 2)) << "the ring or the halo";
        EXPECT_TRUE(testing::close(seen[2], each.below, 2)) << "the line goes on below all but the last dot";
    }
}

TEST_F(HistoryViewTest, MovingTheFocusWithinAnOpenEpisodeMovesItsMarkInPlace) {
    browse();
    auto visits = history().visits.get();
    Date start = history().todayStart() + std::chrono::hours(9);
    // One episode holds the first two pages, so the focus can move between them without leaving
    // the card.
    history().episodes.set({TimelineEpisode{"E1", "Morning reading", "Soil and compost", {visits[0].id, visits[1].id},
                                            start, start + std::chrono::minutes(20)}});
    auto& view = makeView();
    // The texts of the plates that carry the mark. The waits below ask for exactly one, so a mark
    // left behind on the old page would be noticed.
    auto marked = [&](Gtk::Widget& row) {
        std::vector<std::string> titles;
        for (auto* plate : testing::all<Gtk::Button>(row)) {
            if (plate->has_css_class("matched-focus")) titles.push_back(shownLabels(*plate));
        }
        return titles;
    };
    view.showInDay(visits[0], false);
    ASSERT_TRUE(runUntil([&] {
        Gtk::Widget* row = view.rowWidget("E1");
        return row && marked(*row).size() == 1 && marked(*row)[0].find(visits[0].url) != std::string::npos;
    }));
    // Kept to compare with the row after the move: a row that was built again would be another
    // widget.
    Gtk::Widget* before = view.rowWidget("E1");
    view.showInDay(visits[1], false);
    ASSERT_TRUE(runUntil([&] {
        Gtk::Widget* row = view.rowWidget("E1");
        return row && marked(*row).size() == 1 && marked(*row)[0].find(visits[1].url) != std::string::npos;
    }));
    EXPECT_EQ(view.rowWidget("E1"), before) << "the same widgets, only the mark moved";
    // The card is the row's last child.
    EXPECT_TRUE(before->get_last_child()->has_css_class("matched-focus")) << "the card keeps the focus colour";
}

TEST_F(HistoryViewTest, ALongDayBuildsTheRowsInSightAndTheRestOnceScrolledTo) {
    browse();
    // 40 episodes are more than a view 800 high has room for, which is what leaves the last row
    // unbuilt.
    manyEpisodes(40);
    auto& view = makeView();
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("E0") != nullptr; }));
    EXPECT_EQ(view.rowWidget("E39"), nullptr) << "out of sight, not built";

    auto adjustment = view.scroller().get_vadjustment();
    // Scrolls to the end again on each poll, since the length of the list changes as rows take
    // their real heights.
    auto last = [&]() -> Gtk::Widget* {
        adjustment->set_value(adjustment->get_upper());
        return view.rowWidget("E39");
    };
    ASSERT_TRUE(runUntil([&] { return last() != nullptr; }));
    // Laid out at its own height, not the stand-in's.
    ASSERT_TRUE(runUntil([&] {
        Gtk::Widget* row = view.rowWidget("E39");
        int minimum = 0, natural = 0, ignored = 0;
        if (!row) return false;
        // The row sits in a wrapper. It has settled when the wrapper is exactly as high as it asks
        // to be at its width.
        Gtk::Widget* lazy = row->get_parent();
        lazy->measure(Gtk::Orientation::VERTICAL, lazy->get_width(), minimum, natural, ignored, ignored);
        return lazy->get_height() == natural;
    }));
    EXPECT_NE(labels(*view.rowWidget("E39")).find("Stretch 39"), std::string::npos);
}

TEST_F(HistoryViewTest, AViewMadeBeforeItsWindowShowsItsFirstRowsAtTheirHeightsAgainOnceBack) {
    browse();
    manyEpisodes(40);
    // History is made, and its rows bound, before it is in a window.
    auto* view = Gtk::make_managed<HistoryView>(testing::historyServices(workspace), browser.model);
    view->rebuildNow();
    // The view is managed, so taking it out of the window would destroy it without this extra
    // reference.
    g_object_ref(view->gobj());  // kept while out of the window
    // A row counts as shown when it is mapped, has the height it asks for and holds the right
    // text, so a blank or wrongly sized one does not pass.
    auto shows = [&](const std::string& key, const std::string& text) {
        Gtk::Widget* row = view->rowWidget(key);
        if (!row || !row->get_mapped()) return false;
        Gtk::Widget* lazy = row->get_parent();
        int minimum = 0, natural = 0, ignored = 0;
        lazy->measure(Gtk::Orientation::VERTICAL, lazy->get_width(), minimum, natural, ignored, ignored);
        return lazy->get_height() == natural && labels(*row).find(text) != std::string::npos;
    };
    // The list's own holder of a row with controls is never a stop of its own.
    auto holderTakesFocus = [&](const std::string& key) {
        // Two steps up from the row: first its wrapper, then the list's holder.
        return view->rowWidget(key)->get_parent()->get_parent()->get_focusable();
    };
    // Each pass ends with the view out of the window. The second pass thus shows it again, and the
    // code after the loop does so once more before it scrolls to the end.
    for (const char* when : {"first shown", "put back"}) {
        SCOPED_TRACE(when);
        show(*view, 1000, 800);
        ASSERT_TRUE(runUntil([&] { return shows("E0", "Stretch 0") && shows("E1", "Stretch 1"); }));
        EXPECT_FALSE(holderTakesFocus("E0"));
        EXPECT_EQ(view->rowWidget("E39"), nullptr) << "out of sight, not built";
        window.unset_child();
        ASSERT_TRUE(testing::runUntilIdle());
    }
    show(*view, 1000, 800);
    // The window holds the view again, so the extra reference can go.
    g_object_unref(view->gobj());
    auto adjustment = view->scroller().get_vadjustment();
    ASSERT_TRUE(runUntil([&] {
        adjustment->set_value(adjustment->get_upper());
        return shows("E39", "Stretch 39");
    }));
    EXPECT_FALSE(holderTakesFocus("E39"));
}

TEST_F(HistoryViewTest, TheListsOwnKeysFocusARowsControlInAViewMadeBeforeItsWindow) {
    browse();
    manyEpisodes(40);
    // Its rows' holders are made before it is in a window; the last row is built only once reached.
    auto* view = Gtk::make_managed<HistoryView>(testing::historyServices(workspace), browser.model);
    // Nothing calls rebuildNow here: the rows come by themselves once the view is shown.
    show(*view, 1000, 800);
    ASSERT_TRUE(runUntil([&] { return view->rowWidget("E0") != nullptr; }));
    ASSERT_EQ(view->rowWidget("E39"), nullptr);
    // The first mapped widget in the row that takes the focus. The focus has to be inside the list
    // for the End key to reach it.
    Gtk::Widget* first = nullptr;
    for (auto* each : testing::all<Gtk::Widget>(*view->rowWidget("E0")))
        if (!first && each->get_focusable() && each->get_mapped()) first = each;
    ASSERT_TRUE(first && first->grab_focus());
    auto focus = [&] { return window.get_focus(); };
    testing::xdotoolLive(window, "key End");
    ASSERT_TRUE(runUntil(
        [&] {
            // The holder stands above the row, so asking for a widget inside the row rules the
            // holder out.
            Gtk::Widget* row = view->rowWidget("E39");
            return row && focus() && focus()->get_mapped() && focus()->is_ancestor(*row);
        },
        3000))
        << "the last row's control, not its holder";
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(focus()->gobj())), GTK_ACCESSIBLE_ROLE_BUTTON);
}

TEST_F(HistoryViewTest, ARibbonPickGlidesToItsEpisodeAndStopsWithItInView) {
    browse();
    manyEpisodes(30);
    auto& view = makeView();
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("E0") != nullptr; }));
    auto adjustment = view.scroller().get_vadjustment();
    // Holds distinct offsets, so a list that jumped to its goal would leave too few of them for
    // the check below.
    std::set<double> passed;
    auto watch = adjustment->signal_value_changed().connect([&] { passed.insert(adjustment->get_value()); });
    view.selectInRibbon("E29");
    // The view is also not gliding before the glide has begun; asking for an offset above 0 keeps
    // the wait from ending there.
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("E29") && !view.gliding() && adjustment->get_value() > 0; }, 5000));
    watch.disconnect();
    EXPECT_GT(passed.size(), 2u) << "it moves there over several frames";
    Gtk::Widget* row = view.rowWidget("E29");
    double x = 0, y = 0;
    ASSERT_TRUE(row->translate_coordinates(view.scroller(), 0, 0, x, y));
    // The row must lie wholly inside the scroller, with 1 point of slack at the bottom.
    EXPECT_GE(y, 0);
    EXPECT_LE(y + row->get_height(), view.scroller().get_height() + 1) << "it ends with the episode in view";
}

// A long day whose rows differ much in height: the list only estimates where the rows it has not laid
// out stand, and corrects that as they come in while the glide runs.
TEST_F(HistoryViewTest, ShowingALateVisitEndsWithItsEpisodeInView) {
    browse();
    Date start = history().todayStart() + std::chrono::hours(6);
    // 1500 visits, 40 seconds apart from 6:00 on, end at about 22:39, so they all stay within the
    // day.
    std::vector<HistoryVisit> visits(1500);
    for (std::size_t i = 0; i < visits.size(); ++i) {
        visits[i].id = newUUID();
        visits[i].url = "https://site" + std::to_string(i % 7) + ".example/" + std::to_string(i);
        visits[i].title = "Page " + std::to_string(i);
        visits[i].visitedAt = start + std::chrono::seconds(40 * i);
    }
    std::vector<TimelineEpisode> episodes;  // 60 of 20 pages each; the last 300 pages are pending
    for (int e = 0; e < 60; ++e) {
        TimelineEpisode episode{"E" + std::to_string(e), "Stretch " + std::to_string(e), "Read a little", {}, {}, {}};
        // Episode e takes the visits from 20e to 20e + 19. Number 59 holds 1180 to 1199, and the
        // visits from 1200 on belong to no episode.
        for (int i = e * 20; i < e * 20 + 20; ++i) episode.visitIDs.push_back(visits[i].id);
        episode.startedAt = visits[e * 20].visitedAt;
        episode.endedAt = visits[e * 20 + 19].visitedAt;
        episodes.push_back(episode);
    }
    // Both lists are set on the model directly and are not recorded page by page. The episodes
    // name their visits by id, so the ids must be the same in both.
    history().visits.set(visits);
    history().episodes.set(episodes);
    auto& view = makeView();
    ASSERT_TRUE(runUntil([&] { return view.rowWidget("E0") != nullptr; }));
    struct Case {
        std::size_t visit;
        const char* episode;
    };
    // Visit 1199 lies in episode 59 and visit 1169 in episode 58. The first glide crosses the
    // whole day, and the other two are short ones up and down near its end.
    for (auto [visit, episode] : {Case{1199, "E59"}, Case{1169, "E58"}, Case{1199, "E59"}}) {
        SCOPED_TRACE(episode);
        view.showInDay(visits[visit], false);
        // The glide has to be seen running before its end is awaited, or the next wait could pass
        // at once.
        ASSERT_TRUE(runUntil([&] { return view.rowWidget(episode) && view.gliding(); }, 5000));
        ASSERT_TRUE(runUntil([&] { return !view.gliding(); }, 5000));
        ASSERT_TRUE(testing::laidOutAndDrawn(view));
        Gtk::Widget* row = view.rowWidget(episode);
        ASSERT_TRUE(row);
        double x = 0, y = 0;
        ASSERT_TRUE(row->translate_coordinates(view.scroller(), 0, 0, x, y));
        // A part of the card in sight is enough, since a card that lists 20 pages can be taller
        // than the view.
        EXPECT_LT(y, view.scroller().get_height()) << "its card shows";
        EXPECT_GT(y + row->get_height(), 0) << "its card shows";
    }
}

// Runs the same change of day with the spring and with reduced motion. Each pass scrolls down,
// changes the day, gives the new day as many rows as the old one and then samples the offset until
// the glide is over.
TEST_F(HistoryViewTest, AChangeOfDaySpringsTheListBackToItsTop) {
    browse();
    auto visits = history().visits.get();
    Date today = history().todayStart();
    std::vector<TimelineEpisode> episodes;
    for (int i = 0; i < 40; ++i) {
        Date at = today + std::chrono::hours(1) + std::chrono::minutes(10 * i);
        episodes.push_back({"E" + std::to_string(i), "Stretch " + std::to_string(i), "Read a little", {visits[i % 3].id}, at,
                            at + std::chrono::minutes(5)});
    }
    history().episodes.set(episodes);
    auto& view = makeView();
    // A second day with history, three days back, gives stepDay somewhere to go.
    history().days.set({{today, 3}, {history().calendar().addingDays(today, -3), 12}});
    auto adjustment = view.scroller().get_vadjustment();
    testing::GtkWarnings refusedScrolls("failed to scroll");
    const std::pair<bool, const char*> motions[] = {{false, "the spring"}, {true, "Reduce Motion's ease"}};
    for (auto [reduce, motion] : motions) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = reduce});
        // Repeated because the end of the list moves as rows are measured. An offset above 1000
        // leaves a long way up to watch.
        ASSERT_TRUE(runUntil([&] {
            adjustment->set_value(adjustment->get_upper());
            return adjustment->get_value() > 1000;
        })) << motion;
        double from = adjustment->get_value();
        // The first pass steps back from today, and the second steps forward to it again.
        view.stepDay(history().day.get() == today ? -1 : 1);
        // The old day is held until the new one has been read, so the rows set below come after
        // that read.
        ASSERT_TRUE(runUntil([&] { return !view.slide().holding(); })) << motion;
        // The new day is as long, so the way up shows.
        history().visits.set(visits);
        history().episodes.set(episodes);
        // Follows the offset all the way: a value between the start and the top proves motion, and
        // the lowest value shows whether the list went past its top.
        double lowest = from;
        bool between = false;
        ASSERT_TRUE(runUntil([&] {
            double value = adjustment->get_value();
            between = between || (value > 0 && value < from);
            lowest = std::min(lowest, value);
            return !view.gliding();
        })) << motion;
        EXPECT_TRUE(between) << motion << " passes through the rows between";
        EXPECT_EQ(adjustment->get_value(), 0) << motion << " ends at the top";
        EXPECT_GE(lowest, 0) << motion;
    }
    EXPECT_EQ(refusedScrolls.count(), 0) << "the list was scrolled before it placed the new day's rows";
    AppearanceSettings::shared().setOverride(AppearanceInputs{});
}

// Goes one day back and returns, watching the held content, the slide and the places of the
// arrows. The buttons follow the days that have history, so each end of that list turns one of
// them off.
TEST_F(HistoryViewTest, BackAndForwardStepThroughDaysWithHistory) {
    browse();
    auto& view = makeView();
    Date today = history().todayStart();
    Date earlier = history().calendar().addingDays(today, -3);
    // These are the only two days with history, so from today there is one step back and none
    // forward.
    history().days.set({{today, 3}, {earlier, 12}});
    auto* navigator = view.navigator();
    ASSERT_TRUE(navigator);
    ASSERT_TRUE(runUntil([&] { return navigator->previous().get_sensitive(); }));
    EXPECT_FALSE(navigator->next().get_sensitive());
    EXPECT_FALSE(navigator->today().get_sensitive());
    EXPECT_EQ(navigator->previous().get_tooltip_text(), "Previous day with history  Ctrl+[");
    auto arrows = [&] {
        graphene_rect_t previous, next;
        // Waits for painted frames first, so that the bounds belong to the title now shown.
        testing::paintedFrames(view);
        EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(navigator->previous().gobj()), GTK_WIDGET(view.gobj()), &previous));
        EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(navigator->next().gobj()), GTK_WIDGET(view.gobj()), &next));
        return std::pair{previous.origin.x, next.origin.x};
    };
    auto todaysArrows = arrows();
    view.stepDay(-1);
    ASSERT_TRUE(runUntil([&] { return history().day.get() == earlier; }));
    EXPECT_TRUE(view.slide().holding()) << "the old day shows until the new one is read";
    ASSERT_TRUE(runUntil([&] { return !view.slide().holding(); }));
    EXPECT_EQ(history().loadedDay.get(), earlier) << "the day's content slides in once read";
    EXPECT_EQ(view.slide().offset(), -12) << "an earlier day comes from the left";
    ASSERT_TRUE(runUntil([&] { return !view.slide().moving(); }));
    EXPECT_EQ(view.slide().progress(), 1);
    ASSERT_TRUE(runUntil([&] { return navigator->next().get_sensitive(); }));
    EXPECT_EQ(arrows(), todaysArrows) << "the arrows stay put as the day's title changes";
    EXPECT_FALSE(navigator->previous().get_sensitive()) << "the oldest day";
    EXPECT_FALSE(navigator->pick(now() + std::chrono::hours(48))) << "a future day is refused";
    // With reduced motion the slide still runs and its end is awaited, but its offset stays 0.
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    view.stepDay(1);
    ASSERT_TRUE(runUntil([&] { return history().day.get() == today && !view.slide().holding(); }));
    EXPECT_EQ(view.slide().offset(), 0) << "Reduce Motion only fades";
    ASSERT_TRUE(runUntil([&] { return !view.slide().moving(); }));
}

TEST_F(HistoryViewTest, SitesSheetChecksTheHostAndKeysTheSiteOnce) {
    browse();
    auto& view = makeView();
    HistorySitesSheet sheet(&window, history());
    // A bare word and a host with a space in it are refused, while localhost passes without a dot.
    // Spaces around the host, capitals and a whole address with scheme and path are accepted.
    const std::pair<const char*, bool> typed[] = {{"word", false}, {"a b.c", false}, {"localhost", true},
                                                  {"  Example.COM  ", true}, {"https://www.example.com/x", true}};
    for (auto [text, enabled] : typed) {
        sheet.field().setText(text);
        EXPECT_EQ(sheet.addButton().get_sensitive(), enabled) << text;
    }
    sheet.field().setText("Example.COM");
    sheet.add();
    sheet.field().setText("https://www.example.com/x");
    sheet.add();
    EXPECT_EQ(history().excludedSites.get(), std::vector<std::string>{"example.com"}) << "one key";
    EXPECT_EQ(sheet.field().text(), "");
    sheet.present();
    ASSERT_TRUE(testing::laidOutAndDrawn(sheet));
    screenshot(sheet, "history-sites-sheet");
    (void)view;
}

TEST_F(HistoryViewTest, AFailedDeletionKeepsItsButtonAndShowsTheSentence) {
    // A plain file stands where a folder is needed, so nothing can be created below it and the
    // store's deletion fails.
    testing::writeFile(folder / "blocked", "a file where the library's folder should be");
    auto store = std::make_shared<HistoryStore>(VeskLibrary(folder / "blocked" / "Library"));
    // Preferences and a model of their own keep the excluded site out of the fixture's workspace.
    Preferences own{folder / "own.json"};
    HistoryModel broken(store, own, Calendar::current(), [] { return now(); });
    // Puts the site on the list, which gives the sheet the row whose button is looked at below.
    broken.neverSaveHistory("example.com");
    HistorySitesSheet sheet(&window, broken);
    sheet.present();
    ASSERT_TRUE(runUntil([&] { return sheet.get_mapped(); }));
    sheet.removePages("example.com");
    ASSERT_TRUE(runUntil([&] { return shownLabels(sheet).find("Couldn’t delete the saved pages from example.com.") !=
                                       std::string::npos; }));
    // Lets the rest of the update arrive, since one of the checks below is for a text that must be
    // missing.
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_NE(shownLabels(sheet).find("Delete saved pages"), std::string::npos) << "the row keeps its button";
    EXPECT_EQ(shownLabels(sheet).find("0 pages deleted"), std::string::npos);
    store->queue().flush();
}

TEST_F(HistoryViewTest, ClearDaySheetConfirmsWithTheCheckboxAndEscapeCancels) {
    // Stays empty until the sheet calls back, so a callback with false differs from no callback at
    // all.
    std::optional<bool> cleared;
    // 3 is the number of pages and 1 the number of kept passages, as the two texts below show.
    ClearDaySheet sheet(&window, history().todayStart(), 3, 1, [&](bool removeKept) { cleared = removeKept; },
                        history().calendar());
    sheet.present();
    ASSERT_TRUE(testing::laidOutAndDrawn(sheet));
    EXPECT_NE(shownLabels(sheet).find("Also remove 1 kept passage"), std::string::npos);
    EXPECT_NE(shownLabels(sheet).find("Clear 3 pages"), std::string::npos);
    screenshot(sheet, "history-clear-sheet");
    sheet.removeKept().set_active(false);
    sheet.confirm();
    EXPECT_EQ(cleared, false);
}

TEST_F(HistoryViewTest, AgentTaskRowsWordTheirStateAndNarrowByDroppingProjectThenTime) {
    // One action is reused for all rows. Each row shows the status the action had when the row was
    // made, so changing it afterwards does no harm.
    HistoryAgentAction action;
    action.isProject = true;
    action.projectName = "Garden planner";
    action.text = "Rename the login form";
    action.startedAt = now();
    action.agent = AgentProvider::claude;
    const std::pair<HistoryAgentAction::Status, const char*> states[] = {
        {HistoryAgentAction::Status::running, "Running"}, {HistoryAgentAction::Status::done, "Done"},
        {HistoryAgentAction::Status::stopped, "Stopped"}, {HistoryAgentAction::Status::needsYou, "Needs you"}};
    Gtk::Box box(Gtk::Orientation::VERTICAL, 0);
    std::vector<Gtk::Widget*> rows;
    int opened = 0;
    for (auto [status, word] : states) {
        action.status = status;
        auto* row = history_rows::actionRow(action, [&] { ++opened; }, Calendar::current());
        rows.push_back(row);
        box.append(*row);
    }
    action.projectName = "A project folder whose name goes on well past any reasonable width";
    auto* longName = history_rows::actionRow(action, {}, Calendar::current());
    box.append(*longName);
    show(box, 700, 300);
    std::string all = shownLabels(box);
    // The sentence is made of separate labels, which is why bars stand between its parts.
    EXPECT_NE(all.find("You sent |“Rename the login form”| to |Garden planner|"), std::string::npos) << all;
    auto* cut = testing::first<ShortName>(*longName);
    ASSERT_TRUE(cut);
    EXPECT_LE(cut->get_width(), 180);
    EXPECT_TRUE(cut->label().get_layout()->is_ellipsized() && cut->label().get_ellipsize() == Pango::EllipsizeMode::MIDDLE)
        << "a long project name is cut in its middle";
    for (auto [status, word] : states) EXPECT_NE(all.find(std::string(word) + "|"), std::string::npos) << word;
    // The row is a button itself. Its callback is awaited, because activating a GTK button does
    // not click it at once.
    dynamic_cast<Gtk::Button*>(rows[0])->activate();
    EXPECT_TRUE(runUntil([&] { return opened == 1; }));

    // Narrower and narrower: the project goes first, then the time; the state stays.
    bool timeAlone = false;
    std::string shown;
    // The same row is resized in steps of 20 and read at each of them, down to 240 points.
    for (int width = 700; width >= 240; width -= 20) {
        window.set_default_size(width, 300);
        ASSERT_TRUE(runUntil([&] { return window.get_width() == width; })) << width;
        shown = shownLabels(*rows[0]);
        bool project = shown.find("Garden planner") != std::string::npos;
        bool time = shown.find(" \u00B7 ") != std::string::npos;
        // The project may not be shown without the time, which fixes the order in which they go.
        // timeAlone records that some width shows the one without the other, so they do not just
        // vanish together.
        EXPECT_TRUE(time || !project) << width << ": " << shown;
        timeAlone = timeAlone || (time && !project);
        EXPECT_NE(shown.find("Running|"), std::string::npos) << width << ": " << shown;
    }
    EXPECT_TRUE(timeAlone) << "a width shows the time without the project";
    // shown still holds the texts at 240, the last width of the loop.
    EXPECT_EQ(shown.find(" \u00B7 "), std::string::npos) << "the narrowest leaves the time out too: " << shown;
}

TEST_F(HistoryViewTest, RecallFindsAWordAndNamesWhatItSearched) {
    browse();
    auto& view = makeView(1200);
    RecallColumn* recall = view.recall();
    ASSERT_TRUE(recall);
    EXPECT_EQ(recall->placeholder(), "Search your history") << "no agent";
    EXPECT_NE(shownLabels(*recall).find("Sign in to Claude Code or Codex"), std::string::npos);
    // The search runs on the model's query, so that is set before submit.
    history().query.set("garden");
    recall->submit();
    ASSERT_TRUE(runUntil([&] { return history().textQuery.get().has_value(); }));
    // The results are awaited apart from the query, as they may be listed later.
    ASSERT_TRUE(runUntil([&] { return shownLabels(recall->results()).find("1 page matches") != std::string::npos; }));
    EXPECT_NE(shownLabels(recall->results()).find("1 page matches · searched 3 pages"), std::string::npos)
        << shownLabels(recall->results());
    EXPECT_EQ(history().recentSearches.get().front().query, "garden");
    // The word sits on the selection token, as translucent as the token is.
    Gtk::Label* excerpt = nullptr;
    for (auto* each : testing::all<Gtk::Label>(recall->results())) {
        if (each->get_text().find("garden soil") != std::string::npos) excerpt = each;
    }
    ASSERT_TRUE(excerpt) << shownLabels(recall->results());
    // Pango places attributes by byte, so the word is looked up in the raw UTF-8; a search in the
    // Glib string would give a character index.
    auto word = static_cast<guint>(excerpt->get_text().raw().find("garden"));
    bool background = false;
    // Stays at 1 when no alpha attribute covers the word, and the comparison with a translucent
    // token then fails.
    double alpha = 1;
    PangoAttrList* attributes = pango_layout_get_attributes(gtk_label_get_layout(excerpt->gobj()));
    ASSERT_TRUE(attributes);
    // Pango hands out copies in a list of its own, so both the list and its elements are freed
    // after the loop.
    GSList* all = pango_attr_list_get_attributes(attributes);
    for (GSList* at = all; at; at = at->next) {
        auto* attribute = static_cast<PangoAttribute*>(at->data);
        // Passes over attributes that do not cover the whole word; 6 is the length of "garden".
        if (attribute->start_index > word || attribute->end_index < word + 6) continue;
        if (attribute->klass->type == PANGO_ATTR_BACKGROUND) background = true;
        // Pango keeps alpha as a 16-bit value, so 65535 means opaque.
        if (attribute->klass->type == PANGO_ATTR_BACKGROUND_ALPHA)
            alpha = reinterpret_cast<PangoAttrInt*>(attribute)->value / 65535.0;
    }
    g_slist_free_full(all, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
    EXPECT_TRUE(background) << "the matched word is marked";
    EXPECT_NEAR(alpha, VeskColor{VeskColor::Token::selection}.resolved(DesignSystem::shared().appearance()).alpha, 0.01);
    screenshot(view, "history-recall");
}

// Beside the wall of a 1200-point window, also at the largest text size, everything the two columns
// show stays inside the view: a wider child would be drawn past the window's edge.
TEST_F(HistoryViewTest, BothColumnsFitTheViewAtEveryTextSize) {
    browse();
    auto textSize = [](double factor) { Preferences::shared().setJson(DesignSystem::kTextScaleKey, Json(factor)); };
    // Puts the text size back to 1 when the test ends, also when an ASSERT returns early. The
    // preference is shared by the process, so later tests would otherwise run with large text.
    struct Reset {
        std::function<void(double)> textSize;
        ~Reset() { textSize(1.0); }
    } reset{textSize};
    for (double factor : {1.0, 1.3}) {
        for (int width : {900, 940}) {
            SCOPED_TRACE(::testing::Message() << factor << " at " << width);
            // The size is set before the view is made, so the view is built and laid out with it
            // from the start.
            textSize(factor);
            auto& view = makeView(width);
            history().query.set("garden");
            view.recall()->submit();
            ASSERT_TRUE(runUntil([&] { return shownLabels(view.recall()->results()).find("1 page matches") != std::string::npos; }));
            ASSERT_TRUE(testing::paintedFrames(view));
            // Gathers all widgets that stick out, so that one failure names each of them with its
            // type and its right edge.
            std::string outside;
            for (auto* each : testing::all<Gtk::Widget>(view)) {
                graphene_rect_t box;
                // Hidden widgets have no place in the view and are passed over.
                if (!each->get_mapped() || !gtk_widget_compute_bounds(each->gobj(), view.gobj(), &box)) continue;
                // Only the right edge is looked at, and half a point allows for fractions.
                if (box.origin.x + box.size.width > width + 0.5)
                    outside += std::string(G_OBJECT_TYPE_NAME(each->gobj())) + " ends at " +
                               std::to_string(box.origin.x + box.size.width) + "; ";
            }
            EXPECT_EQ(outside, "");
            screenshot(view, "history-" + std::to_string(width) + "-" + std::to_string(static_cast<int>(factor * 100)));
        }
    }
}

// The narrowest card, beside the threads panel: the day alone, and nothing of it past the edge.
TEST_F(HistoryViewTest, TheDayFitsTheCardBesideTheThreadsPanel) {
    browse();
    auto textSize = [](double factor) { Preferences::shared().setJson(DesignSystem::kTextScaleKey, Json(factor)); };
    // Restores the shared text size on each way out of the test.
    struct Reset {
        std::function<void(double)> textSize;
        ~Reset() { textSize(1.0); }
    } reset{textSize};
    for (double factor : {1.0, 1.3}) {
        // Both widths lie below the 760 from which the find-a-page column stands beside the day,
        // so the day has the whole width to itself.
        for (int width : {520, 600}) {
            SCOPED_TRACE(::testing::Message() << factor << " at " << width);
            textSize(factor);
            auto& view = makeView(width);
            ASSERT_TRUE(runUntil([&] { return !view.columns().wide; }));
            ASSERT_TRUE(testing::paintedFrames(view));
            std::string outside;
            for (auto* each : testing::all<Gtk::Widget>(view)) {
                graphene_rect_t box;
                if (!each->get_mapped() || !gtk_widget_compute_bounds(each->gobj(), view.gobj(), &box)) continue;
                if (box.origin.x + box.size.width > width + 0.5)
                    outside += std::string(G_OBJECT_TYPE_NAME(each->gobj())) + " ends at " +
                               std::to_string(box.origin.x + box.size.width) + "; ";
            }
            EXPECT_EQ(outside, "");
            screenshot(view, "history-beside-panel-" + std::to_string(width) + "-" +
                                 std::to_string(static_cast<int>(factor * 100)));
        }
    }
}

TEST_F(HistoryViewTest, AWrongTypedRecallModeReadsDescribe) {
    // The mode is stored as text. A number in its place must read as describe and not make the
    // column fail.
    preferences.setJson(RecallColumn::kModeKey, Json(42));
    HistoryRowContext rows;
    // The column is made on its own and told that an agent is ready, which is why its placeholder
    // asks for a description.
    auto* column = Gtk::make_managed<RecallColumn>(history(), IntelligenceAvailability::ready, rows, nullptr,
                                                   RecallColumn::ShowInDay{}, preferences);
    show(*column, 420, 600);
    EXPECT_EQ(column->mode(), history_screen::RecallMode::describe);
    EXPECT_EQ(column->placeholder(), "Describe it: what it showed, where you found it, roughly when");
    EXPECT_FALSE(preferences.contains("VeskSettingsPane"));
    // Choosing a mode writes it as text over the wrong value.
    column->chooseMode(history_screen::RecallMode::exact);
    EXPECT_EQ(preferences.get<std::string>(RecallColumn::kModeKey, ""), "exact");
}

TEST_F(HistoryViewTest, CopyLinkGivesTheExactAddressAndAScriptLineOpensNothing) {
    // The address has a query, a percent-encoded letter and a fragment; each of them would show if
    // copying rewrote the address.
    browse({"https://a.example/path?q=1&x=%C3%A9#part"});
    // A day file written by something else holds a script address.
    std::optional<std::filesystem::path> file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.path().extension() == ".jsonl" && entry.path().parent_path().filename() == "history") file = entry.path();
    }
    ASSERT_TRUE(file);
    // The file's own first line serves as the pattern, so the added entry has the fields that the
    // reader expects. It gets a new id, which keeps it apart from the visit it was made from.
    std::string line = testing::readFile(*file);
    line = line.substr(0, line.find('\n'));
    Json foreign = Json::parse(line);
    foreign["id"] = newUUID();
    foreign["url"] = "javascript:alert(document.cookie)";
    foreign["title"] = "Script";
    testing::writeFile(*file, testing::readFile(*file) + foreign.dump() + "\n");
    history().reload();
    ASSERT_TRUE(runUntil([&] { return history().visits.get().size() == 2; }));

    auto& view = makeView();
    // The order of the two visits is not assumed; the scheme tells them apart.
    const HistoryVisit page = history().visits.get().front().url.starts_with("https") ? history().visits.get().front()
                                                                                      : history().visits.get().back();
    // Opening a page leaves History for the page; the script line leaves everything as it was.
    browser.model->toggleSurface(BrowserSurface::history);
    auto tabs = browser.model->tabs.get().size();
    for (const auto& visit : history().visits.get()) {
        // Opens the script entry alone at first, since the page would change the surface and add
        // nothing to this check.
        if (visit.id != page.id) view.rowActions().open(visit);
    }
    EXPECT_EQ(browser.model->surface.get(), BrowserSurface::history) << "the script line opens nothing";
    EXPECT_EQ(browser.model->tabs.get().size(), tabs);
    view.rowActions().open(page);
    EXPECT_EQ(browser.model->surface.get(), BrowserSurface::browse);

    ASSERT_TRUE(runUntil([&] { return view.rowWidget("loose:" + page.id) != nullptr; }));
    Gtk::Button* row = nullptr;
    for (auto* each : testing::all<Gtk::Button>(*view.rowWidget("loose:" + page.id)))
        if (each->has_css_class("vesk-history-page")) row = each;
    ASSERT_TRUE(row);
    // Runs the copy action on the row. The clipboard is then read by another process, so the text
    // must really be on offer outside this program.
    ASSERT_TRUE(row->activate_action("visit.copy"));
    EXPECT_EQ(clipboardAsXclipReadsIt(), page.url);
}

}  // namespace
}  // namespace vesk
