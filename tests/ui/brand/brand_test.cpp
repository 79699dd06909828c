// The glyph geometry, the menu-bar image as an image, and the About window in a real display.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/brand/about_window.h"
#include "ui/brand/gallery_menu.h"
#include <giomm/simpleactiongroup.h>
#include "core/files/preferences.h"
#include "core/gallery/painting_images.h"
#include "ui/brand/logo_geometry.h"
#include "ui/brand/mark_motion.h"
#include "ui/design/appearance_settings.h"
#include "ui/brand/vesk_mark.h"
#include "ui/design/design_system.h"

namespace vesk::testing {
namespace {

using logo_geometry::Cut;
using logo_geometry::Rect;

// Checks the brand pieces, from pure numbers up to windows on a display. The geometry, menu-bar
// image and arrival-frame tests compare what functions return, while the motion and About tests
// present real windows and run the main loop until a widget is mapped, sized or finished. Two
// recursive helpers flatten a widget tree or a menu model into a list of label texts, which the
// window and menu tests search. Some tests change process-wide state, such as the appearance
// override, the dark theme setting or a kept image on disk, and put it back so that later tests
// start alike.
TEST(LogoGeometry, FitsBoxesAndDots) {
    struct Case {
        const char* name;
        Cut cut;
        Rect into;
        Rect dot;
    };
    for (const Case& c : std::vector<Case>{
             {"menu dot in its own box", Cut::menu, {0, 0, 20, 18}, {13, 3, 6, 6}},
             {"display box reproduces design units", Cut::display, {0, 0, 175, 123.7437}, {120, 0, 55, 55}},
             {"twice as wide: centred, margins left and right", Cut::small, {0, 0, 360, 60}, {195, 0, 30, 30}},
             {"icon cut", Cut::icon32, {0, 0, 64, 64}, {40, 20, 12, 12}},
         }) {
        Rect got = logo_geometry::dotRect(c.into, c.cut);
        EXPECT_NEAR(got.x, c.dot.x, 1e-9) << c.name;
        EXPECT_NEAR(got.y, c.dot.y, 1e-9) << c.name;
        EXPECT_NEAR(got.width, c.dot.width, 1e-9) << c.name;
    }
    // The target equals the display cut's own box, so the fit must be the identity: scale 1 and no
    // shift. It is also why the dot in the display case above ends at 120 + 55 = 175, right on the
    // box's edge.
    auto fit = logo_geometry::transform(logo_geometry::box(Cut::display), {0, 0, 175, 123.7437});
    EXPECT_DOUBLE_EQ(fit.scale, 1);
    EXPECT_NEAR(fit.tx, 0, 1e-12);
    EXPECT_NEAR(fit.ty, 0, 1e-12);
    // The small cut is point-symmetric about (50, 60) and spans 0…100 × 0…120.
    Rect bounds = logo_geometry::glyphBounds(logo_geometry::box(Cut::small), Cut::small);
    EXPECT_NEAR(bounds.width, 100, 1e-9);
    EXPECT_NEAR(bounds.height, 120, 1e-9);
    const auto& contour = logo_geometry::contours(Cut::small).front();
    EXPECT_EQ(contour.size(), 18u);
    // A half turn about x = 50 sends x to 100 − x, and segment 9 is the partner of segment 1. The
    // comparison is exact, so a change to one half of the contour must be mirrored in the other.
    EXPECT_EQ(contour[9].points[2].x, 100 - contour[1].points[2].x);
    Rect display = logo_geometry::glyphBounds(logo_geometry::box(Cut::display), Cut::display);
    // The glyph does not start at the top of its box: it runs from 1.2692 down to the box's bottom
    // edge at 123.7437.
    EXPECT_NEAR(display.y, 1.2692, 1e-4);
    EXPECT_NEAR(display.y + display.height, 123.7437, 1e-4);
}

// Reads one byte as one pixel, so it works only for an alpha-only surface. Rows are found through
// the stride, which cairo may pad beyond the width. x and y are surface pixels, not image units:
// callers multiply by the scale they drew at, so (16, 3.5) at scale 4 reads column 64 of row 14.
double alphaAt(const vesk_brand::MenuBarImage& image, double x, double y) {
    int stride = cairo_image_surface_get_stride(image.surface);
    const unsigned char* data = cairo_image_surface_get_data(image.surface);
    return data[static_cast<int>(y) * stride + static_cast<int>(x)] / 255.0;
}

TEST(MenuBarImage, WidthsDotsBadgesAndWords) {
    struct Case {
        int count;
        bool needsYou;
        int width;  // 0: wider than the glyph alone
        const char* description;
    };
    // A count below zero reads as none: −3 gives the same width and words as 0. The needs-you mark
    // alone widens the image from 20 to 32, and a count of 1 takes the singular "task".
    for (const Case& c : std::vector<Case>{
             {0, false, 20, "Vesk"},
             {-3, false, 20, "Vesk"},
             {0, true, 32, "Vesk, something needs you"},
             {1, false, 0, "Vesk, 1 task at work"},
             {100, false, 0, "Vesk, 100 tasks at work"},
             {3, true, 0, "Vesk, 3 tasks at work, something needs you"},
         }) {
        auto image = vesk_brand::menuBarImage(c.count, c.needsYou);
        EXPECT_EQ(image.height, 18);
        // A badge's width depends on its digits, so those cases only have to be clearly wider than
        // the 20 of the bare glyph.
        if (c.width) {
            EXPECT_EQ(image.width, c.width) << c.count;
        } else {
            EXPECT_GT(image.width, 24) << c.count;
        }
        EXPECT_EQ(image.description, c.description);
    }
    // Drawn at scale 4 to give the samples room. The menu dot is the 6 × 6 box at (13, 3) from the
    // geometry test: its centre is (16, 6), and y = 3.5 lies half a unit inside its top edge, on
    // the rim.
    auto idle = vesk_brand::menuBarImage(0, false, 4);
    EXPECT_LT(alphaAt(idle, 16 * 4, 6 * 4), 0.1) << "a hollow dot";
    EXPECT_GT(alphaAt(idle, 16 * 4, 3.5 * 4), 0.9) << "with a rim";
    auto working = vesk_brand::menuBarImage(7, false, 4);
    EXPECT_GT(alphaAt(working, 16 * 4, 6 * 4), 0.9) << "a solid dot";
    auto calling = vesk_brand::menuBarImage(0, true, 4);
    // The disc sits in the width added to the right of the glyph's 20, and y = 9 is the middle of
    // the 18-high image.
    EXPECT_GT(alphaAt(calling, 26.5 * 4, 9 * 4), 0.9) << "the needs-you disc";
    // "99+" is wider than "7"; the badge digits are punched out of the capsule.
    EXPECT_GT(vesk_brand::menuBarImage(100, false).width, working.width);
    auto badge = vesk_brand::menuBarImage(8, true, 4);
    double x0 = 19;
    // 19 + 4.5 = 23.5, so the byte read is column 94 of row 36. The sample has to miss the digit,
    // whose pixels are cut out and would read as clear.
    EXPECT_GT(alphaAt(badge, (x0 + 4.5) * 4, 9 * 4), 0.9) << "the capsule's edge";
}

TEST(AboutVesk, TextsFollowThePaintingAndWhatShips) {
    // A made-up painting, so the expected lines do not hang on what the collection holds.
    GalleryPainting painting{"x", "Nocturne", "A. Painter", "1870\u201375", "https://example.org/x", "Museum"};
    auto [first, second] = about_vesk::credit(painting);
    EXPECT_EQ(first, "Nocturne, 1870\u201375");
    EXPECT_EQ(second, "A. Painter \u00B7 Museum");
    auto links = about_vesk::siteLinks();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].title, "vesk.app");
    EXPECT_EQ(links[2].text, "https://vesk.app/privacy.html");
    // The flag says whether painting images ship. With it the text carries the museum's image
    // credit; without it the credit is gone but the works are still named.
    auto shipped = about_vesk::acknowledgements(true)[0].text;
    auto catalogueOnly = about_vesk::acknowledgements(false)[0].text;
    EXPECT_NE(shipped.find("Images courtesy of the Art Institute of Chicago, public domain (CC0)."), std::string::npos);
    EXPECT_EQ(catalogueOnly.find("Images courtesy"), std::string::npos);
    EXPECT_NE(catalogueOnly.find("Georges Seurat, A Sunday on La Grande Jatte"), std::string::npos);
    // This has to come before the image is saved below, because the answer depends on what lies in
    // the images folder.
    EXPECT_FALSE(about_vesk::imagesShip()) << "no painting images ship with the source tree";
    // An image kept from the museum brings the image credit.
    const auto kept = PaintingImages::defaults().folder / (GalleryPainting::collection()[1].id + ".jpg");
    fs::create_directories(kept.parent_path());
    // Eight bits a sample, 4 × 4 pixels and no alpha channel, so the last byte of the fill colour
    // has no effect.
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
    gdk_pixbuf_fill(image, 0x336699ff);
    EXPECT_TRUE(gdk_pixbuf_save(image, kept.c_str(), "jpeg", nullptr, nullptr));
    g_object_unref(image);
    EXPECT_TRUE(about_vesk::imagesShip());
    // Left behind, the file would keep imagesShip() true, and the check for false above would fail
    // the next time it ran against this folder.
    fs::remove(kept);
}

