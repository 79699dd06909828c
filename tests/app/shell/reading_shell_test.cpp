// Reading in the running browser: caret browsing asks before it turns on, and reaches the pages.

#include <gtest/gtest.h>

#include "app/shell/main_menu.h"
#include "core/reading/reading_preferences.h"
#include "shell_fixture.h"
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
    testing::spin(200);
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(engineCaret());
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
