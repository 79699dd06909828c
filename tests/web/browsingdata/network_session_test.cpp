// Cookies of the real engine across sessions: a persistent session keeps them in its folder's
// cookie file for the next launch; an ephemeral one leaves nothing there; clearing removes them.

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include "support/local_server.h"
#include "support/testing.h"
#include "web/browsingdata/network_session.h"
#include "web/browsingdata/session_cookies.h"
#include "web/browsingdata/website_data.h"

namespace vesk {
namespace {

using testing::runUntil;

// A page that sets a cookie for an hour, and one whose title is the cookie the server was sent.
class SessionCookies : public ::testing::Test {
protected:
    // The two cookies differ in what should become of them: Max-Age=3600 gives `visit` an expiry
    // an hour away, while `sid` has none and so is a session cookie, which the engine does not
    // write to its file.
    void SetUp() override {
        server.route("/set", testing::ServerResponse{200, "text/html; charset=utf-8", "<title>Set</title>set",
                                                     {{"Set-Cookie", "visit=1; Path=/; Max-Age=3600"}}});
        server.route("/sign-in", testing::ServerResponse{200,
                                                         "text/html; charset=utf-8",
                                                         "<title>Signed in</title>in",
                                                         {{"Set-Cookie", "sid=s3cret; Path=/; HttpOnly"}}});
        server.route("/echo", [](const testing::ServerRequest& request) {
            auto cookie = request.headers.find("cookie");
            // "none" stands for a request without cookies. The title must not be empty, since
            // load() waits for one to appear.
            std::string told = cookie == request.headers.end() ? "none" : cookie->second;
            return testing::ServerResponse{200, "text/html; charset=utf-8", "<title>" + told + "</title>" + told, {}};
        });
    }

    // Loads `path` in a new view of `session` and answers the page's title once it shows; the
    // engine's error when the load failed.
    std::string load(WebKitNetworkSession* session, const std::string& path, const std::string& host = "127.0.0.1") {
        // A new widget starts with a floating reference; sinking it makes this function the owner,
        // and the unref at the end gives it up. The session is passed at construction because it
        // cannot be set later.
        auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)));
        std::string failed;
        // A C callback cannot capture, so the plus sign turns the lambda into a function pointer
        // and the address of `failed` travels as its data.
        g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer into) {
                             *static_cast<std::string*>(into) = error->message;
                             // FALSE lets the engine go on with its own handling of the error.
                             // What it then shows could have a title, so `failed` is looked at
                             // before the title below.
                             return FALSE;
                         }),
                         &failed);
        webkit_web_view_load_uri(view, server.url(path, host).c_str());
        auto title = [&] {
            // Null until the page has a title, and a string must not be built from null.
            const char* shown = webkit_web_view_get_title(view);
            return std::string(shown ? shown : "");
        };
        EXPECT_TRUE(runUntil([&] { return !failed.empty() || !title().empty(); }, 30000)) << path;
        std::string shown = failed.empty() ? title() : "failed: " + failed;
        // Disconnected before the unref: if something else still held the view, a late failure
        // would write to a string that no longer exists.
        g_signal_handlers_disconnect_by_data(view, &failed);
        g_object_unref(view);
        return shown;
    }

    // Drops the session, as the application does at quit, and lets the engine let go of it.
    static void endSession(WebKitNetworkSession* session) {
        g_object_unref(session);
        // The engine's work goes on after the unref. Tests open the same folder again right after
        // this call, so it gets 200 ms to finish.
        testing::spin(200);
    }

    std::filesystem::path folder = testing::sessionFolder();
    testing::LocalServer server;
};

TEST_F(SessionCookies, ACookieOutlivesItsSessionInTheSessionsFolder) {
    WebKitNetworkSession* first = web::network_session::persistent(folder);
    ASSERT_EQ(load(first, "/set"), "Set");
    // Confirms that the cookie was in use before the session ends, so that a loss later on is due
    // to the restart.
    ASSERT_EQ(load(first, "/echo"), "visit=1");
    endSession(first);
    EXPECT_TRUE(std::filesystem::exists(web::network_session::cookieFile(folder)));

    // A new session on the same folder stands for the next launch; the first must have ended by
    // now.
    WebKitNetworkSession* next = web::network_session::persistent(folder);
    EXPECT_EQ(load(next, "/echo"), "visit=1") << "the next launch sends the kept cookie";
    endSession(next);
}

