// The password page script in real pages on loopback servers: what a sign-in reports, what page
// code can reach, and fills into the main frame and a frame of another port, with the outcome.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/library_paths.h"
#include "core/passwords/address_book.h"
#include "core/passwords/device_owner.h"
#include "core/passwords/password_manager.h"
#include "support/fake_authority.h"
#include "support/local_server.h"
#include "support/testing.h"
#include "support/web_testing.h"
#include "support/xdotool.h"
#include "web/passwords/password_scripts.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using testing::LocalServer;
using testing::ServerResponse;
using testing::runUntil;

ServerResponse html(const std::string& body) { return ServerResponse{200, "text/html; charset=utf-8", body, {}}; }

// Elements with an id are reachable as globals of the same name, so the scripts in these tests
// write user, pass and go without looking them up.
const std::string kSignIn =
    "<title>Sign in</title><form method=post action=/welcome><input id=user name=email>"
    "<input id=pass type=password name=password><button id=go>Sign in</button></form>";

// One store for all windows here. It is static because each model keeps a bare pointer to it, and
// so it must outlive them.
Preferences& preferences() {
    static Preferences store(library_paths::support() / "password-page-preferences.json");
    return store;
}

// One shown tab whose page is a web view.
class PasswordWindow {
public:
    // Builds a browser model around one tab, with the web view made by the factory below. The view
    // is not placed in the window here; the first successful open does that.
    explicit PasswordWindow(BrowsingMode mode = BrowsingMode::normal) {
        host = GTK_WINDOW(gtk_window_new());
        // GTK keeps its own reference to a top-level window and drops it on destroy. This extra
        // one keeps host valid until the destructor lets go of it.
        g_object_ref_sink(host);
        gtk_window_set_default_size(host, 800, 600);
        // Must be set before the model is made, because the factory hands this context to each web
        // tab it makes.
        if (mode == BrowsingMode::private_) context.session = ephemeral();
        BrowserModel::Options options;
        options.preferences = &preferences();
        options.mode = mode;
        options.session = BrowserSession::make(
            BrowserSession::Contents{.file = {library_paths::support() / "password-page-session.json"}, .saves = false});
        // Restores a saved window holding one fresh, selected tab, which is what tab() relies on
        // when it takes the first one.
        SavedWindow saved = SavedWindow::fresh();
        saved.tabs.push_back(SavedTab::fresh());
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        // The factory reads the context through this object, so the object must stay at its
        // address for as long as the model can make views.
        options.pageViews = [this](BrowserTab& tab) -> std::shared_ptr<PageView> { return web::WebTab::make(tab, context); };
        model = BrowserModel::make(std::move(options));
    }
    ~PasswordWindow() {
        // The window is closed in the model first, then this reference to the model is dropped,
        // and the GTK window that shows the view goes last.
        model->closeWindow();
        model.reset();
        gtk_window_destroy(host);
        g_object_unref(host);
    }

    // Made once and kept until the process ends, so private windows in this program share one
    // session that stores nothing on disk.
    static WebKitNetworkSession* ephemeral() {
        static WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
        return session;
    }

    BrowserTab& tab() const { return *model->tabs.get().at(0); }
    TabPasswords& passwords() const { return tab().passwords(); }
    WebKitWebView* view() const { return web::WebTab::of(tab())->view(); }

    // Loads an address as if typed and tells whether the tab settled on it. The address must match
    // as given, so a page that redirects would count as not loaded.
    bool open(const std::string& url) {
        tab().load(url, VisitTransition::typed);
        // The address alone is not enough: the load must have ended and no requested address may
        // still be pending.
        bool loaded = runUntil([&] { return tab().url.get() == url && !tab().loading.get() && !tab().requestedURL.get(); }, 20000);
        // The view joins the window once, after its first load, and the wait for it to be mapped
        // lets later clicks hit something on the screen. Further loads find a parent and skip
        // this.
        if (loaded && !gtk_widget_get_parent(GTK_WIDGET(view()))) {
            gtk_window_set_child(host, GTK_WIDGET(view()));
            gtk_window_present(host);
            runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(view())); });
        }
        // Repeated after each load, so that focus() in a page acts in a view that has GTK's own
        // focus.
        if (loaded) gtk_widget_grab_focus(GTK_WIDGET(view()));
        return loaded;
    }
    // Runs a script in the page's own world; its value as text.
    std::string page(const std::string& script) const { return testing::evaluate(view(), script).value_or("<none>"); }

    GtkWindow* host;
    web::WebTabContext context;
    std::shared_ptr<BrowserModel> model;
};

