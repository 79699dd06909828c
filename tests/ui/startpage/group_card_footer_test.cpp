// The group card's footer measured in a real window: at the narrowest card of the start page's
// layouts every action stays inside the card, whatever the card offers.
#include <algorithm>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "core/startpagescreen/salon_layout.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/startpage/group_card_footer.h"
#include "ui/startpage/start_styles.h"

namespace vesk {
namespace {

using testing::runUntil;

// The content width of the narrowest card: the narrowest column of the two- and three-column
// layouts, less the card's 16 points of padding on either side.
int narrowestCardContent() {
    double narrowest = SalonLayout::idealWidth;
    for (double width : {SalonLayout::twoColumnsFrom, SalonLayout::threeColumnsFrom})
        for (double column : SalonLayout::columnWidths(width, SalonLayout::spacingDefault))
            narrowest = std::min(narrowest, column);
    return static_cast<int>(narrowest) - 2 * 16;
}

TEST(GroupCardFooter, EveryActionStaysInsideTheNarrowestCard) {
    DesignSystem::shared();
    start_styles::install();
    const int width = narrowestCardContent();
    struct Case {
        const char* name;
        bool compare;
        bool tabGroup;
    };
    const Case cases[] = {{"every action", true, true}, {"compare only", true, false}, {"neither", false, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        GroupCardFooterActions actions{.offersCompare = each.compare, .offersTabGroup = each.tabGroup};
        auto* footer = dynamic_cast<FirstFitting*>(groupCardFooter(actions));
        ASSERT_NE(footer, nullptr);
        Gtk::Window window;
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
        card->set_halign(Gtk::Align::START);
        card->set_size_request(width, -1);
        card->append(*footer);
        window.set_child(*card);
        window.set_default_size(width, 120);
        window.present();
        ASSERT_TRUE(runUntil([&] { return footer->get_mapped() && footer->get_width() > 0; }));

        int minimum = 0, natural = 0, ignored = 0;
        footer->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        EXPECT_LE(minimum, width) << "the footer's least width fits the card";
        Gtk::Widget* shown = footer->choose(width);
        ASSERT_NE(shown, nullptr);
        shown->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        EXPECT_LE(natural, width) << "the row shown fits at its natural width";

        // Drawn: every button lies within the card.
        EXPECT_TRUE(runUntil([&] {
            int inside = 0, drawn = 0;
            for (auto* button : testing::all<Gtk::Button>(*footer)) {
                if (!button->is_drawable()) continue;
                ++drawn;
                graphene_rect_t bounds;
                if (gtk_widget_compute_bounds(GTK_WIDGET(button->gobj()), GTK_WIDGET(card->gobj()), &bounds) &&
                    bounds.origin.x >= 0 && bounds.origin.x + bounds.size.width <= width + 0.5)
                    ++inside;
            }
            return drawn >= 3 && inside == drawn;
        })) << "at "
            << width << " points";
        window.destroy();
    }
}

}  // namespace
}  // namespace vesk
