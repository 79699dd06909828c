// The comparison grid, its cells and column titles, and the panel's comparison header, in real
// windows over a workspace: widths, the sticky label column, the edge fade, keys, column requests.
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "core/agents/fake_tools.h"
#include "core/base/identifiers.h"
#include "core/browser/window_fixture.h"
#include "core/comparison/fake_comparison_pages.h"
#include "core/wording/calendar.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "comparison_workspace.h"
#include "ui/comparison/comparison_cell.h"
#include "ui/comparison/comparison_header.h"
#include "ui/comparison/comparison_section.h"
#include "ui/comparison/comparison_table.h"
#include "ui/design/appearance_settings.h"

namespace vesk {
namespace {

using testing::runUntil;
using Position = ComparisonGrid::Position;
using Activity = TabComparisonModel::Activity;

// Sends a key to the widget's own key handlers, as a key press on it would.
bool press(Gtk::Widget& widget, guint key) {
    // The list holds the controllers attached to the widget itself and not those of its parents,
    // so a key handled further up gives false here.
    auto controllers = widget.observe_controllers();
    for (guint i = 0; i < controllers->get_n_items(); ++i) {
        // Getting an item from a list model hands over a reference, which is why each one is
        // released below, before a possible return.
        auto* item = G_OBJECT(g_list_model_get_item(controllers->gobj(), i));
        gboolean handled = FALSE;
        // The handler gets a key code of 0 and no modifiers, and its answer is written into the
        // flag. The first controller that takes the key ends the search, as with a real key press.
        if (GTK_IS_EVENT_CONTROLLER_KEY(item)) g_signal_emit_by_name(item, "key-pressed", key, 0u, GdkModifierType(0), &handled);
        g_object_unref(item);
        if (handled) return true;
    }
    return false;
}

// Where a widget's border box lies in `within`.
graphene_rect_t bounds(Gtk::Widget& widget, Gtk::Widget& within) {
    // The call fails when the two widgets share no common root, so a widget that has been taken
    // out of the window shows up as a failed check.
    graphene_rect_t out;
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), within.gobj(), &out));
    return out;
}
double height(Gtk::Widget& widget) { return bounds(widget, widget).size.height; }

// Gives the tests up to four open pages, comparisons of a chosen number of columns and a table of
// a chosen width. The workspace comes from the base class and the widgets go into one padded box.
class ComparisonViews : public ::testing::Test, protected testing::ComparisonWorkspace {
protected:
    ComparisonViews() {
        for (const char* name : {"shop", "store", "mart", "depot"}) browser.page(name);
        paper.add_css_class("vesk-paper");
        paper.set_margin_start(16);
        paper.set_margin_end(16);
        window.set_child(paper);
    }
    ~ComparisonViews() override { window.destroy(); }
    // A comparison of the first `columns` tabs with two rows.
    Comparison comparison(int columns) {
        // At most four columns, as many as there are page names. Two columns give T1 for shop and
        // T2 for store; the Price row then holds "$Price" with the quote "Price of it" in both
        // cells.
        Comparison made{.id = newUUID(), .subject = "Laptops", .summary = "Store is cheaper", .createdAt = now()};
        const char* names[] = {"shop", "store", "mart", "depot"};
        for (int i = 0; i < columns; ++i) {
            const std::string ref = "T" + std::to_string(i + 1);
            made.tabs.push_back({ref, browser.id(names[i]), std::string("https://") + names[i] + ".example/", names[i], false, std::nullopt});
        }
        for (const char* label : {"Price", "Weight"}) {
            Comparison::Row row{label, {}};
            for (const auto& tab : made.tabs) row.cells.push_back({tab.ref, std::string("$") + label, std::string(label) + " of it"});
            made.rows.push_back(row);
        }
        return made;
    }
    ThreadContext context() { return ThreadContext{workspace.get(), browser.model, nullptr, ThreadTextSize{13, 19}, {}}; }
    // A table of the comparison, `width` wide, on screen.
    ComparisonTable& table(const Comparison& shown, int width, bool skeleton = false, bool shell = false) {
        // Each call starts another comparison in the hub and points the fixture's thread id at it.
        // Tests that make two tables therefore talk to the second one afterwards.
        threadID = workspace->hub().startComparison(shown, AgentProvider::claude);
        auto* made = Gtk::make_managed<ComparisonTable>(context(), threadID, workspace->comparisons());
        made->show(shown, skeleton, shell);
        // The size request is a lower bound; together with the start alignment, and without
        // expanding, it becomes the exact width that the wait below looks for.
        made->set_size_request(width, -1);
        made->set_hexpand(false);
        made->set_halign(Gtk::Align::START);
        paper.append(*made);
        // The 64 extra pixels cover the box's two margins of 16 and leave some room to spare.
        window.set_default_size(width + 64, 400);
        window.present();
        EXPECT_TRUE(runUntil([&] { return made->get_mapped() && made->get_width() == width; }));
        return *made;
    }