// The password script's ready reports, counted as the browser receives each, just before it handles
// it. A report comes a while after its document loaded: once counted, all its document sent
// before it has been handled.
class ReadyReports {
public:
    // An emission hook sees the signal from every content manager in the process, not from one
    // window. A test therefore makes this object just before the documents it wants counted. The
    // signal's id is set first because the hook is installed with it.
    ReadyReports()
        : signal_(g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER)),
          hook_(g_signal_add_emission_hook(signal_, g_quark_from_static_string(web::PasswordPage::handlerName),
                                           &ReadyReports::seen, this, nullptr)) {}
    // The hook holds a bare pointer to this object, so it has to go before the object does.
    // Copying is ruled out for the same reason: the hook would know only the first address.
    ~ReadyReports() { g_signal_remove_emission_hook(signal_, hook_); }
    ReadyReports(const ReadyReports&) = delete;
    ReadyReports& operator=(const ReadyReports&) = delete;

    int withPassword = 0, withoutPassword = 0;  // by whether the document shows a password field

private:
    // The first value is the object that sent the signal, the second the message. The message is
    // turned into JSON text and parsed again, so its fields can be read without further calls into
    // the script engine.
    static gboolean seen(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
        auto* self = static_cast<ReadyReports*>(data);
        auto* message = count > 1 ? static_cast<JSCValue*>(g_value_get_object(&values[1])) : nullptr;
        char* text = message ? jsc_value_to_json(message, 0) : nullptr;
        // Parsing is told not to throw, since an exception must not pass through GLib's C code.
        // Missing or broken text gives a discarded value, which is no object and is skipped below.
        auto body = nlohmann::json::parse(text ? text : "", nullptr, false);
        g_free(text);
        if (body.is_object() && body.value("type", "") == "ready")
            ++(body.value("hasPassword", false) ? self->withPassword : self->withoutPassword);
        // TRUE keeps the hook installed; FALSE would remove it after the first report.
        return TRUE;
    }
    guint signal_;
    gulong hook_;
};

// Stores a login through the same call that accepts an offer, and waits until it is kept. The
// address must be one that LoginOrigin can read, as the result is used unchecked.
void saveLogin(const std::string& url, const std::string& username, const std::string& password) {
    PasswordOffer offer{"offer-" + username, *LoginOrigin::fromURL(url), username, password, false, false};
    bool done = false;
    PasswordManager::shared().save(offer, [&](Outcome<CredentialSaveResult> saved) {
        EXPECT_TRUE(saved.ok()) << saved.error;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
}

class PasswordScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(testing::fakeAuthority().failure, ""); }
    void SetUp() override {
        // The authority and the password manager are shared by the whole program, so each test
        // starts again from a willing owner and a locked manager. The count of checks is not
        // reset, which is why tests compare it with a number taken beforehand.
        testing::fakeAuthority().grants = true;
        PasswordManager::shared().lock();
    }
    static std::string siteOf(const LocalServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }
};

TEST_F(PasswordScript, SignInThatNavigatesIsOfferedAndAFailedOneIsNot) {
    LocalServer server;
    server.route("/", html(kSignIn));
    server.route("/welcome", html("<title>Welcome</title><p>Signed in</p>"));
    server.route("/again", html(kSignIn));
    PasswordWindow window;
    ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
    // The closing "true" gives the script a plain value to answer with. The click sends the form,
    // and the offer is expected once the page without a password field has followed.
    window.page("user.value = 'ada@example.com'; pass.value = 'page-test-secret'; go.click(); true");
    ASSERT_TRUE(runUntil([&] { return window.passwords().offer.get().has_value(); }, 10000));
    EXPECT_EQ(window.passwords().offer.get()->question(), "Save password for " + siteOf(server) + "?");
    EXPECT_EQ(window.passwords().offer.get()->username, "ada@example.com");
    EXPECT_EQ(window.passwords().offer.get()->password, "page-test-secret");
    // Answers the first offer, so that one found later could only belong to the second sign-in.
    window.passwords().answer(TabPasswords::Choice::notNow);

    // The sign-in page comes back: the sign-in failed.
    ReadyReports reports;
    ASSERT_TRUE(window.open(server.url("/again", "127.0.0.1")));
    ASSERT_TRUE(runUntil([&] { return reports.withPassword == 1; }, 10000));
    // The form is pointed back at its own address, so the document that follows shows a password
    // field again.
    window.page("document.querySelector('form').action = '/again'; user.value = 'ada@example.com'; "
                "pass.value = 'wrong-secret'; go.click(); true");
    // The first request opened the page and the second is the form being sent.
    ASSERT_TRUE(runUntil([&] { return server.requests("/again").size() == 2 && !window.tab().loading.get(); }, 10000));
    // The missing offer proves something only after the new document has reported its password
    // field. One report came from opening the page, the second comes from the answer to the form.
    ASSERT_TRUE(runUntil([&] { return reports.withPassword == 2; }, 10000)) << "the next document's ready report";
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_FALSE(window.passwords().offer.get().has_value());
}

