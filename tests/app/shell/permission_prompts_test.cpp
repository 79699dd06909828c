// A site's camera question in a real browser window: asked inside the page card, answered with
// real keys, and ended with its tab.

#include <gtest/gtest.h>

#include "app/shell/browser_windows.h"
#include "shell_fixture.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/web_testing.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "web/tab/web_tab.h"

namespace vesk::testing {
namespace {

const char* kCameraPage = R"(<title>Camera</title><script>
window.result = "none";
function ask() {
  window.result = "waiting";
  navigator.mediaDevices.getUserMedia({video: true}).then(
    (stream) => { window.result = "granted"; }, (error) => { window.result = error.name; });
}
</script>)";

// The shown widget that screen readers name `name`, if any.
Gtk::Widget* namedOnScreen(Gtk::Widget& under, const std::string& name) {
    char* differs = gtk_test_accessible_check_property(GTK_ACCESSIBLE(under.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str());
    g_free(differs);
    if (!differs && under.get_mapped() && under.get_height() > 0) return &under;
    for (Gtk::Widget* child = under.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::Widget* found = namedOnScreen(*child, name)) return found;
    }
    return nullptr;
}

class PermissionPrompts : public ShellFixture {
protected:
    void SetUp() override {
        server.route("/", ServerResponse{200, "text/html; charset=utf-8", kCameraPage, {}});
        writeSession({{"Alpha", "Beta"}});
        delegate = makeDelegate();
        delegate->willFinishLaunching();
        delegate->didFinishLaunching();
        entry = delegate->windows().entries().front();
        model = entry->model;
        ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped(); }));
    }
    void TearDown() override { delegate->willTerminate(); }

    Gtk::Window& window() { return *entry->window; }
    std::string question() const { return "Allow 127.0.0.1:" + std::to_string(server.port()) + " to use your camera?"; }

    // The selected tab shows the camera page, whose focus the user gave it, and asks.
    WebKitWebView* ask() {
        auto tab = model->active();
        const std::string url = server.url("/", "127.0.0.1");
        tab->load(url, VisitTransition::typed);
        EXPECT_TRUE(runUntil([&] { return tab->url.get() == url && !tab->loading.get(); }, 20000)) << url;
        WebKitWebView* view = web::WebTab::of(*tab)->view();
        webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
        gtk_widget_grab_focus(GTK_WIDGET(view));
        evaluate(view, "ask(); true");
        return view;
    }

    LocalServer server;
    std::unique_ptr<VeskAppDelegate> delegate;
    std::shared_ptr<BrowserWindows::Entry> entry;
    std::shared_ptr<BrowserModel> model;
};

TEST_F(PermissionPrompts, EscapeInTheCardSaysDontAllowAndTheQuestionStaysAway) {
    WebKitWebView* view = ask();
    Gtk::Widget* bar = nullptr;
    ASSERT_TRUE(runUntil([&] { return (bar = namedOnScreen(window(), question())) != nullptr; }, 10000))
        << "the card shows the question";
    EXPECT_TRUE(runUntil([&] { return bar->has_focus(); })) << "the question takes the keys from the page";
    EXPECT_EQ(g_list_model_get_n_items(gtk_window_get_toplevels()), 1u) << "no dialog over the window";
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        spin(200);
        render(window(), screenshotPath(std::string("permission-bar-") + (dark ? "dark" : "light") + ".png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

    xdotoolLive(window(), "key Escape");
    EXPECT_TRUE(runUntil([&] { return evaluate(view, "result") == "NotAllowedError"; }, 10000)) << evaluate(view, "result").value_or("");
    EXPECT_TRUE(model->permissionPrompts().requests.get().empty());
    EXPECT_FALSE(namedOnScreen(window(), question())) << "the question does not come back";
    const SiteOrigin site{"http", "127.0.0.1", server.port()};
    EXPECT_EQ(model->permissions()->decision(PermissionKind::camera, site), PermissionDecision::ask) << "nothing remembered";
}

TEST_F(PermissionPrompts, ClosingTheTabAnswersItsQuestion) {
    ask();
    ASSERT_TRUE(runUntil([&] { return namedOnScreen(window(), question()) != nullptr; }, 10000));
    xdotoolLive(window(), "key ctrl+w");
    ASSERT_TRUE(runUntil([&] { return model->tabs.get().size() == 1; }, 10000)) << "the tab closes under the question";
    EXPECT_TRUE(model->permissionPrompts().requests.get().empty());
    EXPECT_TRUE(runUntil([&] { return !namedOnScreen(window(), question()); }));
}

}  // namespace
}  // namespace vesk::testing