    testing::Window browser{"shop store mart depot"};
    std::string threadID;
    Gtk::Window window;
    Gtk::Box paper{Gtk::Orientation::VERTICAL, 0};
};

TEST_F(ComparisonViews, ColumnsShareTheWidthScrollUnderTheLabelsAndFadeAtTheEdge) {
    {
        ComparisonTable& one = table(comparison(1), 600);
        // The label column takes 112 of the 600, and the single column gets the remaining 488.
        EXPECT_DOUBLE_EQ(one.columnWidth(), 488);
        EXPECT_EQ(bounds(*one.cell({0, 0}), one).size.width, 488);
        EXPECT_FALSE(one.fading());
        // Removing the table ends its life, so the reference is kept in a scope of its own and the
        // next table stands alone in the box.
        paper.remove(one);
    }
    ComparisonTable& three = table(comparison(3), 400);
    // An equal share would be (400 - 112) / 3 = 96, which is below the minimum of 132. The columns
    // keep the minimum and the table scrolls instead.
    EXPECT_DOUBLE_EQ(three.columnWidth(), 132) << "not 96";
    EXPECT_TRUE(three.fading());
    testing::shoot(three, "comparison-grid-fade");
    auto adjustment = three.scroller().get_hadjustment();
    // The content is 112 + 3 × 132 = 508 wide. The range has to reach that before the end can be
    // worked out from it on the next line.
    ASSERT_TRUE(runUntil([&] { return adjustment->get_upper() >= 112 + 3 * 132; }));
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(runUntil([&] { return !three.fading(); })) << "scrolled to its end";
    // The end of the scroll is 508 - 400 = 108, which moves the first column's left edge from 112
    // to 4, partly under the labels.
    EXPECT_DOUBLE_EQ(three.scroll(), 112 + 3 * 132 - 400);
    ASSERT_TRUE(runUntil([&] { return bounds(*three.columnHead(0), three).origin.x == 112 - three.scroll(); })) << "the columns moved";
    EXPECT_EQ(bounds(*three.rowLabel(1), three).origin.x, 0) << "the label column stays at the left edge";
    EXPECT_EQ(bounds(*three.rowLabel(1), three).size.width, 112);
    // GTK draws siblings in order, so the last child lies on top: the corner covers the column
    // titles that scroll beneath it.
    Gtk::Widget* corner = three.columnHead(0)->get_parent()->get_last_child();
    EXPECT_EQ(bounds(*corner, three).origin.x, 0) << "and so does the corner";
}

TEST_F(ComparisonViews, HeightsFollowTheRowsSkeletonAndShell) {
    Comparison shown = comparison(2);
    ComparisonTable& rows = table(shown, 500);
    const double header = height(*rows.columnHead(0));
    EXPECT_GE(header, 48);
    // The table is as high as its title row and its two value rows together, with no gaps between
    // them.
    EXPECT_EQ(rows.get_height(), header + height(*rows.cell({0, 0})) + height(*rows.cell({1, 0})));
    // The same table is shown again with other flags, so the placeholders replace the rows of a
    // live view.
    rows.show(shown, true, false);
    ASSERT_TRUE(runUntil([&] { return rows.get_height() == height(*rows.columnHead(0)) + 136; })) << "four placeholder rows of 34";
    testing::shoot(rows, "comparison-skeleton");
    EXPECT_FALSE(rows.cell({0, 0})) << "placeholders are no cells";
    shown.rows.clear();
    // The tab is named in the message by the host of its address and not by its title, hence
    // store.example and not store.
    shown.tabs[1].failed = true;
    // The shell is the table before its first answer: titles and row frame without values. A tab
    // that could not be read shows its message and its reload button there.
    rows.show(shown, false, true);
    ASSERT_TRUE(runUntil([&] { return testing::showsLabel(rows, "Couldn’t read store.example."); }));
    EXPECT_TRUE(testing::showsLabel(rows, "Reload tab"));
    EXPECT_FALSE(rows.cell({0, 0})) << "the shell has no value cells";
}