TEST_F(PasswordScript, TwoStepSignInKeepsStepOnesName) {
    LocalServer server;
    server.route("/", html("<form action=/password><input id=user type=email name=email><button id=go>Next</button></form>"));
    server.route("/password", html("<form method=post action=/welcome><input id=pass type=password>"
                                   "<button id=go>Sign in</button></form>"));
    server.route("/welcome", html("<p>Signed in</p>"));
    PasswordWindow window;
    ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
    // The first step has a name and no password, the second a password and no name. The offer can
    // be complete only if the name is carried across the navigation.
    window.page("user.value = 'grace@example.com'; go.click(); true");
    // The second step shown: its request answered, and the tab on it and done loading.
    ASSERT_TRUE(runUntil([&] {
        return server.hits("/password") == 1 && window.tab().url.get().find("/password") != std::string::npos && !window.tab().loading.get();
    }, 10000));
    ASSERT_EQ(window.page("pass.value = 'second-step-secret'; go.click(); true"), "true");
    ASSERT_TRUE(runUntil([&] { return window.passwords().offer.get().has_value(); }, 10000));
    EXPECT_EQ(window.passwords().offer.get()->username, "grace@example.com");
}

TEST_F(PasswordScript, PrivateWindowNeverOffers) {
    LocalServer server;
    server.route("/", html(kSignIn));
    server.route("/welcome", html("<p>Signed in</p>"));
    PasswordWindow window(BrowsingMode::private_);
    ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
    // Made after the sign-in page has loaded. A late report from that page cannot disturb the
    // count anyway, as it shows a password field and would go to the other counter.
    ReadyReports reports;
    window.page("user.value = 'ada@example.com'; pass.value = 'private-secret'; go.click(); true");
    ASSERT_TRUE(runUntil([&] { return server.hits("/welcome") == 1 && !window.tab().loading.get(); }, 10000));
    ASSERT_TRUE(runUntil([&] { return reports.withoutPassword == 1; }, 10000)) << "the welcome page's ready report";
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_FALSE(window.passwords().offer.get().has_value());
}

TEST_F(PasswordScript, PageCodeReachesNeitherTheKitNorTheHandler) {
    LocalServer server;
    server.route("/", html(kSignIn));
    PasswordWindow window;
    ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
    // page() runs in the page's own world, so this is what a site's code would see, not what the
    // password script sees.
    EXPECT_EQ(window.page("typeof window.__veskPasswords"), "undefined");
    // The engine offers pages no credentials API, so no passkey request can reach the browser.
    EXPECT_EQ(window.page("window.isSecureContext + ' ' + typeof navigator.credentials + ' ' + typeof PublicKeyCredential"),
              "true undefined undefined");
    // The double negation gives a plain false whichever link is absent: the webkit object, its
    // handlers or this one handler.
    EXPECT_EQ(window.page("!!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veskPasswords)"),
              "false");
}

// The frame tells its parent what its fields hold once they change.
const std::string kFramedSignIn =
    "<body style='margin:0'><input id=user name=email style='position:absolute;left:10px;top:60px;width:300px;height:30px'>"
    "<input id=pass type=password style='position:absolute;left:10px;top:10px;width:300px;height:40px'>"
    "<script>pass.addEventListener('change', () => parent.postMessage(user.value + '|' + pass.value, '*'));</script>";

// Picks an account from the open list and waits for the outcome. The result stays empty when no
// answer comes in time, so a test expecting true or false fails on silence as well. The list must
// be open, and an index past its end throws.
std::optional<bool> choose(PasswordWindow& window, size_t index = 0) {
    std::optional<bool> filled;
    window.passwords().choose(window.passwords().autofill.get()->accounts.at(index), [&](bool ok) { filled = ok; });
    runUntil([&] { return filled.has_value(); }, 10000);
    return filled;
}

