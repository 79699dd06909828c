// The diff views in real windows: row or text layout by visible lines, capped hunks, the large
// text view's rows and paint, CRLF alignment, emphasis arriving late, and bad patches.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "core/diff/diff_cache.h"
#include "core/diff/word_diff.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/diff/diff_lines.h"
#include "ui/diff/diff_text_view.h"
#include "ui/diff/diff_view.h"

namespace vesk::testing {
namespace {

using Kind = DiffLine::Kind;

std::string hunk(int oldStart, int count, const std::string& prefix = "+", const std::string& text = "line") {
    std::string out = "@@ -" + std::to_string(oldStart) + ",0 +" + std::to_string(oldStart) + "," +
                      std::to_string(count) + " @@ f()\n";
    for (int i = 0; i < count; ++i) out += prefix + text + " " + std::to_string(i) + "\n";
    return out;
}

// One counter serves all names, so two calls never give the same key: "rows-1" is followed by
// "large-2".
std::string uniqueKey(const std::string& name) {
    static int count = 0;
    return name + "-" + std::to_string(++count);
}

// Shows one diff view at a time. The set of expanded hunks lives here and not in the view, so what
// was opened in one view is still open in the next one made with the same key.
struct Host {
    Gtk::Window window;
    Gtk::Box box{Gtk::Orientation::VERTICAL, 0};
    std::set<std::string> expanded;

    Host() {
        DesignSystem::shared();
        box.add_css_class("vesk-paper-raised");
        window.set_default_size(640, 560);
        window.set_child(box);
        window.present();
    }
    // Replaces the view shown before and returns the new one once it is mapped and drawn. Views
    // are managed by the box, so a reference from an earlier call must not be used after the next
    // call.
    DiffView& show(const std::string& key, const std::string& patch, std::optional<std::size_t> cap = {},
                   bool truncated = false) {
        while (auto* child = box.get_first_child()) box.remove(*child);
        auto* view = Gtk::make_managed<DiffView>(
            DiffView::Options{key, [patch] { return DiffParser::parse(patch); }, cap, truncated, false}, expanded);
        box.append(*view);
        EXPECT_TRUE(runUntil([&] { return view->get_mapped(); }));
        EXPECT_TRUE(testing::laidOutAndDrawn(*view));
        return *view;
    }
};

// Looks at direct children only and keeps their order; tests rely on that when they take element 0
// for the first hunk.
template <typename T>
std::vector<T*> children(Gtk::Widget& parent) {
    std::vector<T*> found;
    for (auto* child = parent.get_first_child(); child; child = child->get_next_sibling())
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    return found;
}

std::string buttonText(Gtk::Button& button) {
    auto* label = dynamic_cast<Gtk::Label*>(button.get_child());
    return label ? std::string(label->get_text()) : "";
}

TEST(DiffView, ChoosesRowsUpTo400VisibleLines) {
    Host host;
    // The header does not count towards the limit: 400 lines and their header stay rows, 401 lines
    // turn into text.
    EXPECT_FALSE(host.show(uniqueKey("rows"), hunk(1, 400)).isLarge());
    DiffView& large = host.show(uniqueKey("large"), hunk(1, 401), std::nullopt, true);
    ASSERT_TRUE(large.isLarge());
    EXPECT_EQ(large.textView()->rows().size(), 402u);  // the header and every line
    EXPECT_TRUE(children<Gtk::Label>(large).empty()) << "no truncation note in the large layout";
}

TEST(DiffView, CapsHunksAndRemembersOpenedOnes) {
    Host host;
    const std::string key = uniqueKey("capped");
    const std::string patch = hunk(1, 10) + hunk(100, 4) + hunk(200, 3);
    DiffView& view = host.show(key, patch, 3, true);
    auto buttons = children<Gtk::Button>(view);
    // With a cap of 3, the hunks of 10 and 4 lines hide 7 and 1 and get a button each; the hunk of
    // exactly 3 hides nothing and gets none.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttonText(*buttons[0]), "Show 7 more lines");
    EXPECT_EQ(buttonText(*buttons[1]), "Show 1 more line");
    auto rows = children<DiffLines>(view);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->lines().size(), 3u);
    // A loaded machine may lay the rows out a few frames after the view is mapped.
    EXPECT_TRUE(runUntil([&] { return rows[0]->get_height() > 0; }));
    EXPECT_EQ(rows[0]->get_height(), 3 * 18);
    // The note about a truncated diff stands after the hunks, so it is the last label. The first
    // is the first hunk's header, shown with U+2212 in place of the ASCII minus.
    auto labels = children<Gtk::Label>(view);
    EXPECT_EQ(labels.back()->get_text(), "The rest of this file\u2019s diff is not shown.");
    EXPECT_EQ(labels.front()->get_text(), "@@ \u22121,0 +1,10 @@ f()");

