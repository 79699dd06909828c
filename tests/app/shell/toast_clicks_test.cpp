// Real clicks around a window's toasts: the controls beside a toast keep their clicks, a toast takes
// a place over none of the card's controls, and a click just after a toast left hits nothing.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollermotion.h>

#include "app/shell/browser_windows.h"
#include "app/shell/shell_fixture.h"
#include "app/shell/toast_views.h"
#include "app/shell/vesk_window.h"
#include "support/rendering.h"
#include "support/xdotool.h"
#include "ui/card/card_view.h"

namespace vesk {
namespace {

using testing::runUntil;

class ToastClicks : public testing::ShellFixture {
protected:
    std::unique_ptr<VeskAppDelegate> delegate;

    // The window of one start tab, shown with its card laid out.
    VeskWindow& launch() {
        writeSession({{""}});
        delegate = makeDelegate();
        delegate->activate();
        VeskWindow& window = *delegate->windows().entries().front()->window;
        window.present();
        EXPECT_TRUE(runUntil([&] { return window.get_mapped() && window.card() && window.card()->get_width() > 0; }));
        return window;
    }
};

TEST_F(ToastClicks, BesideAToastClicksGoThroughAndJustAfterItLeftTheyHitNothing) {
    VeskWindow& window = launch();
    // A control over the whole card, under the toasts, as the start page's cards are.
    int under = 0;
    auto* control = Gtk::make_managed<Gtk::Button>("Close all");
    control->signal_clicked().connect([&] { ++under; });
    window.card()->addLayer(*control);
    int undone = 0;
    ToastCenter& toasts = window.toasts();
    std::string id = toasts.show(
        "Closed 4 tabs.", ToastCenter::Kind::undo, std::nullopt, "Undo", [&] { ++undone; }, [] {});
    Gtk::Widget* undo = nullptr;
    ASSERT_TRUE(runUntil([&] {
        auto* stack = testing::first<ToastStack>(*window.card());
        undo = stack ? testing::first<Gtk::Button>(*stack) : nullptr;
        return undo && undo->get_mapped() && undo->get_width() > 0;
    }));
    ASSERT_TRUE(testing::paintedFrames(window));
    double x = 0, y = 0, left = 0, ignored = 0;
    ASSERT_TRUE(undo->translate_coordinates(window, undo->get_width() / 2.0, undo->get_height() / 2.0, x, y));
    ASSERT_TRUE(window.card()->translate_coordinates(window, 24, 0, left, ignored));
    auto click = [&](double at) {
        testing::xdotoolLive(window, "mousemove --window %1 " + std::to_string(static_cast<int>(at)) + " " +
                                         std::to_string(static_cast<int>(y)) + " click 1");
    };

    click(left);
    EXPECT_TRUE(runUntil([&] { return under == 1; }, 2000)) << "the control beside the toast takes its click";

    // The toast leaves as the pointer reaches its Undo, and the click comes a moment later.
    int before = under;
    auto arrival = Gtk::EventControllerMotion::create();
    arrival->signal_enter().connect([&](double, double) { toasts.dismiss(id); });
    undo->add_controller(arrival);
    testing::xdotoolLive(window, "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " +
                                     std::to_string(static_cast<int>(y)) + " sleep 0.1 click 1");
    testing::spin(50);
    EXPECT_TRUE(toasts.toasts().get().empty()) << "the pointer reached the toast";
    EXPECT_EQ(under, before) << "the click went through to the control the toast uncovered";
    EXPECT_EQ(undone, 0);

    testing::spin(static_cast<int>(ToastStack::kHeldMs) + 100);
    click(x);
    EXPECT_TRUE(runUntil([&] { return under == before + 1; }, 2000))
        << "once the moment is over, the control takes clicks again";
}

// A control where the toasts would stand: a button under their middle, as a group card's Close
// all, and a field across the card's bottom, as the reply box; the toast moves aside or above.
TEST_F(ToastClicks, AToastStandsOverNoControl) {
    VeskWindow& window = launch();
    struct Case {
        const char* name;
        std::function<Gtk::Widget*()> make;
    };
    const Case cases[] = {
        {"a button under the toasts' middle",
         [] {
             auto* button = Gtk::make_managed<Gtk::Button>("Close all");
             button->set_halign(Gtk::Align::CENTER);
             button->set_valign(Gtk::Align::END);
             button->set_margin_bottom(20);
             return button;
         }},
        {"a field across the card's bottom",
         [] {
             auto* field = Gtk::make_managed<Gtk::Entry>();
             field->set_valign(Gtk::Align::END);
             field->set_size_request(-1, 90);
             return field;
         }},
    };
    ToastCenter& toasts = window.toasts();
    for (const auto& c : cases) {
        Gtk::Widget* control = c.make();
        window.card()->addLayer(*control);
        std::string id = toasts.show(
            "Closed 4 tabs.", ToastCenter::Kind::undo, std::nullopt, "Undo", [] {}, [] {});
        ToastView* toast = nullptr;
        ASSERT_TRUE(runUntil([&] {
            toast = testing::first<ToastView>(*window.card());
            return toast && toast->get_mapped() && toast->get_width() > 0 && control->get_width() > 0;
        })) << c.name;
        ASSERT_TRUE(testing::paintedFrames(window)) << c.name;
        graphene_rect_t shown, under;
        ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(toast->gobj()), GTK_WIDGET(window.gobj()), &shown));
        ASSERT_TRUE(gtk_widget_compute_bounds(control->gobj(), GTK_WIDGET(window.gobj()), &under));
        EXPECT_FALSE(graphene_rect_intersection(&shown, &under, nullptr))
            << c.name << ": the toast at " << shown.origin.x << ", " << shown.origin.y << " covers the control at "
            << under.origin.x << ", " << under.origin.y;
        testing::screenshotScreen(window,
                                  std::string("toast-beside-") + (c.name[2] == 'b' ? "button" : "field") + ".png");
        toasts.dismiss(id);
        ASSERT_TRUE(runUntil([&] { return !testing::first<ToastView>(*window.card()); })) << c.name;
        window.card()->remove_overlay(*control);
    }
}

}  // namespace
}  // namespace vesk