TEST_F(PasswordScript, ChosenAccountFillsMainFrameAndFrameOfAnotherPortAskingOnce) {
    LocalServer server, frames;
    frames.route("/login", html(kFramedSignIn));
    frames.route("/elsewhere", html("<p>Moved on</p>"));
    // The two servers differ by port, so the top page cannot read the frame's fields. The frame
    // posts its values instead, and the top page puts them in its title, where the test can see
    // them.
    server.route("/", html(kSignIn + "<iframe id=box style='position:absolute;left:20px;top:200px;width:400px;height:150px;border:0' src='" +
                           frames.url("/login", "127.0.0.1") + "'></iframe>"
                           "<script>addEventListener('message', (e) => { document.title = e.data; });</script>"));
    saveLogin(server.url("/", "127.0.0.1"), "ada@example.com", "main-secret");
    saveLogin(frames.url("/", "127.0.0.1"), "ada@example.com", "frame-secret");
    PasswordWindow window;
    // The title is how the click finds this window on the screen, so it must differ from other
    // windows.
    gtk_window_set_title(window.host, "vesk-password-fill");
    ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
    // A baseline, because the count runs on from earlier tests.
    int asked = testing::fakeAuthority().checks;

    window.page("pass.focus(); true");
    ASSERT_TRUE(runUntil([&] { return window.passwords().autofill.get().has_value(); }, 10000));
    // Both logins have the same user name, yet one is listed: the port is part of the origin, so
    // the frame's account is not offered to the main page.
    ASSERT_EQ(window.passwords().autofill.get()->accounts.size(), 1u);
    EXPECT_EQ(window.passwords().autofill.get()->field.role, PasswordFieldRole::password);
    EXPECT_EQ(choose(window), true);
    EXPECT_EQ(window.page("user.value + '|' + pass.value"), "ada@example.com|main-secret");
    EXPECT_EQ(testing::fakeAuthority().checks, asked + 1);

    // A real click in the frame's password field: the top document reports the frame, the frame its field.
    auto click = [] { return testing::runXdotool(testing::windowNamed("vesk-password-fill"), "mousemove --window %1 60 230 click 1"); };
    // The frame sits at 20, 200 and its password field at 10, 10 inside it, 300 by 40 in size. The
    // field thus covers 30 to 330 across and 210 to 250 down, and a click at 60, 230 lands in it.
    ASSERT_EQ(click(), 0);
    // Asks for a list that belongs to a frame, so a list left from the main page's field cannot
    // end the wait.
    ASSERT_TRUE(runUntil([&] {
        const auto& menu = window.passwords().autofill.get();
        return menu && !menu->field.isMainFrame;
    }, 10000));
    EXPECT_EQ(window.passwords().autofill.get()->field.origin, *LoginOrigin::fromURL(frames.url("/", "127.0.0.1")));
    // No second check by the authority is expected here, since the manager stays unlocked after
    // the first fill.
    EXPECT_EQ(choose(window), true);
    EXPECT_TRUE(runUntil([&] { return window.tab().title.get() == "ada@example.com|frame-secret"; }, 5000)) << window.tab().title.get();
    EXPECT_EQ(testing::fakeAuthority().checks, asked + 1) << "unlocked once";

    // Shown again by a click in the focused field, the list points at the field inside the frame.
    ASSERT_EQ(click(), 0);
    ASSERT_TRUE(runUntil([&] { return window.passwords().autofill.get().has_value(); }, 10000));
    // 20 + 10 gives 30 across and 200 + 10 gives 210 down, in the coordinates of the top document.
    // The size stays that of the field.
    EXPECT_EQ(window.passwords().autofill.get()->anchor, (Rect{30, 210, 300, 40})) << "the field's box moved by the frame's";

    // The frame moves on while the list stands: nothing answers the fill, which fails after its wait.
    window.page("box.onload = () => { document.title = 'moved on'; }; box.src = '" + frames.url("/elsewhere", "127.0.0.1") + "'; true");
    ASSERT_TRUE(runUntil([&] { return window.tab().title.get() == "moved on"; }, 10000));
    // The fill has to give up within the ten seconds choose() waits. If it did not, the result
    // would be empty and not false.
    EXPECT_EQ(choose(window), false);
}

