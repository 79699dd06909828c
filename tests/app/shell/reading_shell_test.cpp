// Reading in the running browser: caret browsing asks before it turns on, and reaches the pages; the
// user's style sheet, hardware acceleration and the proxy reach the pages shown as they change.

#include <gtest/gtest.h>

#include "app/shell/main_menu.h"
#include "core/network/proxy_choice.h"
#include "core/reading/reading_preferences.h"
#include "shell_fixture.h"
#include "support/local_server.h"
#include "support/web_testing.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/reading/reading_commands.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using testing::runUntil;

class ReadingShell : public testing::ShellFixture {};

TEST_F(ReadingShell, F7AsksBeforeCaretBrowsingTurnsOnAndTurnsItOffAtOnce) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    VeskWindow& window = *entry->window;
    ASSERT_TRUE(runUntil(
        [&] { return entry->model->active()->title.get() == "Alpha" && !entry->model->active()->loading.get(); },
        20000));
    auto engineCaret = [&] {
        auto page = web::WebTab::of(*entry->model->active());
        return page && webkit_settings_get_enable_caret_browsing(webkit_web_view_get_settings(page->view()));
    };
    auto question = [&]() -> Gtk::Window* {
        GtkWindow* over = testing::windowOver(GTK_WINDOW(window.gobj()));
        return over && gtk_widget_get_visible(GTK_WIDGET(over)) ? Glib::wrap(over) : nullptr;
    };
    auto answer = [&](const std::string& label) {
        Gtk::Window* shown = nullptr;
        ASSERT_TRUE(runUntil([&] { return (shown = question()) != nullptr; }, 10000)) << "F7 asks first";
        EXPECT_TRUE(testing::showsLabel(*shown, reading_commands::kCaretQuestion));
        EXPECT_TRUE(testing::showsLabel(*shown, reading_commands::kCaretDetail));
        for (auto* button : testing::all<Gtk::Button>(*shown))
            if (button->get_label() == label.c_str()) g_signal_emit_by_name(button->gobj(), "clicked");
        EXPECT_TRUE(runUntil([&] { return question() == nullptr; })) << label << " closes the question";
    };

    testing::xdotoolLive(window, "key F7");
    answer("Cancel");
    EXPECT_FALSE(caret_browsing::isOn(preferences));
    EXPECT_FALSE(engineCaret());

    testing::xdotoolLive(window, "key F7");
    answer("Turn On");
    EXPECT_TRUE(caret_browsing::isOn(preferences));
    EXPECT_TRUE(runUntil(engineCaret)) << "the page shown gets a caret";

    testing::xdotoolLive(window, "key F7");
    EXPECT_TRUE(runUntil([&] { return !caret_browsing::isOn(preferences); })) << "off without a question";
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(engineCaret());
    delegate->shutdown();
}

TEST_F(ReadingShell, StyleSheetHardwareAccelerationAndProxyReachTheShownPage) {
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    auto& tab = *entry->model->active();
    ASSERT_TRUE(runUntil([&] { return tab.title.get() == "Alpha" && !tab.loading.get(); }, 20000));
    auto view = [&] { return web::WebTab::of(*entry->model->active())->view(); };
    auto colour = [&] { return testing::evaluate(view(), "getComputedStyle(document.body).color").value_or(""); };
    const std::string ownColour = colour();

    auto sheet = folder / "user.css";
    testing::writeFile(sheet, "body { color: rgb(1, 2, 3) !important; }");
    preferences.set(user_style_sheet::kKey, sheet.string());
    EXPECT_TRUE(runUntil([&] { return colour() == "rgb(1, 2, 3)"; }, 10000)) << colour();
    preferences.remove(user_style_sheet::kKey);
    EXPECT_TRUE(runUntil([&] { return colour() == ownColour; }, 10000)) << "removed, the page's own style is back";
    // A file that cannot be read applies nothing.
    testing::writeFile(sheet, std::string("body { color: red; } \xff"));
    preferences.set(user_style_sheet::kKey, sheet.string());
    testing::spin(300);
    EXPECT_EQ(colour(), ownColour);
    preferences.remove(user_style_sheet::kKey);

    auto policy = [&] {
        return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view()));
    };
    hardware_acceleration::write(preferences, HardwareAcceleration::never);
    EXPECT_EQ(policy(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    hardware_acceleration::write(preferences, HardwareAcceleration::always);
    EXPECT_EQ(policy(), WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);

    // A manual proxy answers for a host no resolver knows; none sends the request to the host again.
    testing::LocalServer proxy;
    proxy.route("/page", testing::ServerResponse{200, "text/html", "<title>Through the proxy</title>", {}});
    ProxyChoice{ProxyChoice::Mode::manual, *ProxyChoice::proxyURL("127.0.0.1:" + std::to_string(proxy.port())), {}}
        .write(preferences);
    tab.load("http://vesk-proxied.example/page", VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return tab.title.get() == "Through the proxy" && !tab.loading.get(); }, 20000))
        << tab.title.get();
    ASSERT_EQ(proxy.requests("/page").size(), 1u);
    EXPECT_EQ(proxy.requests("/page")[0].headers.at("host"), "vesk-proxied.example");

    ProxyChoice{ProxyChoice::Mode::none, "", {}}.write(preferences);
    tab.load("http://vesk-proxied.example/page?again", VisitTransition::typed);
    ASSERT_TRUE(
        runUntil([&] { return !tab.loading.get() && tab.url.get().find("again") != std::string::npos; }, 20000));
    testing::spin(300);
    EXPECT_EQ(proxy.requests("/page").size(), 1u) << "no proxy: the request went nowhere near it";
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
