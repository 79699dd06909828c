// The "Sent to" capsule where no slip can fly: it shows at the top for the two seconds the
// centre keeps it and then fades out, only in the window whose composer sent the task.
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/composer/send_flight_layer.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"

namespace vesk {
namespace {

using testing::runUntil;

SendFlightCenter::Launch sentTo(const std::string& name) {
    SendFlightCenter::Launch launch;
    launch.text = "rename the export job";
    launch.projectName = name;
    launch.projectKey = "/p/" + name;
    launch.now = now();
    return launch;
}

TEST(SendFlightLayer, TheSentToCapsuleStaysTwoSecondsInTheSendingWindowOnly) {
    DesignSystem::shared();
    SendFlightCenter center;
    bool sending = true;
    Gtk::Window window;
    auto* layer = Gtk::make_managed<SendFlightLayer>(center, std::nullopt, [&] { return sending; });
    window.set_child(*layer);
    window.set_default_size(640, 400);
    window.present();
    ASSERT_TRUE(runUntil([&] { return layer->get_mapped(); }));

    // Without a note frame or a tray there is no slip: the capsule stands in for it.
    auto sent = std::chrono::steady_clock::now();
    center.launch(sentTo("invoices"));
    EXPECT_FALSE(center.flight.get());
    ASSERT_NE(layer->acknowledgment(), nullptr);
    auto labels = testing::all<Gtk::Label>(*layer->acknowledgment());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.front()->get_text(), "Sent to invoices");
    ASSERT_TRUE(runUntil([&] { return testing::drawsSomething(*layer); }, 5000)) << "the capsule is drawn";
    if (auto path = testing::screenshotPath("sent-to-capsule-light.png"); !path.empty()) {
        testing::render(window, path);
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
        testing::spin(300);
        testing::render(window, testing::screenshotPath("sent-to-capsule-dark.png"));
        AppearanceSettings::shared().setOverride(std::nullopt);
    }
    ASSERT_TRUE(runUntil([&] { return layer->acknowledgment() == nullptr; }, 8000));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(2000)) << "on screen for two seconds";
    EXPECT_FALSE(testing::drawsSomething(*layer));

    sending = false;
    center.launch(sentTo("other"));
    EXPECT_TRUE(center.acknowledgment.get());
    EXPECT_EQ(layer->acknowledgment(), nullptr) << "another window's composer sent it";
}

}  // namespace
}  // namespace vesk