// Walks the tree depth first, a widget before its children, so the texts come out in tree order. A
// label that is not mapped is left out, which is how a hidden text counts as not shown; its
// children are still visited.
std::vector<std::string> labels(Gtk::Widget& widget) {
    std::vector<std::string> out;
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_mapped()) out.push_back(label->get_text());
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        auto inner = labels(*child);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

// Matches a label's whole text, not a part of it: a longer label that merely contains the text
// does not count.
bool shows(Gtk::Widget& widget, const std::string& text) {
    auto all = labels(widget);
    return std::find(all.begin(), all.end(), text) != all.end();
}

TEST(MarkMotion, FramesOfTheArrival) {
    using vesk_mark_motion::Frame;
    struct Case {
        double seconds;
        Frame expected;
    };
    // Times before 0 hold the first frame, and times from 1.1 s on hold the rest frame. At 0.76 s
    // the dot has just landed: its offset is 0 and it is squashed to 1.12 wide by 0.86 high, with
    // the leaf already at full scale.
    for (const Case& c : std::vector<Case>{
             {0, {0.08, -14, 0, -34, 0.92, 1.08, 0}},
             {-1, {0.08, -14, 0, -34, 0.92, 1.08, 0}},
             {0.76, {1, 0, 1, 0, 1.12, 0.86, 1}},
             {1.1, vesk_mark_motion::rest},
             {5, vesk_mark_motion::rest},
         }) {
        const Frame f = vesk_mark_motion::frameAt(c.seconds);
        // Both frames are laid out as arrays in the same field order, so a failure names its field
        // by index: field 3 is dotOffset.
        const double got[] = {f.leafScale, f.leafRotation, f.leafOpacity, f.dotOffset, f.dotScaleX, f.dotScaleY, f.dotOpacity};
        const Frame& e = c.expected;
        const double want[] = {e.leafScale, e.leafRotation, e.leafOpacity, e.dotOffset, e.dotScaleX, e.dotScaleY, e.dotOpacity};
        for (int i = 0; i < 7; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << c.seconds << " field " << i;
    }
    EXPECT_EQ(vesk_mark_motion::E1.value(0), 0);
    EXPECT_EQ(vesk_mark_motion::E1.value(1), 1);
    double highest = 0, lowestOffset = 0;
    for (double x = 0; x <= 1; x += 0.01) highest = std::max(highest, vesk_mark_motion::E3.value(x));
    // The dot comes from −34 to 0, so a negative offset after the landing at 0.76 s is the bounce
    // back. It has to pass −1.2 at one of these millisecond samples.
    for (double t = 0.76; t <= 0.93; t += 0.001) lowestOffset = std::min(lowestOffset, vesk_mark_motion::frameAt(t).dotOffset);
    EXPECT_GT(highest, 1) << "the rebound overshoots";
    EXPECT_LT(lowestOffset, -1.2);
    // Phases join without jumps.
    for (double joint : {0.42, 0.76, 0.9232, 1.1}) {
        // Looks a nanosecond to each side of the border between two phases. Smooth motion changes
        // by next to nothing in that time, so a larger difference means the phases disagree about
        // the dot's place or shape.
        const Frame a = vesk_mark_motion::frameAt(joint - 1e-9), b = vesk_mark_motion::frameAt(joint + 1e-9);
        EXPECT_NEAR(a.dotOffset, b.dotOffset, 0.01) << joint;
        EXPECT_NEAR(a.dotScaleX, b.dotScaleX, 1e-3) << joint;
        EXPECT_NEAR(a.dotScaleY, b.dotScaleY, 1e-3) << joint;
    }

    struct Wall {
        VeskWall wall;
        bool dark;
        VeskRGBA colour;
    };
    for (const Wall& w : std::vector<Wall>{{VeskWall::gallery, false, vesk_mark_on_wall::slate},
                                           {VeskWall::gallery, true, vesk_mark_on_wall::icy},
                                           {VeskWall::linen, false, vesk_mark_on_wall::linenSage},
                                           {VeskWall::linen, true, VeskRGBA::hex(0x8F9C84)}}) {
        EXPECT_EQ(vesk_mark_on_wall::color(w.wall, w.dark), w.colour);
    }
}

TEST(MarkMotion, PlaysOnceAndRestsUnderReducedMotion) {
    DesignSystem::shared();
    for (bool reduced : {false, true}) {
        // Set before the mark is made, because the mark is checked for motion as soon as it is
        // mapped.
        AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = reduced});
        Gtk::Window window;
        auto* mark = Gtk::make_managed<VeskMarkInMotion>(64, true, true);
        window.set_child(*mark);
        window.present();
        ASSERT_TRUE(runUntil([&] { return mark->get_mapped(); }));
        // Nothing is waited for here: under reduced motion the mark may not pass through the
        // arrival at all.
        if (reduced) {
            EXPECT_FALSE(mark->playing());
            EXPECT_EQ(mark->currentFrame(), vesk_mark_motion::rest) << "at rest at once";
            continue;
        }
        EXPECT_TRUE(mark->playing());
        // Has to be read soon after mapping: the leaf starts at 0.08 of its size and is full by
        // 0.76 s.
        EXPECT_LT(mark->currentFrame().leafScale, 1);
        ASSERT_TRUE(runUntil([&] { return mark->finished(); }, 3000));
        EXPECT_EQ(mark->currentFrame(), vesk_mark_motion::rest);
        // The window holds the managed mark, so taking it out can destroy it; mark must not be
        // used past this line.
        window.unset_child();
        window.set_child(*Gtk::make_managed<Gtk::Label>("x"));
    }
    // Cleared here so that the last part is not at rest merely because of the forced reduced
    // motion, and so that later tests do not inherit it.
    AppearanceSettings::shared().setOverride(std::nullopt);
    Gtk::Window still;
    auto* resting = Gtk::make_managed<VeskMarkInMotion>(64, true, false);
    still.set_child(*resting);
    still.present();
    ASSERT_TRUE(runUntil([&] { return resting->get_mapped(); }));
    EXPECT_FALSE(resting->playing()) << "plays false shows the mark at rest";
    EXPECT_EQ(resting->currentFrame(), vesk_mark_motion::rest);
}

TEST(BrandWindows, OneAboutWindowAtATimeWithVersionAndCredit) {
    DesignSystem::shared();
    BrandWindows brand;
    const auto& painting = GalleryPainting::collection()[1];
    brand.showAbout(painting);
    Gtk::Window* first = brand.about();
    ASSERT_TRUE(runUntil([&] { return first->get_mapped(); }));
    // The result is left unused on purpose of the checks below: if the size never settles, they
    // fail with the actual width and height.
    runUntil([&] { return first->get_child()->get_width() == about_vesk::kWidth; }, 20000);
    EXPECT_EQ(first->get_child()->get_width(), about_vesk::kWidth);
    EXPECT_EQ(first->get_child()->get_height(), about_vesk::kHeight);
    EXPECT_TRUE(shows(*first, "Development build"));
    EXPECT_TRUE(shows(*first, "Painting of the day"));
    EXPECT_TRUE(shows(*first, about_vesk::credit(painting).first));
    render(*first->get_child(), screenshotPath("about-light.png"));

    // Switches the theme through GTK's own setting, which the whole process shares, so the last
    // line of the test has to switch it back.
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
    brand.showAbout(std::nullopt);
    Gtk::Window* second = brand.about();
    ASSERT_TRUE(runUntil([&] { return second->get_mapped(); }));
    // Gives the main loop time to finish closing the earlier window, which would otherwise still
    // be counted below.
    spin(200);
    int open = 0;
    for (auto* each : Gtk::Window::list_toplevels()) open += each->get_visible() && each->get_title() == "About Vesk";
    EXPECT_EQ(open, 1);
    EXPECT_FALSE(shows(*second, "Painting of the day")) << "no painting, no credit";
    auto drawn = render(*second->get_child(), screenshotPath("about-dark.png"));
    // Samples 4 pixels in from the left at half height, where the bare wall shows, and expects
    // exactly the dark wall colour.
    auto wall = drawn.premultiplied(4, drawn.height / 2);
    EXPECT_EQ(wall, premultiplied(vesk_color::value(VeskColor::Token::wall, {.dark = true})));
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
}

