// The comparison section in a real window over a workspace: the stored table as cells that show
// their sources, the copy button, and the notices and reading line the model's activity asks for.
#include <gtkmm/button.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "core/agents/fake_tools.h"
#include "core/base/identifiers.h"
#include "core/browser/window_fixture.h"
#include "core/comparison/fake_comparison_pages.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "comparison_workspace.h"
#include "ui/comparison/comparison_cell.h"
#include "ui/comparison/comparison_section.h"
#include "ui/comparison/comparison_table.h"
#include "ui/design/appearance_settings.h"

namespace vesk {
namespace {

using testing::all;
using testing::runUntil;
using Activity = TabComparisonModel::Activity;

// Finds a button by a label inside it. Buttons that are not on screen are passed over, so a hidden
// button with the same text does not count and null can mean either hidden or absent.
Gtk::Button* buttonNamed(Gtk::Widget& root, const std::string& text) {
    for (auto* button : all<Gtk::Button>(root))
        if (testing::showsLabel(*button, text) && button->is_drawable()) return button;
    return nullptr;
}

// Stores a finished comparison in the hub and shows its section in a window. Tests then change the
// model's activity or the stored comparison and watch the section follow.
class ComparisonSectionTest : public ::testing::Test, protected testing::ComparisonWorkspace {
protected:
    ComparisonSectionTest() {
        browser.page("shop");
        browser.page("store");
        Comparison table{.id = newUUID(), .subject = "Laptops", .summary = "Store is cheaper and lighter overall",
                         .tabs = {{"T1", browser.id("shop"), "https://shop.example/", "Shop", false, std::nullopt},
                                  {"T2", browser.id("store"), "https://store.example/", "Store", false, std::nullopt}},
                         .rows = {{"Price", {{"T1", "$899", "Price $899", false, "$999"}, {"T2", "$799", "Price $799"}}},
                                  {"Weight", {{"T1"}, {"T2", "1.1 kg", "Weight 1.1 kg"}}}},
                         .createdAt = now()};
        threadID = workspace->hub().startComparison(table, AgentProvider::claude);
        section = Gtk::make_managed<ComparisonSection>(
            ThreadContext{workspace.get(), browser.model, nullptr, ThreadTextSize{13, 19}, {}}, threadID, workspace->comparisons());
        window.set_default_size(520, 360);
        paper.add_css_class("vesk-paper");
        paper.add_css_class("vesk-transcript");
        paper.append(*section);
        window.set_child(paper);
        window.present();
        runUntil([&] { return section->get_mapped(); });
    }
    // Destroys the window while the fixture's other members still exist, since the section in it
    // works on them.
    ~ComparisonSectionTest() override { window.destroy(); }
    // Changes a copy of the map and sets it as a whole, which is what tells the observers. Entries
    // of other threads are kept, and no activity means no entry.
    void setActivity(std::optional<Activity> activity) {
        auto map = workspace->comparisons().activity.get();
        if (activity) map[threadID] = *activity;
        else map.erase(threadID);
        workspace->comparisons().activity.set(map);
    }
    void shoot(const std::string& name) { testing::shoot(paper, name); }

