// The list's layout managers over real widgets: where GTK puts each card.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "ui/projects/card_layout_managers.h"

namespace vesk {
namespace {

using testing::runUntil;

// The box is managed, so the container it is appended to owns it. The size request is only a
// minimum: a layout may stretch a box of width 10 to 294.
Gtk::Box* sized(int width, int height) {
    auto* made = Gtk::make_managed<Gtk::Box>();
    made->set_size_request(width, height);
    return made;
}

struct Laid {
    Gtk::Window window;
    Gtk::Box column{Gtk::Orientation::VERTICAL};
    Gtk::Box cards;

    // Aligning to the start keeps the cards at the requested width even in a wider window; the
    // expected frames are worked out from that width.
    Laid(CardRowsLayout::Kind kind, double spacing, double minimumWidth, int width) {
        cards.set_layout_manager(CardRowsLayout::create(kind, spacing, minimumWidth));
        cards.set_size_request(width, -1);
        cards.set_halign(Gtk::Align::START);
        column.append(cards);
        window.set_child(column);
        window.set_default_size(width, 400);
    }
    void show() {
        window.present();
        ASSERT_TRUE(runUntil([&] { return cards.get_mapped() && cards.get_width() > 0; }));
        testing::spin(50);
    }
    // Gives x, y and width of each child in child order, relative to the cards box. A child
    // without bounds is left out, which makes the comparison fail.
    std::vector<std::array<int, 3>> frames() {
        std::vector<std::array<int, 3>> made;
        for (auto* child = cards.get_first_child(); child; child = child->get_next_sibling()) {
            graphene_rect_t bounds;
            if (!gtk_widget_compute_bounds(child->gobj(), GTK_WIDGET(cards.gobj()), &bounds)) continue;
            made.push_back({static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y), child->get_width()});
        }
        return made;
    }
};

TEST(CardLayoutManagers, JustifiedRowsGiveTheSpecifiedWidths) {
    Laid laid(CardRowsLayout::Kind::justified, 12, 0, 600);
    for (int i = 0; i < 3; ++i) laid.cards.append(*sized(10, 96));
    laid.show();
    // Two cards share a row: (600 - 12) / 2 = 294, the second at 294 + 12 = 306. The third is
    // alone and takes all 600, at y 96 + 12 = 108.
    EXPECT_EQ(laid.frames(), (std::vector<std::array<int, 3>>{{0, 0, 294}, {306, 0, 294}, {0, 108, 600}}));
    EXPECT_EQ(laid.cards.get_height(), 96 + 12 + 96);
}

TEST(CardLayoutManagers, GridAndFlow) {
    Laid grid(CardRowsLayout::Kind::grid, 18, 260, 800);
    for (int i = 0; i < 3; ++i) grid.cards.append(*sized(10, 140));
    grid.show();
    // Three columns would need 3 * 260 + 2 * 18 = 816, more than 800, so there are two of (800 -
    // 18) / 2 = 391. The lone third card keeps its column's width.
    EXPECT_EQ(grid.frames(), (std::vector<std::array<int, 3>>{{0, 0, 391}, {409, 0, 391}, {0, 158, 391}}));

    Laid flow(CardRowsLayout::Kind::flow, 8, 0, 300);
    for (int i = 0; i < 3; ++i) flow.cards.append(*sized(120, 28));
    flow.show();
    // Flow keeps each width: two cards take 248, a third would reach 376, past 300, so it wraps to
    // y 28 + 8 = 36.
    EXPECT_EQ(flow.frames(), (std::vector<std::array<int, 3>>{{0, 0, 120}, {128, 0, 120}, {0, 36, 120}}));
}

TEST(CardLayoutManagers, PreferredWidthIsKeptOnTheCard) {
    Gtk::Box card;
    EXPECT_DOUBLE_EQ(preferredWidth(card), 200);
    setPreferredWidth(card, 240);
    EXPECT_DOUBLE_EQ(preferredWidth(card), 240);
}

}  // namespace
}  // namespace vesk
