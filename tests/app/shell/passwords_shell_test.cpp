// Passwords end to end in a real window: a sign-in typed with real keys on a loopback page is offered
// by the save bar, saved at the first press (loopback is a secure context), and offered again beside the field on the next visit, where
// choosing it fills the page after one device-owner check.
#include <gtest/gtest.h>

#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "core/passwords/password_manager.h"
#include "core/settingsscreen/settings_pane.h"
#include "support/fake_authority.h"
#include "support/gtk_warnings.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/web_testing.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "ui/passwords/autofill_popover.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using testing::runUntil;

const char* kSignIn = R"html(<!DOCTYPE html><title>Sign in</title><body style="margin:0">
<form method="post" action="/welcome">
<input id="user" name="email" style="position:absolute;left:40px;top:40px;width:260px;height:30px">
<input id="pass" type="password" name="password" style="position:absolute;left:40px;top:90px;width:260px;height:30px">
<button id="go" style="position:absolute;left:40px;top:140px">Sign in</button></form>)html";

class PasswordsShell : public testing::ShellFixture {
protected:
    testing::LocalServer server;
    Gtk::Window* shown = nullptr;

    void xdotool(const std::string& actions) { testing::xdotool(*shown, actions); }
    // A real click at a point of a widget of the shown window.
    void click(GtkWidget* widget, double x, double y) {
        graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), out;
        ASSERT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(shown->gobj()), &in, &out));
        xdotool("mousemove --window %1 " + std::to_string(static_cast<int>(out.x)) + " " + std::to_string(static_cast<int>(out.y)) +
                " click 1");
    }
    // The shown button labelled `title`, if any.
    Gtk::Button* button(Gtk::Widget& root, const std::string& title) {
        for (auto* each : testing::all<Gtk::Button>(root)) {
            if (each->is_drawable() && each->get_width() > 0 && testing::showsLabel(*each, title)) return each;
        }
        return nullptr;
    }
    void clickButton(const std::string& title) {
        Gtk::Button* found = nullptr;
        ASSERT_TRUE(runUntil([&] { return (found = button(*shown, title)) != nullptr; }, 10000)) << title;
        click(GTK_WIDGET(found->gobj()), found->get_width() / 2.0, found->get_height() / 2.0);
    }
};

TEST_F(PasswordsShell, SaveBarSavesAndTheNextVisitFills) {
    ASSERT_EQ(testing::fakeAuthority().failure, "");
    server.route("/", {200, "text/html; charset=utf-8", kSignIn});
    server.route("/welcome", {200, "text/html; charset=utf-8", "<title>Welcome</title><p>Signed in</p>"});
    std::string url = server.url("/", "127.0.0.1");
    std::string site = "127.0.0.1:" + std::to_string(server.port());
    writeSession({{""}});
    auto delegate = makeDelegate();
    delegate->activate();
    MainMenu menu(testing::testApplication(), *delegate);
    auto entry = delegate->windows().entries().front();
    auto& window = *entry->window;
    window.present();
    shown = &window;
    auto tab = entry->model->active();
    tab->load(url, VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Sign in" && !tab->loading.get(); }, 20000));
    WebKitWebView* view = web::WebTab::of(*tab)->view();

    auto page = web::WebTab::of(*tab);
    // Typing goes to the page once it reports its focused field.
    auto typeInto = [&](double y, const std::string& text, const char* field) {
        click(GTK_WIDGET(view), 60, y);
        ASSERT_TRUE(runUntil([&] { return page->pageHasEditableFocus() && testing::evaluate(view, "document.activeElement.id") == field; },
                             10000));
        xdotool("type --delay 30 '" + text + "'");
        ASSERT_TRUE(runUntil([&] { return testing::evaluate(view, std::string(field) + ".value") == text; }, 10000))
            << testing::evaluate(view, std::string(field) + ".value").value_or("?");
    };
    typeInto(55, "shell.user@example.com", "user");
    typeInto(105, "shell-test-secret", "pass");
    xdotool("key Return");
    ASSERT_TRUE(runUntil([&] { return testing::showsLabel(window, "Save password for " + site + "?"); }, 20000));
    testing::screenshotScreen(window, "app-save-bar-light.png");
    EXPECT_TRUE(testing::showsLabel(window, "shell.user@example.com"));
    clickButton("Save");
    ASSERT_TRUE(runUntil([&] {
        return testing::showsLabel(window, "Password saved. Vesk offers it when you sign in to " + site + ".");
    }, 10000)) << [&] {
        std::string all;
        for (const auto& text : testing::labelTexts(window)) all += text + "|";
        return all;
    }();
    auto& manager = PasswordManager::shared();
    bool reloaded = false;
    manager.reload([&] { reloaded = true; });
    ASSERT_TRUE(runUntil([&] { return reloaded; }));
    EXPECT_TRUE(std::any_of(manager.logins.get().begin(), manager.logins.get().end(),
                            [&](const SavedLogin& login) { return login.username == "shell.user@example.com"; }));

    // The next visit: the focused field lists the account; choosing it fills both fields.
    tab->load(url, VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return tab->url.get() == url && !tab->loading.get(); }, 20000));
    int asked = testing::fakeAuthority().checks;
    click(GTK_WIDGET(view), 60, 55);
    AutofillPopover* presenter = nullptr;
    ASSERT_TRUE(runUntil([&] {
        presenter = dynamic_cast<AutofillPopover*>(tab->passwords().presenter.get());
        return presenter && presenter->popover() && presenter->popover()->get_mapped();
    }, 10000));
    Gtk::Button* row = nullptr;
    ASSERT_TRUE(runUntil([&] { return (row = button(*presenter->popover(), "shell.user@example.com")) != nullptr; }));
    testing::screenshotScreen(*presenter->popover(), "app-autofill-light.png");
    row->activate();
    EXPECT_TRUE(runUntil([&] {
        return testing::evaluate(view, "user.value + '|' + pass.value") == "shell.user@example.com|shell-test-secret";
    }, 10000));
    EXPECT_EQ(testing::fakeAuthority().checks, asked + 1);

    // "Manage Passwords…" opens this workspace's settings on the Passwords pane.
    click(GTK_WIDGET(view), 60, 55);
    Gtk::Button* manage = nullptr;
    ASSERT_TRUE(runUntil([&] {
        auto* shownPopover = presenter->popover();
        return shownPopover && shownPopover->get_mapped() && (manage = button(*shownPopover, "Manage Passwords…")) != nullptr;
    }, 10000));
    manage->activate();
    ASSERT_TRUE(runUntil([&] { return delegate->settingsWindow() && delegate->settingsWindow()->get_visible(); }, 10000));
    EXPECT_EQ(delegate->settingsWindow()->shown(), SettingsPane::passwords);
    EXPECT_EQ(preferences.get<std::string>(settings_pane::kKey, "(none)"), "passwords");
    delegate->settingsWindow()->close();

    // The window goes while the popover is shown, before the tab's page.
    testing::GtkWarnings controllers("remove_controller");
    delegate->shutdown();
    delegate.reset();
    EXPECT_EQ(controllers.count(), 0);
}

}  // namespace
}  // namespace vesk