TEST_F(ComparisonViews, ArrowsMoveTheCursorReturnShowsTheSourceEscapeHandsOverToTheReply) {
    ComparisonTable& shown = table(comparison(2), 500);
    ComparisonCellView* start = shown.cell({0, 0});
    ASSERT_TRUE(start);
    // Positions are row first, then column, both from zero. The key counts as handled even though
    // the cell is in the top row and the cursor has nowhere to go.
    EXPECT_TRUE(press(*start, GDK_KEY_Up)) << "no cursor yet: from the cell's own place";
    EXPECT_EQ(shown.cursor(), (Position{0, 0}));
    EXPECT_TRUE(press(*shown.cell({0, 0}), GDK_KEY_Left));
    EXPECT_EQ(shown.cursor(), (Position{0, 0})) << "no wrapping at the edge";
    // The cell is fetched by position for each key, since moving the cursor may change the cells
    // shown. From {0, 0}, Down gives {1, 0} and Right then gives {1, 1}.
    press(*shown.cell({0, 0}), GDK_KEY_Down);
    press(*shown.cell({1, 0}), GDK_KEY_Right);
    EXPECT_EQ(shown.cursor(), (Position{1, 1}));
    EXPECT_TRUE(shown.cell({1, 1})->focused()) << "the cursor's cell shows the ring";
    EXPECT_FALSE(shown.cell({0, 0})->focused());
    testing::shoot(shown, "comparison-grid-cursor");
    press(*shown.cell({1, 1}), GDK_KEY_Down);
    press(*shown.cell({1, 1}), GDK_KEY_Right);
    EXPECT_EQ(shown.cursor(), (Position{1, 1})) << "stays at the last row and column";

    // Emits the signal that Return leads to on a button, so the test does not depend on the window
    // having the keyboard focus.
    g_signal_emit_by_name(shown.cell({1, 1})->gobj(), "activate");
    ASSERT_TRUE(runUntil([&] { return pages->highlights.size() == 1; })) << "Return shows the cell's source";
    // Position {1, 1} is the Weight row and the store column, so both the quote and the selected
    // tab follow from the cursor.
    EXPECT_EQ(pages->highlights[0].quote, "Weight of it");
    EXPECT_EQ(browser.selectedName(), "store");

    EXPECT_TRUE(press(*shown.cell({1, 1}), GDK_KEY_Escape));
    EXPECT_FALSE(shown.cursor());
    // The reply box is outside this table, so the request goes through the navigator and carries
    // the thread's id.
    EXPECT_EQ(workspace->threadsNavigator().replyFocus.get(), threadID)
        << "the reply box is asked to take the keyboard";
}

TEST_F(ComparisonViews, AColumnRequestScrollsItsColumnInOnlyForItsThread) {
    ComparisonTable& shown = table(comparison(4), 400);
    auto adjustment = shown.scroller().get_hadjustment();
    // Four columns make 112 + 4 × 132 = 640 of content in a width of 400, which leaves 240 to
    // scroll. The requests need that range to be in place.
    ASSERT_TRUE(runUntil([&] { return adjustment->get_upper() >= 112 + 4 * 132; }));
    auto& model = workspace->comparisons();
    model.columnRequest.set(TabComparisonModel::ColumnRequest{newUUID(), 3, newUUID()});
    // Columns count from zero, so 4 is one past the last of the four.
    model.columnRequest.set(TabComparisonModel::ColumnRequest{threadID, 4, newUUID()});
    // A full layout and drawing gives a wrongly accepted request the time to show before the
    // position is checked.
    ASSERT_TRUE(testing::laidOutAndDrawn(shown));
    EXPECT_EQ(adjustment->get_value(), 0) << "another thread's, or a column outside the table";
    model.columnRequest.set(TabComparisonModel::ColumnRequest{threadID, 2, newUUID()});
    // The third column ends at 112 + 3 × 132 = 508, so 108 is the smallest scroll that brings all
    // of it into view at a width of 400. The half pixel allows for rounding on the way.
    ASSERT_TRUE(runUntil([&] { return std::abs(adjustment->get_value() - (112 + 3 * 132 - 400)) < 0.5; }))
        << "the third column's trailing edge at the visible edge";
    adjustment->set_value(0);
    // Same thread and same column, but a new id as the last field makes the value differ from the
    // one before, so it counts as a new request.
    model.columnRequest.set(TabComparisonModel::ColumnRequest{threadID, 2, newUUID()});
    ASSERT_TRUE(runUntil([&] { return std::abs(adjustment->get_value() - (112 + 3 * 132 - 400)) < 0.5; })) << "a repeated request scrolls again";
}