TEST_F(PasswordScript, DecliningFillsNothingAndAUserNameAloneAsksNothing) {
    LocalServer server;
    server.route("/", html(kSignIn));
    server.route("/first", html("<form action=/next><input id=user type=email name=email><button>Next</button></form>"));
    saveLogin(server.url("/", "127.0.0.1"), "ada@example.com", "declined-secret");
    PasswordWindow window;
    ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
    // From here on the owner refuses. That holds for the user name step further down too, which
    // makes its success proof that nobody was asked.
    testing::fakeAuthority().grants = false;
    int asked = testing::fakeAuthority().checks;
    window.page("user.focus(); true");
    ASSERT_TRUE(runUntil([&] { return window.passwords().autofill.get().has_value(); }, 10000));
    EXPECT_EQ(choose(window), false);
    EXPECT_EQ(testing::fakeAuthority().checks, asked + 1);
    // A lone bar means both fields are empty, so the user name was not filled ahead of the refused
    // password.
    EXPECT_EQ(window.page("user.value + '|' + pass.value"), "|");
    EXPECT_FALSE(window.tab().notice.get()) << "a refusal is the user's own";


    // This form is on the same origin, so the same account is listed, but it has no password
    // field. Filling it hands over no secret.
    ASSERT_TRUE(window.open(server.url("/first", "127.0.0.1")));
    window.page("user.focus(); true");
    ASSERT_TRUE(runUntil([&] { return window.passwords().autofill.get().has_value(); }, 10000));
    EXPECT_FALSE(window.passwords().autofill.get()->field.hasPassword);
    EXPECT_EQ(choose(window), true);
    EXPECT_EQ(window.page("user.value"), "ada@example.com");
    EXPECT_EQ(testing::fakeAuthority().checks, asked + 1) << "no authentication for a user name";

    // No agent to ask: nothing is filled, and the tab says why.
    testing::fakeAuthority().grants = true;
    testing::fakeAuthority().agent = false;
    ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
    window.page("pass.focus(); true");
    ASSERT_TRUE(runUntil([&] { return window.passwords().autofill.get().has_value(); }, 10000));
    EXPECT_EQ(choose(window), false);
    // Put back before the checks below, one of which can end the test early. SetUp renews the
    // consent but not this switch, so later tests would otherwise run without an agent.
    testing::fakeAuthority().agent = true;
    EXPECT_EQ(window.page("user.value + '|' + pass.value"), "|");
    ASSERT_TRUE(window.tab().notice.get());
    EXPECT_EQ(window.tab().notice.get()->message, std::string("The password was not filled. ") + DeviceOwnerAuthenticator::noAgent);
}

