/*
 * Has real pages ask for the camera, microphone, location, notifications and screen sharing, and
 * checks what the page's script reads, what the user is asked and what is remembered. Window joins
 * a browser model to a permission store, a scripted location source and an AlertFrame, which keeps
 * the alerts so that a test can answer them in the user's place. A typical test loads a page,
 * starts a request by script, waits for the alert, answers it, then compares the page's result
 * with the store. Private D-Bus and notification servers take the desktop's part. Answers arrive
 * asynchronously, so tests poll with runUntil or pageSays.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/library_paths.h"
#include "support/fake_notification_server.h"
#include "support/local_server.h"
#include "support/png_bytes.h"
#include "support/private_bus.h"
#include "support/testing.h"
#include "support/web_testing.h"
#include "support/xdotool.h"
#include "web/notifications/site_notifications.h"
#include "web/privacy/location_access.h"
#include "web/privacy/tab_permissions.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using namespace web;
using testing::evaluate;
using testing::LocalServer;
using testing::runUntil;
using testing::ServerResponse;

ServerResponse html(const std::string& body) { return ServerResponse{200, "text/html; charset=utf-8", body, {}}; }

// One store for all windows of the process, made on first use.
Preferences& preferences() {
    static Preferences store(library_paths::support() / "web-privacy-preferences.json");
    return store;
}

// The page asks with `ask(constraints)`; `result` tells the answer.
const char* kCapturePage = R"(<title>Capture</title><script>
window.result = "none";
function ask(constraints) {
  window.result = "waiting";
  navigator.mediaDevices.getUserMedia(constraints).then(
    (stream) => { window.result = "granted " + stream.getVideoTracks().length + stream.getAudioTracks().length; },
    (error) => { window.result = error.name; });
}
function locate() {
  window.result = "waiting";
  navigator.geolocation.getCurrentPosition(
    (position) => { window.result = position.coords.latitude + "," + position.coords.longitude; },
    (error) => { window.result = "error " + error.code; });
}
</script>)";

// The window's alerts are kept for the test to answer.
struct AlertFrame : PlatformWindow {
    // Alerts are added and not removed, so the size tells how many times the user has been asked,
    // answered or not.
    std::vector<PermissionAlert> shown;
    // The callback of the alert now open. It is empty when no alert waits for an answer, which
    // tests use to see that an alert was closed.
    PermissionAlertEnded ended;
    SavedFrame frame() const override { return {0, 0, 800, 600}; }
    bool isFullScreen() const override { return false; }
    void setFrame(const SavedFrame&) override {}
    void setFloating(bool) override {}
    std::optional<SavedFrame> visibleArea() const override { return std::nullopt; }
    std::string title() const override { return "privacy"; }
    void setTitle(const std::string&) override {}
    bool beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded end) override {
        shown.push_back(alert);
        ended = std::move(end);
        return true;
    }
    // Closing an alert from the browser's side counts as an answer that is neither allow nor deny
    // and is not remembered. It also empties ended.
    void endPermissionAlert() override { answer(PermissionAlertResponse::other, false); }
    // The callback is moved out and ended cleared before the call, because the call may begin
    // another alert that sets ended again; clearing afterwards would lose it. A moved-from
    // std::function has no defined content, hence the explicit nullptr. A second answer to the
    // same alert does nothing.
    void answer(PermissionAlertResponse response, bool remember) {
        auto end = std::move(ended);
        ended = nullptr;
        if (end) end(response, remember);
    }
};

// A window of real tabs with mock capture devices, its first page shown in a window on screen.
class Window {
public:
    // Needs at least one tab, since the selection is read from tabs[0]. The members with
    // initialisers below, such as store, location and frame, are already built when this body
    // runs.
    explicit Window(int tabs = 1, BrowsingMode mode = BrowsingMode::normal) {
        host = GTK_WINDOW(gtk_window_new());
        g_object_ref_sink(host);
        gtk_window_set_title(host, title.c_str());
        gtk_window_set_default_size(host, 600, 400);
        context.hostWindow = [this] { return host; };
        // The session is given this window's own permission store, so a test can read and set
        // decisions through store, and a new Window starts with nothing remembered.
        auto session = BrowserSession::make(BrowserSession::Contents{
            .file = {library_paths::support() / "web-privacy-session.json"}, .saves = false, .permissions = store});
        BrowserModel::Options options;
        options.preferences = &preferences();
        options.session = session;
        options.mode = mode;
        SavedWindow saved = SavedWindow::fresh();
        for (int i = 0; i < tabs; ++i) saved.tabs.push_back(SavedTab::fresh());
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        options.pageViews = [this](BrowserTab& tab) -> std::shared_ptr<PageView> {
            auto page = WebTab::make(tab, context);
            // WebKit's mock devices let getUserMedia deliver tracks on a machine without a camera
            // or microphone.
            webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(page->view()), TRUE);
            tab.systemLocationAccess = [this](std::function<void(SystemLocationAnswer)> done) { location.request(std::move(done)); };
            // Reads geoclue when asked rather than when the tab is made, so a test may change it
            // after constructing the Window.
            tab.systemLocationPresence = [this](std::function<void(bool)> done) { done(geoclue); };
            // The first page made fills the host; pages made later find a child in place and stay
            // off screen.
            if (!gtk_window_get_child(host)) gtk_window_set_child(host, GTK_WIDGET(page->view()));
            return page;
        };
        model = BrowserModel::make(std::move(options));
        // Permission alerts reach the test through this frame, so it is set before any page is
        // loaded.
        model->window = frame;
        gtk_window_present(host);
    }
    // Tabs and their callbacks refer to this object and to host, so the model is closed and
    // released before the GTK window is destroyed.
    ~Window() {
        model->closeWindow();
        model.reset();
        gtk_window_destroy(host);
        g_object_unref(host);
    }

    TabPointer tab(size_t index) const { return model->tabs.get().at(index); }
    WebKitWebView* view(size_t index) const { return WebTab::of(*tab(index))->view(); }
    // Waits for the exact URL, so a page that ended up at another address would fail after 20 s.
    void open(size_t index, const std::string& url) {
        auto shown = tab(index);
        shown->load(url, VisitTransition::typed);
        ASSERT_TRUE(runUntil([&] { return shown->url.get() == url && !shown->loading.get(); }, 20000)) << url;
    }
    // Compares the script's value as text, so numbers and booleans are given as "1" or "true". It
    // returns the outcome instead of asserting, which lets callers choose between EXPECT, ASSERT
    // and a plain branch.
    bool pageSays(size_t index, const std::string& script, const std::string& value, int timeoutMs = 10000) {
        return runUntil([&] { return evaluate(view(index), script) == value; }, timeoutMs);
    }

    // The process id keeps windows of test processes running side by side apart when xdotool looks
    // one up by title.
    std::string title = "vesk-privacy-" + std::to_string(getpid());
    GtkWindow* host;
    WebTabContext context;
    std::shared_ptr<PermissionStore> store = PermissionStore::make();
    // Whether the computer has a location service, and what it answers; a grant reports one position.
    bool geoclue = true;
    // Read at each request, so a test sets it before the page asks.
    SystemLocationAnswer systemAnswer = SystemLocationAnswer::granted;
    // Stands for the system's side of location: it passes on systemAnswer at once and, if granted,
    // feeds one position. Latitude 52.5 and longitude 13.25 reach the page as "52.5,13.25".
    LocationAccess location{[this](std::function<void(SystemLocationAnswer)> answered, LocationAccess::Feed feed) {
        answered(systemAnswer);
        if (systemAnswer == SystemLocationAnswer::granted) feed(GeoPosition{52.5, 13.25, 10});
    }};
    // The value does not matter; the initialiser is there to run attach while the members are
    // built. Members are initialised in order of declaration, so this one must stay below
    // location.
    bool locationAttached = [this] {
        location.attach(webkit_web_context_get_geolocation_manager(webkit_web_context_get_default()));
        return true;
    }();
    std::shared_ptr<AlertFrame> frame = std::make_shared<AlertFrame>();
    std::shared_ptr<BrowserModel> model;
};

// A bus daemon given to this process as its system bus; the process's own connection to it may
// close without ending the process. GLib keeps the shared system connection only while someone
// holds it, and one it makes afresh raises SIGTERM when its bus goes: the bus holds it, so every
// look-up gets this one, and closes it before the daemon ends.
class PrivateSystemBus {
public:
    // The address has to be in the environment before g_bus_get_sync, because GLib reads it when
    // it makes the shared system connection.
    PrivateSystemBus() : bus_(testing::private_bus::start()) {
        if (!bus_.failure.empty()) {
            // A fatal ASSERT cannot be used in a constructor. The failure is recorded and address
            // stays empty, which the test checks before going on.
            ADD_FAILURE() << bus_.failure;
            return;
        }
        address = bus_.address;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        system_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
        if (system_) g_dbus_connection_set_exit_on_close(system_, FALSE);
    }
    ~PrivateSystemBus() {
        if (system_) {
            g_dbus_connection_close_sync(system_, nullptr, nullptr);
            g_object_unref(system_);
        }
        testing::private_bus::stop(bus_);
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    std::string address;

private:
    testing::private_bus::Bus bus_;
    // Stays null if the daemon did not start or the connection failed; the destructor then has
    // nothing to close.
    GDBusConnection* system_ = nullptr;
};

// Runs first, before anything else of the process reaches for the system bus.
TEST(TabPermissions, GeoClueIsLookedForOnTheSystemBus) {
    PrivateSystemBus bus;
    ASSERT_FALSE(bus.address.empty());
    // The answer comes through a callback. The optional keeps "no answer yet" apart from "not
    // present", so the wait does not end early on a false.
    auto look = [] {
        std::optional<bool> found;
        geocluePresent([&](bool present) { found = present; });
        EXPECT_TRUE(runUntil([&] { return found.has_value(); }, 10000));
        return found.value_or(false);
    };
    EXPECT_FALSE(look()) << "a bus without GeoClue";

    // A client that holds GeoClue's name stands for the running service.
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    // A connection separate from the process's shared one, so the service is another client on the
    // bus. Both flags are needed when connecting by address: one to authenticate as a client, the
    // other to register with the bus daemon.
    GDBusConnection* service = g_dbus_connection_new_for_address_sync(bus.address.c_str(), flags, nullptr, nullptr, nullptr);
    ASSERT_TRUE(service);
    bool owned = false;
    guint name = g_bus_own_name_on_connection(service, "org.freedesktop.GeoClue2", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              +[](GDBusConnection*, const char*, gpointer flag) { *static_cast<bool*>(flag) = true; },
                                              nullptr, &owned, nullptr);
    // The name is requested asynchronously and the acquired handler sets owned. Looking for the
    // service before that could still find nothing.
    ASSERT_TRUE(runUntil([&] { return owned; }, 10000));
    EXPECT_TRUE(look()) << "GeoClue running";
    g_bus_unown_name(name);
    g_dbus_connection_close_sync(service, nullptr, nullptr);
    g_object_unref(service);
}

TEST(TabPermissions, CameraAskedOnceThenRememberedForTheSite) {
    LocalServer server;
    server.route("/", html(kCapturePage));
    Window window;
    const std::string page = server.url("/", "127.0.0.1");
    const SiteOrigin origin{"http", "127.0.0.1", server.port()};
    window.open(0, page);
    // ask returns nothing and leaves its outcome in window.result, so the trailing true gives
    // evaluate a plain value.
    evaluate(window.view(0), "ask({video: true}); true");
    ASSERT_TRUE(runUntil([&] { return !window.frame->shown.empty(); }, 10000));
    const PermissionAlert alert = window.frame->shown.front();
    EXPECT_EQ(alert.message, "Allow 127.0.0.1:" + std::to_string(server.port()) + " to use your camera?");
    EXPECT_EQ(alert.rememberTitle, "Remember for 127.0.0.1:" + std::to_string(server.port()));
    // The page's promise must still be pending while the alert is open.
    EXPECT_EQ(evaluate(window.view(0), "result"), "waiting");

    window.frame->answer(PermissionAlertResponse::allow, true);
    // The page appends the number of video tracks, then of audio tracks: 1 and 0 read as "granted
    // 10".
    EXPECT_TRUE(window.pageSays(0, "result", "granted 10"));
    EXPECT_TRUE(runUntil([&] { return window.tab(0)->isCapturingCamera.get(); }, 10000));
    EXPECT_EQ(window.store->decision(PermissionKind::camera, origin), PermissionDecision::allow);

    // The query makes the URL differ from the loaded one, so open really waits for a new load,
    // while the origin and its remembered decision stay the same.
    window.open(0, page + "?again");
    evaluate(window.view(0), "ask({video: true}); true");
    EXPECT_TRUE(window.pageSays(0, "result", "granted 10"));
    EXPECT_EQ(window.frame->shown.size(), 1u) << "a remembered site is not asked again";

    // The microphone is still asked for; "Don't Allow" refuses the page.
    evaluate(window.view(0), "ask({audio: true}); true");
    ASSERT_TRUE(runUntil([&] { return window.frame->shown.size() == 2; }, 10000));
    EXPECT_EQ(window.frame->shown.back().message, "Allow 127.0.0.1:" + std::to_string(server.port()) + " to use your microphone?");
    window.frame->answer(PermissionAlertResponse::deny, false);
    EXPECT_TRUE(window.pageSays(0, "result", "NotAllowedError"));
    // The refusal was answered without remembering, so the page gets NotAllowedError but the store
    // would ask again next time.
    EXPECT_EQ(window.store->decision(PermissionKind::microphone, origin), PermissionDecision::ask);
}

TEST(TabPermissions, AWaitingRequestEndsWithItsPage) {
    LocalServer server;
    server.route("/", html(kCapturePage));
    // Each case leaves the asking page in its own way; the checks after it are the same.
    struct Case {
        const char* name;
        std::function<void(Window&, const std::string& elsewhere)> leave;
    };
    const std::vector<Case> cases{
        {"another site loads", [](Window& w, const std::string& elsewhere) { w.open(0, elsewhere); }},
        {"the tab closes", [](Window& w, const std::string&) { w.model->close(w.tab(0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two tabs, so that closing the first still leaves one in the window.
        Window window(2);
        window.open(0, server.url("/", "127.0.0.1"));
        evaluate(window.view(0), "ask({video: true, audio: true}); true");
        ASSERT_TRUE(runUntil([&] { return !window.model->permissionPrompts().requests.get().empty(); }, 10000));
        // One getUserMedia call for both devices makes a single request listing both kinds, camera
        // first.
        EXPECT_EQ(window.model->permissionPrompts().requests.get().front().kinds,
                  (std::vector{PermissionKind::camera, PermissionKind::microphone}));
        c.leave(window, server.url("/", "localhost"));
        EXPECT_TRUE(runUntil([&] { return window.model->permissionPrompts().requests.get().empty(); }));
        EXPECT_FALSE(window.frame->ended) << "the alert was closed";
        // A request that ends with its page is not a decision, so nothing may be stored for either
        // site.
        EXPECT_TRUE(window.store->sites.get().empty());
    }
}

TEST(TabPermissions, LocationNeedsTheSiteAndTheSystem) {
    LocalServer server;
    server.route("/", html(kCapturePage));
    // The page reads PERMISSION_DENIED (1) when the system refuses and POSITION_UNAVAILABLE (2)
    // when there is no position to give.
    const std::string settings = "You can change this in Settings \u203a Privacy.";
    // geoclue is whether a location service is said to exist before the question; system is what
    // it answers once the site is allowed. They are separate because a service can be present and
    // still fail.
    struct Case {
        const char* name;
        bool geoclue;
        SystemLocationAnswer system;
        std::string result;
        std::optional<std::string> notice;
    };
    const std::vector<Case> cases{
        {"granted", true, SystemLocationAnswer::granted, "52.5,13.25", std::nullopt},
        {"location services off", true, SystemLocationAnswer::refused, "error 1", tab_permissions::kLocationOff},
        {"no location service", false, SystemLocationAnswer::unavailable, "error 2", tab_permissions::kNoLocation},
        {"the service fails", true, SystemLocationAnswer::unavailable, "error 2", tab_permissions::kNoLocation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window per case starts with an empty store and no notice, so the question is asked
        // again and an earlier notice cannot be mistaken for this one.
        Window window;
        window.geoclue = c.geoclue;
        window.systemAnswer = c.system;
        window.open(0, server.url("/", "127.0.0.1"));
        evaluate(window.view(0), "locate(); true");
        ASSERT_TRUE(runUntil([&] { return !window.frame->shown.empty(); }, 10000));
        EXPECT_EQ(window.frame->shown.front().message,
                  "Allow 127.0.0.1:" + std::to_string(server.port()) + " to use your location?");
        // Without a service the question says so before the user answers.
        EXPECT_EQ(window.frame->shown.front().informative,
                  c.geoclue ? settings : std::string(tab_permissions::kNoLocation) + " " + settings);
        // Allows the site without remembering, so the system's answer alone decides the rest. In
        // "the service fails" the question carried no warning, as geoclue is true, yet the page
        // then reads error 2 and the tab shows kNoLocation.
        window.frame->answer(PermissionAlertResponse::allow, false);
        EXPECT_TRUE(window.pageSays(0, "result", c.result)) << evaluate(window.view(0), "result").value_or("");
        auto notice = window.tab(0)->notice.get();
        // Reduces the notice to its message, so the granted case can be compared with nullopt,
        // meaning no notice at all.
        EXPECT_EQ(notice ? std::optional(notice->message) : std::nullopt, c.notice);
    }
    // A site denied the location asks nothing of the system and tells nothing.
    Window window;
    window.open(0, server.url("/", "127.0.0.1"));
    // The system would still grant here, since systemAnswer has its default, so the page's error 1
    // can come only from the site's stored decision.
    window.store->set(PermissionDecision::deny, {PermissionKind::location}, SiteOrigin{"http", "127.0.0.1", server.port()});
    evaluate(window.view(0), "locate(); true");
    EXPECT_TRUE(window.pageSays(0, "result", "error 1"));
    EXPECT_TRUE(window.frame->shown.empty());
    EXPECT_FALSE(window.tab(0)->notice.get());
}

TEST(TabPermissions, PrivateWindowsReadNotificationsDeniedAndScreenSharingIsRefused) {
    LocalServer server;
    // The frame reports its own view of the permission to its parent, which shows that the denial
    // holds inside frames too.
    server.route("/frame", html("<script>parent.postMessage(Notification.permission, '*')</script>"));
    Window window(1, BrowsingMode::private_);
    server.route("/", html(R"html(<title>Hooks</title><script>
window.checks = {};
Notification.requestPermission().then((v) => { checks.request = v; });
Notification.requestPermission((v) => { checks.callback = v; });
navigator.permissions.query({name: "notifications"}).then((s) => { checks.query = s.state; }, (e) => { checks.query = e.name; });
navigator.mediaDevices.getDisplayMedia().then(() => { checks.display = "shared"; }, (e) => { checks.display = e.name; });
addEventListener("message", (e) => { checks.frame = e.data; });
</script><iframe src=")html" + server.url("/frame", "127.0.0.1") + R"html("></iframe>
<button id=share style="position:fixed;inset:0;width:100%;height:100%" onmousemove="window.pointed = true" onclick="
navigator.mediaDevices.getDisplayMedia().then(() => { window.shared = 'shared'; }, (e) => { window.shared = e.name; })">Share</button>)html"));
    window.open(0, server.url("/"));
    EXPECT_TRUE(window.pageSays(0, "Notification.permission", "denied"));
    // These calls run while the page loads, without a gesture. getDisplayMedia then fails with
    // InvalidAccessError, unlike the NotAllowedError expected after a real click below.
    const std::vector<std::pair<std::string, std::string>> checks{
        {"request", "denied"}, {"callback", "denied"}, {"query", "denied"}, {"display", "InvalidAccessError"}, {"frame", "denied"}};
    for (const auto& [check, value] : checks) {
        EXPECT_TRUE(window.pageSays(0, "checks." + check, value)) << check << ": " << evaluate(window.view(0), "checks." + check).value_or("");
    }
    EXPECT_FALSE(window.tab(0)->notice.get()) << "a call outside a gesture tells nothing";
    EXPECT_TRUE(window.frame->shown.empty()) << "a private window denies without asking";

    // Two real clicks within 10 s: both calls are refused, one notice tells where sharing works.
    auto xdotool = [&](const std::string& actions) {
        return testing::runXdotool(testing::windowNamed(window.title), actions);
    };
    // The page has seen the pointer before it is clicked.
    auto click = [&] {
        evaluate(window.view(0), "window.pointed = false; true");
        for (int x : {290, 300}) {
            if (xdotool("mousemove --window %1 " + std::to_string(x) + " 200") != 0) return 1;
            if (window.pageSays(0, "window.pointed", "true", 2000)) break;
        }
        return xdotool("click 1");
    };
    std::vector<std::string> notices;
    // Records each message as it appears, so a second notice would be noticed even if it replaced
    // the first. The observer also has to allow for an empty notice.
    auto watch = window.tab(0)->notice.observe([&] {
        if (auto shown = window.tab(0)->notice.get()) notices.push_back(shown->message);
    });
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.view(0))); }));
    for (int i = 0; i < 2; ++i) {
        // Cleared before each click, so the second round cannot pass on the first round's result.
        evaluate(window.view(0), "window.shared = ''; true");
        ASSERT_EQ(click(), 0);
        ASSERT_TRUE(window.pageSays(0, "window.shared", "NotAllowedError"))
            << evaluate(window.view(0), "window.shared + ' pointed ' + window.pointed").value_or("");
    }
    ASSERT_TRUE(runUntil([&] { return !notices.empty(); }));
    // The observer writes to notices by reference, so it is disconnected while that vector still
    // exists.
    watch.disconnect();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices.front().starts_with("To share your screen, ")) << notices.front();
}

// The application a desktop notification's click reaches: it records the tab to bring forward.
struct ClickedApplication {
    ClickedApplication() {
        // Non-unique, so registering does not hand over to another running process that uses the
        // same id.
        application = g_application_new("app.vesk.SiteNotifyTest", G_APPLICATION_NON_UNIQUE);
        EXPECT_TRUE(g_application_register(application, nullptr, nullptr));
        // Makes this the application that g_application_get_default returns to code that looks for
        // one.
        g_application_set_default(application);
        GSimpleAction* open = g_simple_action_new(web::site_notifications::kOpenAction, G_VARIANT_TYPE_STRING);
        // The object's address is passed as the signal's user data, so it must stay in place while
        // the action exists. A target that no longer leads to a tab is recorded as "gone".
        g_signal_connect(open, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* target, gpointer self) {
                             auto tab = web::site_notifications::clicked(g_variant_get_string(target, nullptr));
                             static_cast<ClickedApplication*>(self)->tabs.push_back(tab.value_or("gone"));
                         }),
                         this);
        g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(open));
        // The action map took its own reference, so ours is released.
        g_object_unref(open);
    }
    ~ClickedApplication() {
        // The default is cleared first, so it does not point to the application once the last
        // reference goes.
        g_application_set_default(nullptr);
        g_object_unref(application);
    }
    GApplication* application;
    std::vector<std::string> tabs;
};

TEST(TabPermissions, NotificationsAskInTheCardThenShowOnTheDesktop) {
    // Takes the place of the desktop's notification service and records what is shown, so it is
    // started before the page can notify.
    testing::FakeNotificationServer desktop;
    ASSERT_TRUE(desktop.start());
    ClickedApplication app;
    LocalServer server;
    server.route("/", html(R"html(<title>Builds</title><script>
window.result = "none";
window.clicks = 0;
window.handled = 0;
function ask() { Notification.requestPermission().then((v) => { window.result = v; }); }
function notify(title) {
  const n = new Notification(title, {body: "3 tests failed"});
  n.onclick = () => { window.clicks++; };
  n.onshow = () => { window.handled++; };
}
</script>)html"));
    Window window;
    // Has site notifications consult this window's store, which is what makes the later deny and
    // allow take effect. The last line of the test undoes it before the window goes.
    web::site_notifications::follow(window.store);
    const std::string site = "127.0.0.1:" + std::to_string(server.port());
    const SiteOrigin origin{"http", "127.0.0.1", server.port()};
    window.open(0, server.url("/", "127.0.0.1"));
    EXPECT_EQ(evaluate(window.view(0), "Notification.permission"), "default");

    evaluate(window.view(0), "ask(); true");
    ASSERT_TRUE(runUntil([&] { return !window.frame->shown.empty(); }, 10000));
    EXPECT_EQ(window.frame->shown.front().message, "Allow " + site + " to show notifications?");
    // Read before the answer, while the request is still in the list.
    EXPECT_EQ(window.model->permissionPrompts().requests.get().front().kinds,
              std::vector{PermissionKind::notifications});
    window.frame->answer(PermissionAlertResponse::allow, true);
    EXPECT_TRUE(window.pageSays(0, "result", "granted"));
    EXPECT_EQ(window.store->decision(PermissionKind::notifications, origin), PermissionDecision::allow);

    const std::string png = testing::solidPNG(16, 16, 0x3366ccff);
    // Sets the icon directly instead of serving one. The file named in the notification must then
    // hold exactly these bytes.
    window.tab(0)->favicon.set(std::make_shared<SiteIcon>(SiteIcon{png}));
    evaluate(window.view(0), "notify('Build finished'); true");
    ASSERT_TRUE(runUntil([&] { return desktop.shown.size() == 1; }, 10000));
    const auto shown = desktop.shown.front();
    EXPECT_EQ(shown.summary, "Build finished");
    // The text shown starts with the site's address on a line of its own, followed by the body the
    // page gave.
    EXPECT_EQ(shown.body, site + "\n3 tests failed");
    ASSERT_FALSE(shown.imagePath.empty()) << "the site's icon";
    EXPECT_EQ(testing::readFile(shown.imagePath), png);

    // A click tells the page and names the tab to bring forward.
    desktop.click(shown.id);
    EXPECT_TRUE(window.pageSays(0, "clicks", "1"));
    ASSERT_TRUE(runUntil([&] { return !app.tabs.empty(); }));
    // The click carried enough to lead back to the tab that sent the notification.
    EXPECT_EQ(app.tabs, std::vector{window.tab(0)->id()});

    // Denied in Settings since: the page's next notification is dropped, the one after allowing shows.
    window.store->set(PermissionDecision::deny, {PermissionKind::notifications}, origin);
    evaluate(window.view(0), "notify('Dropped'); true");
    // The engine tells the page once Vesk has handled it.
    ASSERT_TRUE(window.pageSays(0, "handled", "2"));
    EXPECT_EQ(desktop.shown.size(), 1u);
    window.store->set(PermissionDecision::allow, {PermissionKind::notifications}, origin);
    evaluate(window.view(0), "notify('Deploy done'); true");
    ASSERT_TRUE(runUntil([&] { return desktop.shown.size() == 2; }, 10000));
    EXPECT_EQ(desktop.shown.back().summary, "Deploy done");
    web::site_notifications::follow(nullptr);
}

// Calls screenCaptureRefused directly on a tab without a page. The time and the lookup of another
// browser are passed in, so the 10 s limit is tested without waiting and without depending on what
// is installed.
TEST(TabPermissions, ScreenSharingNotice) {
    using tab_permissions::WebApp;
    const Date start = *parseISO8601("2026-12-19T08:00:00Z");
    auto other = [] { return std::optional<WebApp>{WebApp{"/apps/other.desktop", "Other Browser"}}; };
    auto none = [] { return std::optional<WebApp>{}; };
    // An empty button means that the notice offers no action. The last case has another browser at
    // hand but a file address, and still gets the general text without a button.
    struct Case {
        const char* name;
        std::string url;
        std::function<std::optional<WebApp>()> app;
        std::string message;
        std::optional<std::string> button;
    };
    const std::vector<Case> cases{
        {"another browser", "https://meet.example/room", other, "To share your screen, open this page in Other Browser.",
         "Open in Other Browser"},
        {"none installed", "https://meet.example/room", none, "To share your screen, use another browser or the site\u2019s app.",
         std::nullopt},
        {"no web address", "file:///tmp/page.html", other, "To share your screen, use another browser or the site\u2019s app.",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tab per case, so no earlier notice can hold back the first one.
        BrowserTab tab(SavedTab::fresh());
        tab_permissions::screenCaptureRefused(tab, c.url, start, c.app);
        auto first = tab.notice.get();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->message, c.message);
        EXPECT_EQ(first->actionTitle(), c.button);
        // 9,999 ms after the first call the notice must keep its id, so the repeated refusal did
        // not replace it.
        tab_permissions::screenCaptureRefused(tab, c.url, start + std::chrono::milliseconds(9999), c.app);
        EXPECT_EQ(tab.notice.get()->id, first->id) << "within 10 s";
        // At exactly 10 s a new notice appears. The time counts from the notice shown, not from
        // the refusal held back 1 ms earlier; otherwise this one would be held back too.
        tab_permissions::screenCaptureRefused(tab, c.url, start + std::chrono::seconds(10), c.app);
        EXPECT_NE(tab.notice.get()->id, first->id) << "10 s after the first";
    }
}

}  // namespace
}  // namespace vesk