TEST(ComparisonCellView, ShowsSpeaksAndSpringsAsTheCellSays) {
    const Date now = vesk::now();
    using Cell = Comparison::Cell;
    struct Case {
        Cell cell;
        std::string shown, spoken;
    };
    // The last field of a cell is its earlier value. With a current value the old one is shown
    // before an arrow and also spoken; without one it is spoken but not shown.
    const Case cases[] = {
        {Cell{"T1"}, "Not stated", "Price, Shop, Not stated"},
        {Cell{"T1", "$899", "Price $899", false, "$999"}, "$999 → $899", "Price, Shop, $899, was $999"},
        {Cell{"T1", std::nullopt, std::nullopt, false, "$999"}, "Not stated", "Price, Shop, Not stated, was $999"},
    };
    for (const auto& each : cases) {
        ComparisonCellView::Inputs inputs{each.cell, "Price", "Shop"};
        EXPECT_EQ(ComparisonCellView::spoken(inputs), each.spoken);
        auto* view = Gtk::make_managed<ComparisonCellView>(inputs, [] {});
        EXPECT_EQ(view->shownText(), each.shown);
        // The tooltip gives the quote, so a cell without a quote must have none.
        EXPECT_EQ(view->get_tooltip_text().empty(), !each.cell.quote);
        // A new widget has a floating reference. Taking it over and releasing it destroys this
        // one, which never got a parent that would do so.
        g_object_ref_sink(view->gobj());
        g_object_unref(view->gobj());
    }
    const Cell changed{"T1", "$899", "Price $899", false, "$999"};
    using namespace std::chrono_literals;
    // The stamp is due for less than five seconds after the refresh: 4.9 seconds is inside,
    // exactly 5 is already outside. It also needs an earlier value, a known refresh time and
    // motion that is not reduced.
    EXPECT_TRUE(ComparisonCellView::stamps(changed, now - 4.9s, now, false));
    EXPECT_FALSE(ComparisonCellView::stamps(changed, now - 5s, now, false));
    EXPECT_FALSE(ComparisonCellView::stamps(changed, now - 1s, now, true)) << "Reduce Motion";
    EXPECT_FALSE(ComparisonCellView::stamps(Cell{"T1", "$899"}, now - 1s, now, false)) << "no previous value";
    EXPECT_FALSE(ComparisonCellView::stamps(changed, std::nullopt, now, false));

    Gtk::Window window;
    // Turns motion on whatever the desktop is set to, as the animation below would otherwise not
    // run on some machines.
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = false});
    // The refresh time is the one taken at the start of the test, so the cell has to be on screen
    // within five seconds of that.
    auto* view = Gtk::make_managed<ComparisonCellView>(ComparisonCellView::Inputs{changed, "Price", "Shop", false, now}, [] {});
    window.set_child(*view);
    window.present();
    ASSERT_TRUE(runUntil([&] { return view->get_mapped(); }));
    // Either sign is enough: the stamp may be waiting for its first frame, with the scale still at
    // 1, or be in full swing.
    EXPECT_TRUE(view->stamping() || view->scale() != 1) << "springs once on screen right after a refresh";
    EXPECT_TRUE(runUntil([&] { return !view->stamping(); }));
    EXPECT_DOUBLE_EQ(view->scale(), 1);
    AppearanceSettings::shared().setOverride(std::nullopt);
    window.destroy();
}

