// Real clicks around a window's toasts: the controls beside a toast keep their clicks, and a click
// just after a toast left hits nothing.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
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

class ToastClicks : public testing::ShellFixture {};

TEST_F(ToastClicks, BesideAToastClicksGoThroughAndJustAfterItLeftTheyHitNothing) {
    writeSession({{""}});
    auto delegate = makeDelegate();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    VeskWindow& window = *entry->window;
    window.present();
    ASSERT_TRUE(runUntil([&] { return window.get_mapped() && window.card() && window.card()->get_width() > 0; }));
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

}  // namespace
}  // namespace vesk