    buttons[0]->activate();
    // Opening a hunk changes the view's children, so buttons and rows are looked up again from
    // here on.
    ASSERT_TRUE(runUntil([&] { return children<Gtk::Button>(view).size() == 1; }));
    EXPECT_EQ(children<DiffLines>(view)[0]->lines().size(), 10u);
    EXPECT_TRUE(host.expanded.contains(key + "#0"));

    // A new view with the same key and the same set starts with hunk 0 open, so only the second
    // hunk still has a button.
    DiffView& again = host.show(key, patch, 3, true);
    EXPECT_EQ(again.opened(), (std::set<int>{0}));
    EXPECT_EQ(children<Gtk::Button>(again).size(), 1u);
}

TEST(DiffView, OpeningHunksCanMoveToTheLargeLayout) {
    Host host;
    // The cap leaves 200 + 200 = 400 visible lines, just within the row layout. Opening the first
    // hunk makes 300 + 200 = 500, which changes the layout.
    DiffView& view = host.show(uniqueKey("grow"), hunk(1, 300) + hunk(1000, 300), 200);
    EXPECT_FALSE(view.isLarge());
    view.openHunk(0);
    ASSERT_TRUE(view.isLarge());
    // The text layout shows the second hunk whole although it was capped: 2 headers and 600 lines.
    EXPECT_EQ(view.textView()->rows().size(), 602u);
}

TEST(DiffView, SwapsInTheEmphasisedDiff) {
    Host host;
    DiffView& view = host.show(uniqueKey("words"), "@@ -1 +1 @@\n-let x = 1\n+let x = 2\n");
    ASSERT_TRUE(runUntil([&] { return !view.diff().hunks[0].lines[1].emphasis.empty(); }));
    auto rows = children<DiffLines>(view);
    ASSERT_EQ(rows.size(), 1u);
    // Offsets count from the text after the sign: in "let x = 2" the digit stands at 8.
    EXPECT_EQ(rows[0]->lines()[1].emphasis, (std::vector<TextRange>{{8, 9}}));
}

// A range past the text, one cutting a composed character and one inside an emoji are skipped.
TEST(DiffView, PaintsOnlyRangesOnCharacterBoundaries) {
    // Ranges count UTF-16 units: n 0, e 1, accent 2, e 3, space 4, emoji 5 and 6, space 7, o 8, k
    // 9. So {5, 7} is the whole emoji and {8, 10} is "ok"; {0, 2} parts e from its accent, {5, 6}
    // and {6, 8} cut the emoji, and the last two run past 10.
    DiffLine line{0, Kind::added, std::nullopt, 1, "ne\u0301e \U0001F600 ok",
                  {{0, 2}, {5, 6}, {5, 7}, {6, 8}, {8, 10}, {9, 11}, {9, 40}}};
    Pango::AttrList attributes = DiffLines::cellAttributes(line, VeskAppearance{});
    // Pango hands out a list of copies, so each attribute is destroyed in the loop and the list is
    // freed after it.
    GSList* list = pango_attr_list_get_attributes(attributes.gobj());
    std::vector<std::pair<guint, guint>> spans;
    for (GSList* item = list; item; item = item->next) {
        auto* attribute = static_cast<PangoAttribute*>(item->data);
        if (attribute->klass->type == PANGO_ATTR_BACKGROUND) spans.emplace_back(attribute->start_index, attribute->end_index);
        pango_attribute_destroy(attribute);
    }
    g_slist_free(list);
    // Bytes: "n" 0, "e\u0301" 1..4, "e" 4, " " 5, emoji 6..10, " " 10, "ok" 11..13.
    EXPECT_EQ(spans, (std::vector<std::pair<guint, guint>>{{6, 10}, {11, 13}}));
    EXPECT_EQ(DiffLines::cellText(DiffLine{}), " ");
    EXPECT_EQ(DiffLines::spoken({{0, Kind::added, std::nullopt, 3, "x"}, {1, Kind::removed, 2, std::nullopt, "y"},
                                 {2, Kind::context, 3, 4, "z"}, {3, Kind::note, {}, {}, "No newline at end of file"}}),
              "added line 3: x. removed line 2: y. line 4: z. No newline at end of file");
}

struct TextHost {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    DiffTextView* view = Gtk::make_managed<DiffTextView>();