// Two lines of 16 make a limit of 32. The text is measured at its full height, and whatever goes
// beyond the limit is cut and faded.
TEST(FadingLines, ClampsToItsLinesAndFadesOnlyWhenTextGoesOn) {
    struct Case {
        std::string text;
        bool fades;
    };
    const std::string longText = "A title long enough to wrap over three or more lines in a narrow column of the table";
    for (const auto& each : {Case{longText, true}, Case{"Short", false}}) {
        Gtk::Window window;
        auto* lines = Gtk::make_managed<FadingLines>(each.text, 16, 2);
        // Without this the window would stretch the widget to its own height of 200 and the
        // clamped height could not be seen.
        lines->set_valign(Gtk::Align::START);
        window.set_child(*lines);
        window.set_default_size(120, 200);
        window.present();
        ASSERT_TRUE(runUntil([&] { return lines->get_mapped() && lines->natural() > 0; }));
        EXPECT_EQ(lines->get_width(), 120);
        EXPECT_EQ(lines->natural() > 33, each.fades) << each.text;
        // The height is the text's own, rounded up and held between one line and two. A natural
        // height of 48 gives 32, and one of 15.2 gives 16.
        EXPECT_EQ(lines->get_height(), std::min(32, std::max(16, static_cast<int>(std::ceil(lines->natural()))))) << each.text;
        EXPECT_EQ(lines->fading(), each.fades) << each.text;
        EXPECT_EQ(lines->get_has_tooltip(), each.fades) << "the whole text as tooltip only when cut";
        window.destroy();
    }
}

TEST_F(ComparisonViews, NoticesStackWhenNarrowAndTheFooterReachesBeyondTheSection) {
    Comparison shown = comparison(2);
    // A comparison without rows and without running work shows a notice in place of its table.
    shown.rows.clear();
    threadID = workspace->hub().startComparison(shown, AgentProvider::claude);
    auto* section = Gtk::make_managed<ComparisonSection>(context(), threadID, workspace->comparisons());
    paper.append(*section);
    window.set_default_size(900, 400);
    window.present();
    // The section may replace its notice when the width or the activity changes, so the tests ask
    // for the current one and allow for null.
    auto notice = [&] { return testing::first<ComparisonNotice>(*section); };
    ASSERT_TRUE(runUntil([&] { return notice() && notice()->get_mapped(); }));
    EXPECT_TRUE(notice()->wide()) << "one line at 900";
    window.set_default_size(300, 400);
    ASSERT_TRUE(runUntil([&] { return notice() && !notice()->wide(); })) << "stacked at 300";

    window.set_default_size(700, 400);
    auto map = workspace->comparisons().activity.get();
    map[threadID] = Activity::reading(2);
    workspace->comparisons().activity.set(map);
    // The footer appears with the reading activity. A width above zero shows that it has been laid
    // out, which the bounds below depend on.
    ASSERT_TRUE(runUntil([&] { return section->footer() && section->footer()->get_width() > 0; }));
    EXPECT_EQ(bounds(*section->footer(), *section).origin.x, -8);
    // It starts 8 to the left of the section and is 16 wider, so it reaches 8 beyond on either
    // side.
    EXPECT_EQ(bounds(*section->footer(), *section).size.width, section->get_width() + 16);
    EXPECT_FALSE(section->summary().get_reveal_child()) << "no summary while reading";
}