TEST_F(PasswordScript, SignUpFormGetsAStrongPasswordInBothFieldsAndOffersToSaveIt) {
    // A set of password inputs, and what the password suggested for them must look like.
    struct Case {
        std::string fields;
        std::size_t length;
        const char* allowed;  // every character from here
        const char* why;
    };
    // The alphabets leave out characters that are easily confused: l, I, O, 0 and 1. The first
    // form sets no limits and gets 20 characters with punctuation. The second allows 12 at most,
    // letters and digits alone, so the punctuation has to go.
    const Case cases[] = {
        {"<input id=pass type=password autocomplete=new-password><input id=again type=password "
         "autocomplete=new-password>",
         20, "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789-_.!@#", "marked new-password"},
        {"<input id=pass type=password maxlength=12 pattern='[a-zA-Z0-9]+'><input id=again type=password>", 12,
         "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789", "two unmarked fields, with the field's rules"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        LocalServer server;
        server.route("/", html("<title>Join</title><form method=post action=/welcome><input id=user name=email>" +
                               each.fields + "<button id=go>Create account</button></form>"));
        server.route("/welcome", html("<title>Welcome</title><p>Account made</p>"));
        PasswordWindow window;
        ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
        window.page("user.value = 'new@example.com'; pass.focus(); true");
        ASSERT_TRUE(runUntil([&] { return window.passwords().autofill.get().has_value(); }, 10000));
        EXPECT_EQ(window.passwords().autofill.get()->field.role, PasswordFieldRole::newPassword);
        ASSERT_TRUE(window.passwords().autofill.get()->strongPassword);
        // Copied while the list is open, to compare with what reaches the page and later with the
        // offer.
        std::string strong = *window.passwords().autofill.get()->strongPassword;

        std::optional<bool> filled;
        window.passwords().useStrongPassword([&](bool ok) { filled = ok; });
        ASSERT_TRUE(runUntil([&] { return filled.has_value(); }, 10000));
        EXPECT_TRUE(*filled);
        // The page gives the password back only if both fields agree and the first meets its own
        // rules, such as the pattern of the second case. Otherwise it answers 'differ', which is
        // not the suggested password.
        EXPECT_EQ(window.page("pass.value === again.value && pass.checkValidity() ? pass.value : 'differ'"), strong);
        EXPECT_EQ(strong.size(), each.length);
        EXPECT_EQ(strong.find_first_not_of(each.allowed), std::string::npos) << strong;

        // Sending the form makes the usual offer, which must carry the generated password although
        // nobody typed it.
        window.page("go.click(); true");
        ASSERT_TRUE(runUntil([&] { return window.passwords().offer.get().has_value(); }, 10000));
        EXPECT_EQ(window.passwords().offer.get()->username, "new@example.com");
        EXPECT_EQ(window.passwords().offer.get()->password, strong);
        window.passwords().answer(TabPasswords::Choice::save);
        ASSERT_TRUE(runUntil([&] { return window.tab().notice.get().has_value(); }, 10000));
        EXPECT_EQ(window.tab().notice.get()->message,
                  "Password saved. Vesk offers it when you sign in to " + siteOf(server) + ".");
    }
}

// A frame that takes the fill and never answers, as a document that went away.
struct SilentFrame : PasswordFrame {
    // Keeps what was sent, in order, so a test can look at the message although no answer ever
    // follows.
    std::vector<Json> replies;
    void reply(const Json& value) override { replies.push_back(value); }
};

TEST_F(PasswordScript, FillNobodyConfirmsFailsAndANewerOneReplacesIt) {
    PasswordWindow window;
    // Made directly and not taken from the tab, so the test can hand it frames of its own. No
    // document takes part.
    auto page = std::make_shared<web::PasswordPage>(window.tab(), nullptr);
    auto origin = *LoginOrigin::fromURL("http://127.0.0.1:8080/");
    auto first = std::make_shared<SilentFrame>(), second = std::make_shared<SilentFrame>();
    std::vector<std::string> outcomes;
    page->fill(PasswordFill{"token-1", origin, "ada", std::string("silent-secret")}, first,
               [&](bool ok) { outcomes.push_back(std::string("first ") + (ok ? "filled" : "not filled")); });
    // The message goes out during the call itself; the main loop has not run in between.
    ASSERT_EQ(first->replies.size(), 1u);
    // The origin travels in its parts along with the token, and two flags say which fields to
    // fill.
    EXPECT_EQ(first->replies[0],
              (Json{{"token", "token-1"}, {"scheme", "http"}, {"host", "127.0.0.1"}, {"port", 8080}, {"username", "ada"},
                    {"password", "silent-secret"}, {"fillUsername", true}, {"fillPassword", true}}));
    // Without a password the fill is for the user name alone, and the message says so with
    // fillPassword set to false.
    page->fill(PasswordFill{"token-2", origin, "ada", std::nullopt}, second,
               [&](bool ok) { outcomes.push_back(std::string("second ") + (ok ? "filled" : "not filled")); });
    // The first fill is reported as failed while the second call is still running. Each fill gets
    // one outcome, so a caller is not left waiting for a fill that was replaced.
    EXPECT_EQ(outcomes, std::vector<std::string>{"first not filled"}) << "a newer fill ends the one waiting";
    EXPECT_EQ(second->replies.at(0)["fillPassword"], false);
    // Nobody answers the second fill either. Its own time limit ends it, and that has to happen
    // within these five seconds.
    ASSERT_TRUE(runUntil([&] { return outcomes.size() == 2; }, 5000));
    EXPECT_EQ(outcomes[1], "second not filled");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// The street has two lines on purpose of the cases below: a text area keeps the break, a one-line
// input cannot. The id is left empty, as for an address not stored yet.
SavedAddress adaAddress() {
    return SavedAddress{.name = "Ada Lovelace",
                        .organisation = "Analytical Engines",
                        .street = "12 St James's Square\nFlat 2",
                        .city = "London",
                        .postcode = "SW1Y 4JH",
                        .country = "United Kingdom",
                        .email = "ada@example.com",
                        .phone = "+44 20 7946 0000"};
}

// The shared address book holds `address` alone; answers it as saved.
SavedAddress onlySaved(const SavedAddress& address) {
    auto& book = AddressBook::shared();
    bool loaded = false;
    book.reload([&] { loaded = true; });
    // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and this function
    // has to return one.
    EXPECT_TRUE(runUntil([&] { return loaded; }));
    // Walks over a copy, since each removal changes the list it came from.
    for (const auto& saved : std::vector<SavedAddress>(book.addresses.get())) {
        bool removed = false;
        book.remove(saved.id, [&](Outcome<Done>) { removed = true; });
        EXPECT_TRUE(runUntil([&] { return removed; }));
    }
    std::optional<SavedAddress> kept;
    // The address is taken from the book's answer, so tests can compare it with what the book
    // lists later. A failed save leaves kept empty, the wait runs out and fails the test, and the
    // caller gets its own address back.
    book.save(address, [&](Outcome<SavedAddress> saved) { kept = saved.value; });
    EXPECT_TRUE(runUntil([&] { return kept.has_value(); }));
    return kept.value_or(address);
}

// Joins the values in document order, so the expected texts below list the fields from first to
// last. For a select this is the chosen option's value, not its label.
const std::string kFormValues =
    "Array.from(document.querySelectorAll('input, select, textarea')).map((e) => e.value).join('|')";

// The counterpart of choose() for addresses: takes the first one in the open list, and stays empty
// when no outcome arrives in time.
std::optional<bool> chooseAddress(PasswordWindow& window) {
    std::optional<bool> filled;
    window.passwords().chooseAddress(window.passwords().autofill.get()->addresses.at(0), [&](bool ok) { filled = ok; });
    runUntil([&] { return filled.has_value(); }, 10000);
    return filled;
}

TEST_F(PasswordScript, AddressFormIsFilledFromTheSavedAddressAndASentNewOneIsOffered) {
    // A form, the field values expected after the fill, and the name expected once the form is
    // sent.
    struct Case {
        const char* why;
        std::string form;
        std::string filled;
        std::string sentName;
    };
    // In the first form the country "United Kingdom" has to select the option whose value is GB.
    // The second has no autocomplete tokens: the name is split into Ada and Lovelace, and the
    // street's line break becomes a comma and a space.
    const Case cases[] = {
        {"autocomplete tokens",
         "<input id=first autocomplete=name><input autocomplete=organization>"
         "<textarea autocomplete='shipping street-address'></textarea><input autocomplete=address-level2>"
         "<input autocomplete=postal-code><select autocomplete=country><option value=''>-</option>"
         "<option value=FR>France</option><option value=GB>United Kingdom</option></select>"
         "<input id=mail type=email autocomplete=email><input type=tel autocomplete=tel>",
         "Ada Lovelace|Analytical Engines|12 St James's Square\nFlat 2|London|SW1Y 4JH|GB|ada@example.com|+44 20 7946 "
         "0000",
         "Ada Lovelace"},
        {"names and ids guessed",
         "<input id=first name=first_name><input name=last_name><input id=address1><input name=city>"
         "<input name=zip><input name=country><input id=mail name=email><input name=phone>",
         "Ada|Lovelace|12 St James's Square, Flat 2|London|SW1Y 4JH|United Kingdom|ada@example.com|+44 20 7946 0000",
         "Ada Lovelace"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        // Done for each case, because the one before leaves two addresses in the shared book.
        SavedAddress saved = onlySaved(adaAddress());
        LocalServer server;
        server.route("/", html("<title>Checkout</title><form method=post action=/thanks>" + each.form +
                               "<button id=go>Place order</button></form>"));
        server.route("/thanks", html("<title>Thanks</title><p>Ordered</p>"));
        PasswordWindow window;
        ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
        window.page("first.focus(); true");
        ASSERT_TRUE(runUntil([&] { return window.passwords().autofill.get().has_value(); }, 10000));
        EXPECT_EQ(window.passwords().autofill.get()->field.role, PasswordFieldRole::address);
        EXPECT_EQ(window.passwords().autofill.get()->addresses, std::vector<SavedAddress>{saved});
        EXPECT_EQ(chooseAddress(window), true);
        EXPECT_EQ(window.page(kFormValues), each.filled);

        // The changed mail address makes the sent address differ from the saved one, and that
        // difference is what leads to an offer.
        window.page("mail.value = 'ada@work.example'; go.click(); true");
        ASSERT_TRUE(runUntil([&] { return window.passwords().addressOffer.get().has_value(); }, 10000));
        // A reference into the offer and not a copy, so it is read before the offer is answered
        // further down.
        const SavedAddress& sent = window.passwords().addressOffer.get()->address;
        // In the second form the name was sent in two fields and has to be joined again. In the
        // first the country field holds GB, yet the offer says United Kingdom.
        EXPECT_EQ(sent.name, each.sentName);
        EXPECT_EQ(sent.email, "ada@work.example");
        EXPECT_EQ(sent.country, "United Kingdom");
        // An empty id marks the address as new. Saving it adds a second entry beside the first,
        // where an update would have left one.
        EXPECT_TRUE(sent.id.empty());
        window.passwords().answerAddress(TabPasswords::Choice::save);
        ASSERT_TRUE(runUntil([&] { return AddressBook::shared().addresses.get().size() == 2; }, 10000));
    }
}

TEST_F(PasswordScript, ASignInFormAndAPrivateWindowAreOfferedNoAddress) {
    onlySaved(adaAddress());
    // Holds a name, a town and a mail address and no password field, much like the forms that do
    // get an address list in a normal window.
    const std::string form =
        "<form method=post action=/thanks><input id=first autocomplete=name>"
        "<input autocomplete=address-level2><input id=mail type=email autocomplete=email>"
        "<button id=go>Send</button></form>";
    LocalServer server;
    server.route("/", html(form));
    server.route("/signin", html(kSignIn));
    server.route("/thanks", html("<p>Sent</p>"));

    PasswordWindow window;
    ASSERT_TRUE(window.open(server.url("/signin", "127.0.0.1")));
    window.page("user.focus(); true");
    ASSERT_TRUE(testing::runUntilIdle());  // the focus report came before the script's answer
    // No list at all is fine, and so is a list of another kind; a list for an address field is
    // not.
    EXPECT_FALSE(window.passwords().autofill.get() &&
                 window.passwords().autofill.get()->field.role == PasswordFieldRole::address)
        << "a sign-in form's account field is no address";

    ReadyReports reports;
    PasswordWindow hidden(BrowsingMode::private_);
    ASSERT_TRUE(hidden.open(server.url("/", "127.0.0.1")));
    // The form page has no password field and counts as the first report. Waiting for it means the
    // script is at work in that document before the fields are used.
    ASSERT_TRUE(runUntil([&] { return reports.withoutPassword == 1; }, 10000));
    hidden.page("first.focus(); true");
    // These values differ from the saved address, so a missing offer cannot be put down to the
    // address being known already.
    hidden.page("first.value = 'Grace Hopper'; mail.value = 'grace@example.com'; go.click(); true");
    ASSERT_TRUE(runUntil([&] { return server.hits("/thanks") == 1 && !hidden.tab().loading.get(); }, 10000));
    ASSERT_TRUE(runUntil([&] { return reports.withoutPassword == 2; }, 10000)) << "the thanks page's ready report";
    ASSERT_TRUE(testing::runUntilIdle());
    // Checked last, after the focus, the sent form and the page that followed have all been
    // handled.
    EXPECT_FALSE(hidden.passwords().autofill.get());
    EXPECT_FALSE(hidden.passwords().addressOffer.get());
}

TEST_F(PasswordScript, AnAddressFormInAFrameOfAnotherPortIsMarkedAndFilled) {
    onlySaved(adaAddress());
    LocalServer server, frames;
    // The frame posts "ready" once its own script has run. Later it posts both values when the
    // mail field changes.
    frames.route(
        "/form",
        html("<body style='margin:0'><input id=first autocomplete=name "
             "style='position:absolute;left:10px;top:10px;width:300px;height:40px'>"
             "<input autocomplete=address-level2><input id=mail type=email autocomplete=email>"
             "<script>mail.addEventListener('change', () => parent.postMessage(first.value + '|' + mail.value, '*'));"
             "parent.postMessage('ready', '*');</script>"));
    server.route("/", html("<input id=search name=q><iframe "
                           "style='position:absolute;left:20px;top:200px;width:400px;height:150px;border:0' src='" +
                           frames.url("/form", "127.0.0.1") +
                           "'></iframe>"
                           "<script>addEventListener('message', (e) => { document.title = e.data; });</script>"));
    PasswordWindow window;
    gtk_window_set_title(window.host, "vesk-address-frame");
    ASSERT_TRUE(window.open(server.url("/", "127.0.0.1")));
    ASSERT_TRUE(runUntil([&] { return window.tab().title.get() == "ready"; }, 10000)) << "the frame is loaded";
    // Focus starts in the top document, so the click has to move it into the frame.
    window.page("search.focus(); true");
    // The same geometry as in the password test: the frame at 20, 200 and the field at 10, 10
    // inside it put the point 60, 230 within the name field.
    ASSERT_EQ(testing::runXdotool(testing::windowNamed("vesk-address-frame"), "mousemove --window %1 60 230 click 1"),
              0);
    ASSERT_TRUE(runUntil([&] { return window.passwords().autofill.get().has_value(); }, 10000));
    // Both servers use the same host, so the port alone makes this another origin.
    EXPECT_TRUE(window.passwords().autofill.get()->field.otherOrigin) << "the list names the frame's site";
    EXPECT_EQ(window.passwords().autofill.get()->field.origin, *LoginOrigin::fromURL(frames.url("/", "127.0.0.1")));
    EXPECT_EQ(chooseAddress(window), true);
    // The title is written when the mail field's change event fires. The name must already be in
    // its field by then, and the fill must raise that event, or the expected text never appears.
    EXPECT_TRUE(runUntil([&] { return window.tab().title.get() == "Ada Lovelace|ada@example.com"; }, 5000))
        << window.tab().title.get();
}

}  // namespace
}  // namespace vesk