    TextHost() {
        DesignSystem::shared();
        window.set_default_size(500, 300);
        scroller.set_child(*view);
        window.set_child(scroller);
        window.present();
    }
    void show(const std::string& patch) {
        view->show(DiffParser::parse(patch));
        EXPECT_TRUE(runUntil([&] { return view->get_mapped(); }));
        // The view measures its lines a few at a time after it shows.
        EXPECT_TRUE(runUntil([&] {
            auto buffer = view->get_buffer();
            // An unmeasured line reports height 0, and the rows below it would not have their
            // final positions yet.
            for (int row = 0; row < buffer->get_line_count(); ++row) {
                int y = 0, height = 0;
                view->get_line_yrange(buffer->get_iter_at_line(row), y, height);
                if (height == 0) return false;
            }
            return true;
        }));
        EXPECT_TRUE(testing::paintedFrames(*view, 1));
    }
    // The row's top in buffer coordinates. Each call also expects the height of 18, even a call
    // made while polling.
    int rowTop(int row) {
        int y = 0, height = 0;
        view->get_line_yrange(view->get_buffer()->get_iter_at_line(row), y, height);
        EXPECT_EQ(height, 18) << row;
        return y;
    }
};

TEST(DiffTextView, RowsFollowTheTextLineForLine) {
    TextHost host;
    host.show("@@ -50,2 +80,2 @@\n-a\r\n+b\u2028c\u2029d\r\n \r\n" + hunk(1, 30));
    const auto& rows = host.view->rows();
    // The first hunk gives 4 rows and hunk(1, 30) gives 31. Row 4 is therefore the second header,
    // and row 5 its first line.
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_FALSE(rows[0].kind);
    EXPECT_EQ(rows[1], (DiffTextView::Row{Kind::removed, 50, std::nullopt}));
    EXPECT_EQ(rows[5], (DiffTextView::Row{Kind::added, std::nullopt, 1}));
    // Each row is its own text line, even with CR and separators inside lines, 18 high.
    EXPECT_EQ(host.view->get_buffer()->get_line_count(), 36);
    runUntil([&] { return host.rowTop(9) == 18 * 9; }, 20000);
    for (int row = 0; row < 10; ++row) EXPECT_EQ(host.rowTop(row), 18 * row) << row;

    // An added row is painted addBg across, behind the text.
    Rendered image = render(*host.view);
    // The middle of row 6, an added line: its top is at 18 * 6 and 9 is half its height. Samples
    // near both edges show that the fill runs across.
    const int y = DiffTextView::kInset + 18 * 6 + 9;
    const VeskRGBA addBg = VeskColor{VeskColor::Token::addBg}.resolved(DesignSystem::shared().appearance());
    EXPECT_TRUE(close(image.premultiplied(10, y), premultiplied(addBg), 2));
    EXPECT_TRUE(close(image.premultiplied(image.width - 3, y), premultiplied(addBg), 2));
    // The CR row keeps its fill in line with its text: delBg right under the inset's first rows.
    const VeskRGBA delBg = VeskColor{VeskColor::Token::delBg}.resolved(DesignSystem::shared().appearance());
    EXPECT_TRUE(close(image.premultiplied(10, DiffTextView::kInset + 18 + 9), premultiplied(delBg), 2));
    // Painting stops one row below the visible area.
    auto [first, last] = host.view->paintedRows();
    EXPECT_EQ(first, 0);
    // A window 300 high has room for about 17 rows of 18, so a last row below 20 shows that the 35
    // rows are not all painted.
    EXPECT_LT(last, 20);
}

TEST(DiffTextView, RebuildsOnlyForADifferentDiff) {
    TextHost host;
    const std::string patch = "@@ -1 +1 @@\n-let x = 1\n+let x = 2\n";
    host.show(patch);
    auto before = host.view->get_buffer()->get_text();
    FileDiff same = DiffParser::parse(patch);
    host.view->show(same);
    EXPECT_EQ(host.view->get_buffer()->get_text(), before);

    FileDiff emphasized = WordDiff::emphasize(same);
    emphasized.hunks[0].lines[0].emphasis.push_back({20, 30});  // past the line: skipped
    host.view->show(emphasized);
    // Row 0 is the header, so the added line is row 2. GTK lists tags by rising priority, which
    // puts the word's tag second.
    auto tags = host.view->get_buffer()->get_iter_at_line_offset(2, 8).get_tags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[1]->property_name().get_value(), "addWord");
    EXPECT_EQ(host.view->get_buffer()->get_iter_at_line_offset(1, 8).get_tags().size(), 2u);