TEST_F(ComparisonViews, TheHeaderStacksFaviconsCountsPagesAndRevealsColumns) {
    Comparison shown = comparison(4);
    // The table's own creation time serves as the current time, so its age is zero and the wording
    // does not depend on how long the test takes.
    const Date at = shown.createdAt;
    const Calendar calendar = Calendar::current();
    EXPECT_EQ(ComparisonHeader::meta(shown, false, at, calendar), "4 pages · Compared just now");
    EXPECT_EQ(ComparisonHeader::meta(shown, true, at, calendar), "4 pages") << "working";
    Comparison one = comparison(1);
    EXPECT_EQ(ComparisonHeader::meta(one, false, one.createdAt + std::chrono::minutes(5), calendar), "1 page · Compared 5\u00A0min ago");
    Comparison empty = shown;
    empty.rows.clear();
    // Without rows there is no table whose age could be given, so the page count stands alone, as
    // it does while work is running.
    EXPECT_EQ(ComparisonHeader::meta(empty, false, at, calendar), "4 pages") << "before the first table";
    EXPECT_EQ(StackedFavicons::host("https://shop.example/a"), "shop.example");
    // Text that has no host in it comes back unchanged, so there is still something to show.
    EXPECT_EQ(StackedFavicons::host("not an address"), "not an address");

    threadID = workspace->hub().startComparison(shown, AgentProvider::claude);
    auto* slot = Gtk::make_managed<ComparisonHeaderSlot>(context(), *workspace->hub().thread(threadID), workspace->comparisons());
    paper.append(*slot);
    window.set_default_size(420, 200);
    window.present();
    ComparisonHeader& header = slot->header();
    ASSERT_TRUE(runUntil([&] { return header.favicons() && header.favicons()->get_width() > 0; }));
    testing::shoot(header, "comparison-header");
    ASSERT_TRUE(header.favicons());
    // Four tabs, but the stack stops at three icons; the count in the text still says four.
    EXPECT_EQ(header.favicons()->count(), 3);
    // The first icon is 14 wide and each of the two others adds 6, as it lies partly under or over
    // its neighbour.
    EXPECT_EQ(header.favicons()->get_width(), 26) << "14 + 2 × 6";
    EXPECT_EQ(header.titleText(), "Laptops");
    EXPECT_TRUE(header.showsGlyph());
    auto* second = dynamic_cast<Gtk::Button*>(header.favicons()->favicon(1));
    ASSERT_TRUE(second) << "with rows the favicons are buttons";
    EXPECT_EQ(second->get_tooltip_text(), "Show store.example");
    // The favicon does not reach for the table itself. It leaves a request in the shared model,
    // and the table of that thread scrolls to the column.
    g_signal_emit_by_name(second->gobj(), "clicked");
    const auto request = workspace->comparisons().columnRequest.get();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->thread, threadID);
    EXPECT_EQ(request->column, 1);

    auto map = workspace->comparisons().activity.get();
    map[threadID] = Activity::reading(4);
    workspace->comparisons().activity.set(map);
    // Read with no wait in between: the header follows the activity as soon as it is set.
    EXPECT_EQ(header.metaText(), "4 pages") << "while working";
    EXPECT_EQ(header.titleText(), "Laptops");

    // Hands the slot a changed copy of the thread, while the hub keeps its rows. The same header
    // has to go back to the look it has before a first answer.
    slot->setThread([&] {
        AgentThread thread = *workspace->hub().thread(threadID);
        thread.comparison->rows.clear();
        return thread;
    }());
    EXPECT_EQ(header.titleText(), "Compare 4 tabs");
    EXPECT_FALSE(header.showsGlyph());
    EXPECT_FALSE(dynamic_cast<Gtk::Button*>(header.favicons()->favicon(0))) << "no rows: plain images";
}

// Views a closing thread panel leaves behind for a turn: their clicks, keys and focus reach a
// model that went with the workspace.
TEST_F(ComparisonViews, ATableAndHeaderThatOutliveTheWorkspaceLeaveTheModelAlone) {
    Comparison shown = comparison(3);
    // A failed tab brings the reload button into a table that has rows, so cells, titles and
    // reload can be tested on one table.
    shown.tabs[2].failed = true;
    ComparisonTable& grid = table(shown, 640);
    auto* slot = Gtk::make_managed<ComparisonHeaderSlot>(context(), *workspace->hub().thread(threadID), workspace->comparisons());
    paper.append(*slot);
    ASSERT_TRUE(runUntil([&] { return slot->header().favicons() && slot->header().favicons()->get_mapped(); }));
    Gtk::Button* reload = nullptr;
    for (auto* button : testing::all<Gtk::Button>(grid))
        if (testing::showsLabel(*button, "Reload tab")) reload = button;
    // The controls are all found before the workspace goes, so the clicks below reach views that
    // were built while it existed.
    ASSERT_TRUE(reload && grid.cell({0, 1}) && grid.columnHead(1));
    auto* favicon = dynamic_cast<Gtk::Button*>(slot->header().favicons()->favicon(1));
    ASSERT_TRUE(favicon);
    // A copy, since the hub that holds the thread goes with the workspace and the slot is given
    // this thread afterwards.
    const AgentThread thread = *workspace->hub().thread(threadID);
    const std::string selected = browser.selectedName();

    // Work in progress is cancelled first, and then the workspace is destroyed while the widgets
    // stay in the window.
    workspace->comparisons().cancelAll();
    workspace.reset();
    for (Gtk::Widget* clicked : std::vector<Gtk::Widget*>{grid.columnHead(1), grid.cell({0, 1}), reload, favicon})
        g_signal_emit_by_name(clicked->gobj(), "clicked");
    grid.cell({0, 0})->grab_focus();
    // The key is still taken as handled: leaving the grid is the table's own business, and just
    // the request for the reply box has nowhere to go.
    EXPECT_TRUE(press(*grid.cell({0, 0}), GDK_KEY_Escape));
    slot->setThread(thread);
    // Runs what the clicks, the focus and the new thread have queued, so that late callbacks also
    // fall within the test.
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(browser.selectedName(), selected) << "no tab was shown for the gone model";
}

}  // namespace
}  // namespace vesk