TEST_F(SessionCookies, APrivateSessionsCookieIsGoneWithIt) {
    WebKitNetworkSession* normal = web::network_session::persistent(folder);
    // A starting point: the folder holds no cookie yet, so a later "none" cannot hide one that was
    // removed.
    ASSERT_EQ(load(normal, "/echo"), "none");
    WebKitNetworkSession* ephemeral = webkit_network_session_new_ephemeral();
    ASSERT_EQ(load(ephemeral, "/set"), "Set");
    ASSERT_EQ(load(ephemeral, "/echo"), "visit=1");
    // Both sessions are alive here, which shows that they do not share cookies even while running
    // side by side.
    EXPECT_EQ(load(normal, "/echo"), "none") << "the normal session never sees it";
    endSession(ephemeral);
    endSession(normal);

    WebKitNetworkSession* next = web::network_session::persistent(folder);
    EXPECT_EQ(load(next, "/echo"), "none") << "nothing of it reached the cookie file";
    // A second private session starts empty: the cookie did not pass from one to the next either.
    WebKitNetworkSession* again = webkit_network_session_new_ephemeral();
    EXPECT_EQ(load(again, "/echo"), "none");
    endSession(again);
    endSession(next);
}

TEST_F(SessionCookies, ClearingCookiesRemovesThemFromTheCookieFile) {
    WebKitNetworkSession* first = web::network_session::persistent(folder);
    ASSERT_EQ(load(first, "/set"), "Set");
    // The outer optional tells whether the callback has run, the inner one holds its error. With a
    // single optional, success and no answer yet would look the same.
    std::optional<std::optional<std::string>> cleared;
    // No start time means everything up to now, unlike the one-hour range in the next test.
    web::website_data::remove(first, {"cookies"}, std::nullopt, now(), [&](std::optional<std::string> error) { cleared = error; });
    ASSERT_TRUE(runUntil([&] { return cleared.has_value(); }, 20000));
    EXPECT_EQ(*cleared, std::nullopt);
    // Checked in the running session here and after reopening below, as the cookie has to leave
    // both memory and file.
    EXPECT_EQ(load(first, "/echo"), "none");
    endSession(first);

    WebKitNetworkSession* next = web::network_session::persistent(folder);
    EXPECT_EQ(load(next, "/echo"), "none") << "the next launch finds no cookie";
    endSession(next);
}

// The engine's clear with a time range keeps cookies; the sites' own removal takes them from the file.
TEST_F(SessionCookies, ARangesClearRemovesTheCookiesOfTheSitesVisitedInIt) {
    WebKitNetworkSession* first = web::network_session::persistent(folder);
    ASSERT_EQ(load(first, "/set"), "Set");
    ASSERT_EQ(load(first, "/set", "localhost"), "Set");
    std::optional<std::optional<std::string>> cleared;
    web::website_data::remove(first, {"cookies"}, now() - std::chrono::hours(1), now(),
                              [&](std::optional<std::string> error) { cleared = error; });
    ASSERT_TRUE(runUntil([&] { return cleared.has_value(); }, 20000));
    // The ranged clear reports success although the cookies stay; the count of 1 further down
    // shows that one was still there to remove.
    ASSERT_EQ(*cleared, std::nullopt);

    struct Removal {
        int sites;
        std::optional<std::string> error;
    };
    auto removeCookies = [&](const std::set<std::string>& hosts) {
        // The callback writes to this local variable, so the function waits for it before
        // returning.
        std::optional<Removal> removal;
        web::website_data::removeCookies(first, hosts, [&](int sites, std::optional<std::string> error) {
            removal = Removal{sites, error};
        });
        EXPECT_TRUE(runUntil([&] { return removal.has_value(); }, 20000));
        // After a timeout the count is -1, which matches none of the expected values, so the
        // checks fail instead of reading an empty optional.
        return removal.value_or(Removal{-1, "no answer"});
    };
    auto none = removeCookies({"example.com", "127.0.0.2"});
    EXPECT_EQ(none.sites, 0) << "hosts without cookies remove nothing";
    EXPECT_EQ(none.error, std::nullopt);
    auto removed = removeCookies({"127.0.0.1", "www.example.com"});
    // Two hosts were asked for but one had a cookie: the count is of sites that lost something,
    // not of hosts given.
    EXPECT_EQ(removed.sites, 1);
    EXPECT_EQ(removed.error, std::nullopt);
    EXPECT_EQ(load(first, "/echo"), "none");
    EXPECT_EQ(load(first, "/echo", "localhost"), "visit=1") << "a site not visited keeps its cookie";
    endSession(first);

    WebKitNetworkSession* next = web::network_session::persistent(folder);
    EXPECT_EQ(load(next, "/echo"), "none") << "the cookie file lost it too";
    EXPECT_EQ(load(next, "/echo", "localhost"), "visit=1");
    endSession(next);
}