    host.view->show(FileDiff{});
    EXPECT_TRUE(host.view->rows().empty());
    EXPECT_EQ(host.view->get_buffer()->get_text(), "");
}

TEST(DiffView, BadPatchesDrawWithoutACrash) {
    Host host;
    // A line cut midway, lines without a header, bytes that are not UTF-8, a start too large for
    // an integer and characters lacking their last byte. The string that begins with NUL needs an
    // explicit length, or it would be empty; 24 counts the literal's closing NUL too.
    const std::vector<std::string> patches = {
        "@@ -1,3 +1,3 @@\n-cut mid-li",
        "-no header\n+at all\n",
        std::string("\x00\xff\xfe junk \x01\n@@ -x +y @@\n", 24),
        "@@ -99999999999999999999999 +1 @@\n+big\n",
        "@@ -1 +1 @@\n+\xe2\x82\n-\xf0\x9f\x98\n",
    };
    for (const auto& patch : patches) {
        DiffView& view = host.show(uniqueKey("bad"), patch);
        render(view);
    }
    FileDiff off = DiffParser::parse("@@ -1 +1 @@\n+e\u0301\n");
    // {1, 2} starts between e and its accent and {0, 9} ends past the 2 units of the text, so
    // neither adds a tag.
    off.hunks[0].lines[0].emphasis = {{1, 2}, {0, 9}};
    TextHost text;
    text.view->show(off);
    EXPECT_EQ(text.view->get_buffer()->get_iter_at_line_offset(1, 0).get_tags().size(), 1u);
}

void screenshots(const std::string& suffix) {
    Host host;
    host.window.set_default_size(640, 420);
    const std::string patch =
        "@@ -12,7 +12,9 @@ func load()\n"
        " let items = store.items\n-let total = items.count + 1\n+let total = items.count + 2\n"
        "+let names = items.map(\\.name)\n \n-return total\r\n+return total + names.count\r\n"
        "\\ No newline at end of file\n" + hunk(40, 14);
    DiffView& rows = host.show("shot-rows", patch, 12, true);
    runUntil([&] { return !rows.diff().hunks[0].lines[1].emphasis.empty(); });
    EXPECT_TRUE(testing::laidOutAndDrawn(host.box));
    render(host.box, screenshotPath("diff-rows-" + suffix + ".png"));
    // The 420 context lines bring the same patch over the limit, and no cap holds them back.
    DiffView& large = host.show("shot-large", patch + hunk(100, 420, " ", "context"));
    runUntil([&] { return !large.diff().hunks[0].lines[1].emphasis.empty(); });
    EXPECT_TRUE(testing::laidOutAndDrawn(host.box));
    render(host.box, screenshotPath("diff-large-" + suffix + ".png"));
}

TEST(DiffView, Screenshots) {
    if (screenshotPath("x").empty()) GTEST_SKIP() << "VESK_SCREENSHOTS names no folder";
    AppearanceSettings::shared().setOverride(AppearanceInputs{});
    screenshots("light");
    AppearanceSettings::shared().setOverride(AppearanceInputs{true});
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    screenshots("dark");
    // The override is shared by the whole process, so it is taken off for the tests that follow.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing
