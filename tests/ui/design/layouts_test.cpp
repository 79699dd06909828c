// The fence that stacks children, the width cap and short names, the first variant that fits, and
// keyed content.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "support/gtk_warnings.h"
#include "support/testing.h"
#include "ui/design/design_system.h"
#include "ui/design/layouts.h"
#include "ui/design/measuring.h"

namespace vesk::testing {
namespace {

// A plain widget holding a layout manager over the given children.
class Holder : public Gtk::Widget {
public:
    // The layout manager under test does all the measuring and placing; this class adds no sizes
    // of its own.
    explicit Holder(Glib::RefPtr<Gtk::LayoutManager> layout) { set_layout_manager(layout); }
    // GTK warns about a widget finalized while it still has children, so each is unparented first.
    // The loop asks for the first child anew each time because unparent() changes the list.
    ~Holder() override {
        while (auto* child = get_first_child()) child->unparent();
    }
    void add(Gtk::Widget& child) { child.set_parent(*this); }
};

// The size request sets a lower bound, and the alignment decides whether the box is stretched
// beyond it: FILL takes the room given, START keeps the requested size.
Gtk::Widget* box(int width, int height, Gtk::Align align = Gtk::Align::FILL) {
    auto* widget = Gtk::make_managed<Gtk::Box>();
    widget->set_size_request(width, height);
    widget->set_halign(align);
    widget->set_valign(align);
    return widget;
}

// The variants are added from widest to narrowest, and the first whose width fits is taken. The
// choice is checked both by asking choose() directly and through a real layout in a window.
TEST(Layouts, FirstFittingShowsTheWidestVariantThatFits) {
    FirstFitting variants;
    auto* wide = box(300, 20);
    auto* middle = box(200, 30);
    auto* narrow = box(100, 40);
    for (auto* each : {wide, middle, narrow}) variants.add(*each);
    // The natural width is that of the widest variant and the minimum that of the narrowest, so a
    // parent may offer anything from 100 up.
    EXPECT_EQ(measure(variants, Gtk::Orientation::HORIZONTAL).natural, 300);
    EXPECT_EQ(measure(variants, Gtk::Orientation::HORIZONTAL).minimum, 100);
    struct Case {
        int width;
        Gtk::Widget* shown;
        int height;
    };
    // 300 still fits the wide variant exactly, while 299 is one short and falls to the middle one.
    // 150 is too little for 200, so the narrow one shows. Each height belongs to the variant
    // chosen, not to the tallest of them.
    const Case cases[] = {{400, wide, 20}, {300, wide, 20}, {299, middle, 30}, {150, narrow, 40}};
    EXPECT_EQ(variants.choose(50), narrow) << "none fits: the last";
    // A frame that gives its child exactly its own width, however wide the child would be.
    Gtk::Window window;
    Gtk::ScrolledWindow frame;
    frame.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::NEVER);
    // START keeps the frame from being stretched over the 500-wide window, so its width follows
    // the request set in the loop.
    frame.set_halign(Gtk::Align::START);
    frame.set_valign(Gtk::Align::START);
    frame.set_child(variants);
    window.set_child(frame);
    window.set_default_size(500, 200);
    window.present();
    for (const auto& each : cases) {
        EXPECT_EQ(variants.choose(each.width), each.shown) << each.width;
        EXPECT_EQ(measure(variants, Gtk::Orientation::VERTICAL, each.width).natural, each.height) << each.width;
        frame.set_size_request(each.width, -1);
        // A new size request takes effect only at a later layout, so both the width and the shown
        // child have to be waited for.
        ASSERT_TRUE(runUntil([&] { return variants.get_width() == each.width && each.shown->get_child_visible(); }))
            << each.width;
        for (auto* other : {wide, middle, narrow})
            if (other != each.shown) {
                // Variants that are not shown stay children of the widget; they are only marked
                // not visible, so a later width can bring them back.
                EXPECT_FALSE(other->get_child_visible()) << each.width;
            }
    }
}

TEST(Layouts, FenceStacksChildrenAtTheTopLeft) {
    Holder fence(LayoutFence::create());
    EXPECT_EQ(measure(fence, Gtk::Orientation::HORIZONTAL).natural, 0) << "empty";
    auto* wide = box(100, 20);
    auto* tall = box(40, 60, Gtk::Align::START);
    fence.add(*wide);
    fence.add(*tall);
    // Stacked children share one area, so each extent is the largest among them, 100 and 60, and
    // not the sums 140 and 80.
    EXPECT_EQ(measure(fence, Gtk::Orientation::HORIZONTAL).natural, 100);
    EXPECT_EQ(measure(fence, Gtk::Orientation::VERTICAL).natural, 60);

    Gtk::Window window;
    window.set_child(fence);
    window.present();
    ASSERT_TRUE(runUntil([&] { return fence.get_width() > 0; }));
    for (auto* child : {wide, tall}) {
        double x = -1, y = -1;
        child->translate_coordinates(fence, 0, 0, x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    // The wide box is set to FILL and covers the whole fence, while the tall one is set to START
    // and keeps its 40.
    EXPECT_EQ(wide->get_width(), fence.get_width());
    EXPECT_EQ(tall->get_width(), 40) << "a smaller child keeps the top-left corner, not the centre";
}

TEST(Layouts, WidthCapAndShortNames) {
    DesignSystem::shared();
    // The cap is an upper limit and not a request: with no child the width is 0, not 80.
    Holder empty(WidthCap::create(80));
    EXPECT_EQ(measure(empty, Gtk::Orientation::HORIZONTAL).natural, 0);
    EXPECT_EQ(measure(empty, Gtk::Orientation::VERTICAL).natural, 0);

    ShortName brief("Vesk", 200);
    ShortName long_("A rather long project name that will not fit", 120);
    ShortName squeezed("A rather long project name that will not fit", 120);
    Gtk::Label natural("Vesk");
    // Compared with a plain label of the same text, as the width in points depends on the font. It
    // must not grow to the cap of 200.
    EXPECT_EQ(measure(brief, Gtk::Orientation::HORIZONTAL).natural,
              measure(natural, Gtk::Orientation::HORIZONTAL).natural)
        << "a short name keeps its own width";
    EXPECT_EQ(measure(long_, Gtk::Orientation::HORIZONTAL).natural, 120) << "no width proposed: still capped";

    Gtk::Window window;
    Gtk::Box column(Gtk::Orientation::VERTICAL);
    column.set_halign(Gtk::Align::START);
    column.append(brief);
    column.append(long_);
    window.set_child(column);
    // With START the names get no more than the width they ask for; otherwise the column would
    // stretch the brief one to the width of the long one.
    brief.set_halign(Gtk::Align::START);
    long_.set_halign(Gtk::Align::START);
    window.present();
    ASSERT_TRUE(runUntil([&] { return long_.get_width() > 0; }));
    // The result is not checked here, so that a timeout still reaches the next line, whose failure
    // prints the width actually reached.
    runUntil([&] { return long_.get_width() <= 120; }, 20000);
    EXPECT_LE(long_.get_width(), 120);
    EXPECT_TRUE(long_.label().get_layout()->is_ellipsized()) << "cut in the middle";
    EXPECT_EQ(long_.label().get_ellipsize(), Pango::EllipsizeMode::MIDDLE);
    EXPECT_FALSE(brief.label().get_layout()->is_ellipsized());

    // A narrower offer than the cap wins.
    measure(squeezed, Gtk::Orientation::HORIZONTAL);
    // This name is in no window, so the test measures and allocates it by hand. GTK expects a
    // widget to be measured before it is allocated.
    measure(squeezed, Gtk::Orientation::VERTICAL, 60);
    // The offer of 60 is half the cap of 120, and the label has to shrink to it.
    squeezed.size_allocate(Gtk::Allocation(0, 0, 60, 20), -1);
    EXPECT_EQ(squeezed.label().get_width(), 60);
    EXPECT_TRUE(squeezed.label().get_layout()->is_ellipsized());
}

TEST(Layouts, KeyedRebuildsOnlyForANewKey) {
    Keyed<std::string> keyed;
    int builds = 0;
    // Returns a closure that counts when it is run, not when it is handed over. Keyed may
    // therefore receive a builder and leave it unused, and builds shows which were really called.
    auto builder = [&](const char* text) {
        return [&builds, text] {
            ++builds;
            return static_cast<Gtk::Widget*>(Gtk::make_managed<Gtk::Label>(text));
        };
    };
    keyed.update("a", builder("first"));
    auto* first = keyed.content();
    // The key is equal, so neither the new text nor the builder counts: the same widget must still
    // be there.
    keyed.update("a", builder("newer"));
    EXPECT_EQ(keyed.content(), first);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(keyed.content())->get_text(), "first") << "equal key: the first build stays";
    keyed.update("b", builder("newer"));
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(keyed.content())->get_text(), "newer");
    // Three updates but only two distinct keys, hence two builds.
    EXPECT_EQ(builds, 2);
}

// Managed, they let go of their children when GTK disposes them, before their destructors run.
TEST(Layouts, ManagedShortNamesKeyedContentAndFencesGoWithoutLeftovers) {
    DesignSystem::shared();
    // Counts GTK's message about a widget finalized with children still attached. It has to be in
    // place before the removals below.
    GtkWarnings finalizedWithChildren("still has children");
    Gtk::Window window;
    Gtk::Box box;
    auto* name = Gtk::make_managed<ShortName>("my_notes.txt", 120);
    auto* keyed = Gtk::make_managed<Keyed<int>>();
    keyed->update(1, [] { return static_cast<Gtk::Widget*>(Gtk::make_managed<Gtk::Label>("built")); });
    auto* fenced = Gtk::make_managed<Fenced>(*Gtk::make_managed<Gtk::Label>("fenced"));
    box.append(*name);
    box.append(*keyed);
    box.append(*fenced);
    window.set_child(box);
    window.present();
    // All three are on screen before they go, so the teardown starts from widgets in real use and
    // not from ones never shown.
    ASSERT_TRUE(runUntil([&] { return name->get_mapped() && keyed->get_mapped() && fenced->get_mapped(); }));
    box.remove(*name);  // the last references: GTK disposes and finalizes them
    box.remove(*keyed);
    box.remove(*fenced);
    // After the removals name, keyed and fenced no longer point to live widgets; only the counter
    // may be read.
    EXPECT_EQ(finalizedWithChildren.count(), 0);
}

}  // namespace
}  // namespace vesk::testing