// Flattens the menu in reading order: an item's own label, then whatever its section or submenu
// holds. An item without a string label, such as a plain section, adds nothing itself, so
// positions in the result count labels, not menu items.
std::vector<std::string> menuLabels(const Glib::RefPtr<Gio::MenuModel>& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        auto label = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
        if (label) out.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get());
        for (auto link : {Gio::MenuModel::Link::SECTION, Gio::MenuModel::Link::SUBMENU}) {
            if (auto inner = menu->get_item_link(i, link)) {
                auto more = menuLabels(inner);
                out.insert(out.end(), more.begin(), more.end());
            }
        }
    }
    return out;
}

TEST(GalleryMenuItems, ActionsDriveTheModelAndLabelsFollowIt) {
    TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    GalleryModel gallery(preferences);
    auto actions = Gio::SimpleActionGroup::create();
    std::string opened;
    // The opener only records the address, so the test can read it and no browser starts.
    GalleryMenuItems items(gallery, *actions, [&](const std::string& address) { opened = address; });
    auto labels = menuLabels(items.menu());
    EXPECT_EQ(labels, (std::vector<std::string>{"Choose painting", "A Sunday on La Grande Jatte \u2014 1884",
                                                "Paris Street; Rainy Day", "The Bedroom", "Water Lilies", "Change daily",
                                                "Hide painting", "View at the Art Institute"}));
    // The action's parameter is the painting's position in the collection, counted from 0.
    actions->activate_action("galleryChoose", Glib::Variant<int>::create(2));
    EXPECT_EQ(gallery.index.get(), 2);
    actions->activate_action("galleryChangesDaily");
    EXPECT_FALSE(gallery.changesDaily().get());
    actions->activate_action("galleryHidden");
    EXPECT_TRUE(gallery.hidden().get());
    // Position 6 in the flat list: the submenu's title and its four paintings take 0 to 4, and
    // "Change daily" takes 5. The menu is read again because its label follows the model.
    EXPECT_EQ(menuLabels(items.menu())[6], "Show painting");
    actions->activate_action("gallerySource");
    EXPECT_EQ(opened, "https://www.artic.edu/artworks/28560");
    // The action's state has to follow the model too, as it tells the menu which painting to mark
    // as chosen.
    auto state = actions->get_action_state_variant("galleryChoose");
    EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(state).get(), 2);
}

}  // namespace
}  // namespace vesk::testing