    testing::Window browser{"shop store"};
    std::string threadID;
    Gtk::Window window;
    Gtk::Box paper{Gtk::Orientation::VERTICAL, 0};
    ComparisonSection* section = nullptr;
};

TEST_F(ComparisonSectionTest, ShowsTheTableAndACellShowsItsSource) {
    // The stored summary has a plain space before its last word and the shown one has a no-break
    // space, so the last word does not end up alone on a line.
    EXPECT_TRUE(testing::showsLabel(*section, "Store is cheaper and lighter\u00A0overall"));
    EXPECT_TRUE(testing::showsLabel(*section, "Not stated"));
    EXPECT_TRUE(testing::showsLabel(*section, "1.1 kg"));
    EXPECT_TRUE(runUntil([&] { return section->caption().starts_with("Compared "); }));
    shoot("comparison-table");

    Gtk::Button* cell = buttonNamed(*section, "$799");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->get_tooltip_text(), "“Price $799”");
    // The $799 cell belongs to T2, so the click has to select the store tab before the quote is
    // highlighted in its page.
    g_signal_emit_by_name(cell->gobj(), "clicked");
    EXPECT_EQ(browser.selectedName(), "store");
    ASSERT_TRUE(runUntil([&] { return pages->highlights.size() == 1; }));
    EXPECT_EQ(pages->highlights[0].quote, "Price $799");
    // Looks the cell up afresh at each poll, as the table may have been built again since the
    // click. The earlier pointer is not relied on.
    ASSERT_TRUE(runUntil([&] {
        auto* shown = dynamic_cast<ComparisonCellView*>(buttonNamed(*section, "$799"));
        return shown && shown->focused();
    })) << "the cell whose source was shown keeps its ring";

    Gtk::Button* copy = buttonNamed(*section, "Copy as Markdown");
    ASSERT_TRUE(copy);
    // Other suites share the display's clipboard: a copy taken over meanwhile is made again.
    const std::string markdown = workspace->hub().thread(threadID)->comparison->markdown();
    std::optional<std::string> pasted;
    // An empty optional is unequal to the text, so the first pass runs in any case. Up to two more
    // follow if something else was on the clipboard.
    for (int attempt = 0; attempt < 3 && pasted != markdown; ++attempt) {
        if (attempt > 0) {
            // The button reads "Copied" for a while after a click, so a further attempt waits for
            // its first label to return.
            ASSERT_TRUE(runUntil([&] { return (copy = buttonNamed(*section, "Copy as Markdown")); }, 5000));
        }
        g_signal_emit_by_name(copy->gobj(), "clicked");
        ASSERT_TRUE(runUntil([&] { return buttonNamed(*section, "Copied") != nullptr; }));
        pasted.reset();
        // A flag of its own marks the end of the read, so the wait does not depend on what text
        // came back.
        bool read = false;
        section->get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
            pasted = section->get_clipboard()->read_text_finish(result);
            read = true;
        });
        ASSERT_TRUE(runUntil([&] { return read; }));
    }
    EXPECT_EQ(pasted, markdown);
    ASSERT_TRUE(runUntil([&] { return buttonNamed(*section, "Copy as Markdown") != nullptr; }, 5000)) << "back after 1.2 s";
}

TEST_F(ComparisonSectionTest, FollowsTheModelsActivity) {
    struct Case {
        const char* name;
        std::optional<Activity> activity;
        std::vector<std::string> shown;
        bool refreshEnabled;
    };
    // Each case follows on from the one before without a reset, so the section also has to take
    // away the notice of the previous case. Refresh is disabled only for the case in which pages
    // are being read.
    const Case cases[] = {
        {"refreshing", Activity::reading(2), {"Reading 2 pages…"}, false},
        {"failed", Activity{Activity::Kind::failed}, {"Couldn’t compare just now.", "Try again"}, true},
        {"sign in", Activity{Activity::Kind::signIn}, {"Sign in to Claude Code or Codex to compare tabs.", "Open Settings"}, true},
    };
    for (const auto& [name, activity, shown, refreshEnabled] : cases) {
        setActivity(activity);
        for (const auto& text : shown) EXPECT_TRUE(runUntil([&] { return testing::showsLabel(*section, text); })) << name << ": " << text;
        Gtk::Button* refresh = buttonNamed(*section, "Refresh");
        ASSERT_TRUE(refresh) << name;
        EXPECT_EQ(refresh->get_sensitive(), refreshEnabled) << name;
        shoot(std::string("comparison-") + name);
    }
    // The last case leaves its sign-in activity in place: that is a notice and not work, so the
    // caption goes on giving the table's age.
    EXPECT_EQ(section->caption(), "Compared just now") << "not working: the age of the table";
}

