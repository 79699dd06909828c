// The overlay over a real web view: boxes in page coordinates at page zoom, groups, tags at the
// edges, and capturing the pointer while the page still scrolls.

#include <gtest/gtest.h>

#include "support/local_server.h"
#include "support/rendering.h"
#include "support/web_testing.h"
#include "support/xdotool.h"
#include "ui/card/card_fixture.h"
#include "ui/pageoverlay/page_overlay_view.h"

namespace vesk::testing {
namespace {

using Box = PageOverlayView::Box;

TEST(PageOverlay, TagsAndBadgesStayInside) {
    struct Case {
        PageRect box;
        double textWidth;
        PageRect tag;
    };
    const double width = 400;
    const std::vector<Case> cases{
        {{100, 100, 50, 20}, 30, {100, 74, 44, 22}},    // above the box
        {{100, 10, 50, 20}, 30, {100, 34, 44, 22}},     // at the top: below it
        {{380, 100, 20, 20}, 60.2, {325, 74, 75, 22}},  // at the right edge: kept inside
        {{-20, 100, 20, 20}, 30, {0, 74, 44, 22}},      // past the left edge: from 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageOverlayView::tagFrame(c.box, c.textWidth, width), c.tag) << c.box.x << "," << c.box.y;
    EXPECT_EQ(PageOverlayView::badgeFrame({3, 2, 10, 10}), (PageRect{0, 0, 16, 16}));
    EXPECT_EQ(PageOverlayView::badgeFrame({30, 20, 10, 10}), (PageRect{22, 12, 16, 16}));
}

TEST(PageOverlay, DrawsAtPageZoomCapturesClicksAndLetsThePageScroll) {
    LocalServer server;
    server.route("/", ServerResponse{200, "text/html",
                                     "<title>Tall</title><style>body{margin:0;background:#fff}</style>"
                                     "<div style='height:5000px'></div><script>clicks=0;"
                                     "addEventListener('mousedown',()=>clicks++)</script>"});
    CardWindow window({.tabs = 1, .title = "vesk-card-overlay"});
    ASSERT_TRUE(window.open(0, server.url("/")));
    WebKitWebView* view = window.page(0)->view();
    ASSERT_TRUE(runUntil([&] { return window.card->host().shownPage() == GTK_WIDGET(view); }));
    ASSERT_TRUE(runUntil([&] { return window.window.get_title() == "Tall"; }));
    webkit_web_view_set_zoom_level(view, 2);

    auto* overlay = PageOverlayView::attached(view);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(PageOverlayView::attached(view), overlay) << "one overlay per web view";
    EXPECT_EQ(PageOverlayView::existing(view), overlay);
    EXPECT_FALSE(overlay->get_can_target());

    const VeskRGBA red{1, 0, 0, 1};
    overlay->setBoxes({Box{"a", "", {5, 5, 10, 10}, 0, Box::Fill{red}}}, "probe", false);
    int redraws = overlay->redraws();
    overlay->setBoxes({Box{"a", "", {5, 5, 10, 10}, 0, Box::Fill{red}}}, "probe", true);
    EXPECT_EQ(overlay->redraws(), redraws) << "the same boxes again change nothing";
    overlay->setBoxes({Box{"k", "", {40, 40, 5, 5}, 0, Box::Mark{std::nullopt, red, 0}}}, "kept", false);
    EXPECT_EQ(overlay->boxes().size(), 2u) << "groups keep their own boxes";
    ASSERT_TRUE(testing::laidOutAndDrawn(*overlay));
    Rendered shot = render(*overlay, screenshotPath("page-overlay.png"));
    auto at = [&](int x, int y) {
        return shot.premultiplied(x * shot.width / overlay->get_width(), y * shot.height / overlay->get_height());
    };
    EXPECT_TRUE(close(at(10, 10), premultiplied(red))) << "the box starts at 2 × 5";
    EXPECT_TRUE(close(at(29, 29), premultiplied(red))) << "and ends at 2 × 15";
    EXPECT_EQ(at(31, 31)[3], 0);
    EXPECT_EQ(at(9, 9)[3], 0);
    EXPECT_TRUE(close(at(85, 89), premultiplied(red))) << "a mark's underline is at least one device pixel";
    overlay->setBoxes({}, "kept", false);
    EXPECT_EQ(overlay->boxes().size(), 1u);

    // While capturing, a click over the page reaches the overlay in page coordinates, not the page.
    std::vector<std::pair<double, double>> clicks;
    int scrolls = 0;
    overlay->onClick = [&](double x, double y, Gdk::ModifierType) { clicks.emplace_back(x, y); };
    overlay->onScroll = [&] { ++scrolls; };
    overlay->setCapturesPointer(true);
    double wx = 0, wy = 0, sx = 0, sy = 0;
    GtkNative* native = gtk_widget_get_native(GTK_WIDGET(overlay->gobj()));
    gtk_widget_translate_coordinates(GTK_WIDGET(overlay->gobj()), GTK_WIDGET(native), 30, 40, &wx, &wy);
    gtk_native_get_surface_transform(native, &sx, &sy);
    auto xdotool = [&](const std::string& actions) {
        // The card has given the window the page's title.
        return testing::runXdotool(testing::windowNamed(window.window.get_title()),
                                   "mousemove --window %1 " + std::to_string(int(std::lround(wx + sx))) + " " +
                                       std::to_string(int(std::lround(wy + sy))) + " " + actions);
    };
    ASSERT_TRUE(testing::laidOutAndDrawn(*overlay));
    ASSERT_EQ(xdotool("click 1"), 0);
    ASSERT_TRUE(runUntil([&] { return !clicks.empty(); }));
    EXPECT_NEAR(clicks.front().first, 15, 0.6);
    EXPECT_NEAR(clicks.front().second, 20, 0.6);
    EXPECT_EQ(evaluate(view, "clicks"), "0") << "the page never saw the click";

    // Scrolls always reach the page.
    ASSERT_EQ(xdotool("click 5 click 5 click 5"), 0);
    EXPECT_TRUE(runUntil([&] { return evaluate(view, "window.scrollY > 0") == "true"; }, 5000));
    EXPECT_GE(scrolls, 1);

    // Capturing off, the page gets its clicks again.
    overlay->setCapturesPointer(false);
    ASSERT_EQ(xdotool("click 1"), 0);
    EXPECT_TRUE(runUntil([&] { return evaluate(view, "clicks") == "1"; }, 5000));
    EXPECT_EQ(clicks.size(), 1u);
}

}  // namespace
}  // namespace vesk::testing