// A sign-in's session cookie comes back with restored tabs and is dropped otherwise; a cookie with an
// expiry stays either way.
TEST_F(SessionCookies, ASessionCookieLivesOnOnlyWithTheRestoredSession) {
    for (bool restoring : {true, false}) {
        SCOPED_TRACE(restoring ? "the tabs are restored" : "the tabs are not restored");
        // A folder for each round, so the second does not start with cookies from the first.
        auto sessionFolder = folder / (restoring ? "restored" : "not-restored");
        auto kept = web::SessionCookies::file(sessionFolder);
        WebKitNetworkSession* first = web::network_session::persistent(sessionFolder);
        // Nothing has been kept yet, so there is nothing to restore. The keeper works on the
        // session, which is why it is reset before each endSession().
        auto keeper = std::make_unique<web::SessionCookies>(first, kept, false);
        ASSERT_EQ(load(first, "/set"), "Set");
        ASSERT_EQ(load(first, "/sign-in"), "Signed in");
        ASSERT_EQ(load(first, "/echo"), "visit=1; sid=s3cret");
        // The file is looked at on the next lines without waiting, so it has to be complete when
        // flush() returns.
        keeper->flush();
        struct stat status {};
        ASSERT_EQ(::stat(kept.c_str(), &status), 0) << "kept at quit";
        // st_mode also holds the file type; the mask leaves the permission bits.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << "a private file";
        EXPECT_EQ(testing::readFile(kept).find("visit"), std::string::npos)
            << "a cookie with an expiry stays in the engine's file";
        keeper.reset();
        endSession(first);

        WebKitNetworkSession* next = web::network_session::persistent(sessionFolder);
        // The last argument decides whether the kept file is put back into the session. With true
        // the echo shows both cookies; with false just `visit`, which came from the engine's own
        // file.
        keeper = std::make_unique<web::SessionCookies>(next, kept, restoring);
        EXPECT_EQ(load(next, "/echo"), restoring ? "visit=1; sid=s3cret" : "visit=1");
        // Without a restore the file is deleted, so the sign-in it held does not stay on disk or
        // return at a later launch.
        EXPECT_EQ(std::filesystem::exists(kept), restoring);
        keeper.reset();
        endSession(next);
    }
}

// A damaged file restores nothing and loses no other cookie.
TEST_F(SessionCookies, ADamagedKeptFileRestoresNothing) {
    auto kept = web::SessionCookies::file(folder);
    // Three kinds of damage: text that is not JSON, an object where a list belongs, and a list
    // whose entries are a cookie without a name, a number and a cookie with a number as its
    // domain.
    for (const char* bytes :
         {"{not json", R"({"name": "sid"})", R"([{"value": "x"}, 7, {"name": "sid", "domain": 3}])"}) {
        SCOPED_TRACE(bytes);
        std::filesystem::create_directories(kept.parent_path());
        // The unnamed stream is destroyed at the end of this statement, so the bytes are on file
        // before the keeper reads them. Opening it also discards the previous round's content.
        std::ofstream(kept) << bytes;
        WebKitNetworkSession* next = web::network_session::persistent(folder);
        auto keeper = std::make_unique<web::SessionCookies>(next, kept, true);
        // "none" rather than a "failed:" text also shows that the session still loads pages after
        // reading the damaged file.
        EXPECT_EQ(load(next, "/echo"), "none");
        keeper.reset();
        endSession(next);
    }
}

}  // namespace
}  // namespace vesk