// A first comparison: the section shows while the pages are read, then the answer's summary
// sentence over its table.
TEST_F(ComparisonSectionTest, TheAnswersSummaryShowsOnceTheFirstTableArrives) {
    Comparison empty = *workspace->hub().thread(threadID)->comparison;
    // A new id makes this a comparison of its own beside the fixture's. The tabs are kept; the
    // rows and the summary are what the answer will bring.
    empty.id = newUUID();
    empty.rows.clear();
    empty.summary.reset();
    const std::string fresh = workspace->hub().startComparison(empty, AgentProvider::claude);
    auto map = workspace->comparisons().activity.get();
    map[fresh] = Activity::reading(2);
    // The activity is set before the section is built, so the section starts out in the reading
    // state.
    workspace->comparisons().activity.set(map);
    auto* first = Gtk::make_managed<ComparisonSection>(
        ThreadContext{workspace.get(), browser.model, nullptr, ThreadTextSize{13, 19}, {}}, fresh, workspace->comparisons());
    paper.prepend(*first);
    ASSERT_TRUE(runUntil([&] { return testing::showsLabel(*first, "Reading 2 pages…"); }));
    EXPECT_FALSE(first->summary().get_visible());

    // A copy, so that the update below does not read from one stored comparison while it changes
    // another.
    const Comparison answered = *workspace->hub().thread(threadID)->comparison;
    workspace->hub().updateComparison(fresh, [&](Comparison& stored) {
        stored.rows = answered.rows;
        stored.subject = answered.subject;
        stored.summary = answered.summary;
    });
    map.erase(fresh);
    // The rows are stored first and the activity ends second. In the other order the section would
    // for a moment have neither a reading line nor a table to show.
    workspace->comparisons().activity.set(map);
    EXPECT_TRUE(runUntil([&] {
        // The child counts as revealed when the opening transition is over, not when it starts, so
        // the height measured below is the final one.
        return first->summary().get_child_revealed() && testing::showsLabel(*first, "Store is cheaper and lighter\u00A0overall");
    })) << "the summary sentence over the table";
    graphene_rect_t line;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(first->summary().gobj()), GTK_WIDGET(first->gobj()), &line));
    // Guards against a summary that is marked as revealed but was given no room.
    EXPECT_GT(line.size.height, 10) << "laid out with its height";
}

// The section's widgets can live on after the workspace, with a timer still to fire. This test
// brings about both: the clicks and the copy button's reset come after the model is gone.
TEST_F(ComparisonSectionTest, ASectionThatOutlivesItsWorkspaceShowsNothingMore) {
    setActivity(Activity{Activity::Kind::failed});
    ASSERT_TRUE(runUntil([&] { return buttonNamed(*section, "Try again") != nullptr; }));
    Gtk::Button* copy = buttonNamed(*section, "Copy as Markdown");
    ASSERT_TRUE(copy);
    // Starts the copy button's reset timer while the workspace still exists, so that it comes due
    // afterwards.
    g_signal_emit_by_name(copy->gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return buttonNamed(*section, "Copied") != nullptr; }));
    // Running work is cancelled while the workspace can still be reached; the reset on the next
    // line then destroys it.
    workspace->comparisons().cancelAll();
    workspace.reset();
    // Its buttons still take clicks; the model they reached went with the workspace.
    for (const char* name : {"Try again", "Refresh"}) {
        Gtk::Button* button = buttonNamed(*section, name);
        ASSERT_TRUE(button) << name;
        g_signal_emit_by_name(button->gobj(), "clicked");
    }
    // Longer than the 1.2 seconds after which the label would change back, so the timer has fired
    // by the time of the last check.
    testing::spin(1500);  // the copy's reset comes due, with nothing left to read
    EXPECT_TRUE(buttonNamed(*section, "Copied")) << "left as it was";
}

}  // namespace
}  // namespace vesk
