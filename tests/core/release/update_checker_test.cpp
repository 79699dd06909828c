/*
 * Covers the update check from version parsing up to a real HTTPS transfer. The feed tests pass
 * JSON and addresses straight to the `update_feed` functions. The checker tests drive
 * `UpdateChecker` through `Harness`, which replaces clock, transfer and presentation, so days pass
 * by assignment and replies arrive when the test gives them. The last test runs
 * `update_feed::fetch` against `FeedServer`, whose routes must be filled before the first request.
 */
#include <future>
#include <map>
#include <thread>

#include <libsoup/soup.h>

#include "core/release/update_checker.h"
#include "support/testing.h"

namespace vesk {
namespace {

using State = UpdateChecker::State;
using Trigger = UpdateChecker::Trigger;
using testing::runUntil;
using testing::TempFolder;
namespace fs = std::filesystem;

update_feed::Site productSite() { return update_feed::Site{}; }

TEST(ReleaseVersion, ParsesOnlyPlainDottedNumbers) {
    struct Case {
        const char* text;
        std::optional<std::string> description;
    };
    const Case cases[] = {
        {"1.2", "1.2"},       {"01.2", "1.2"},      {"1.2.3.4", "1.2.3.4"}, {"123456", "123456"},
        {"1.2.3.4.5", {}},    {"1234567", {}},      {"v1.2", {}},           {"1.2-beta", {}},
        {"1..2", {}},         {"1.2.", {}},         {" 1.2", {}},           {"", {}},
    };
    for (const auto& c : cases) {
        auto version = ReleaseVersion::parse(c.text);
        // Both sides are optionals, so a rejected text matches a case whose description is `{}`.
        // "01.2" comes back as "1.2" because the description is rebuilt from numbers.
        EXPECT_EQ(version ? std::optional(version->description()) : std::nullopt, c.description) << c.text;
    }
    // Missing parts count as zero, and parts compare as numbers: 10 beats 9 although "1.10" sorts
    // before "1.9" as text.
    EXPECT_EQ(*ReleaseVersion::parse("1.2"), *ReleaseVersion::parse("1.2.0"));
    EXPECT_GT(*ReleaseVersion::parse("1.10"), *ReleaseVersion::parse("1.9"));
}

TEST(UpdateFeed, ChoosesTheNewestRunnableRelease) {
    ReleaseVersion system{{14, 2, 0}};
    struct Case {
        const char* name;
        const char* feed;
        std::optional<std::string> version;
    };
    // The installed version is 1.4, so an entry of 1.4.0 is no update. An entry that cannot be
    // used is skipped without spoiling the others: "2.0" with the minimum "word" drops out and 1.6
    // is offered. An unknown format yields no offer at all, even with 9.0 listed.
    const Case cases[] = {
        {"empty", R"({"releases": []})", {}},
        {"other format", R"({"format": 2, "releases": [{"version": "9.0"}]})", {}},
        {"too new for the system",
         R"({"releases": [{"version": "1.4.0"}, {"version": "1.5", "minimumSystemVersion": "99"}]})", {}},
        {"greatest wins", R"({"format": 1, "releases": [{"version": "1.5"}, {"version": "1.10"}, {"version": "1.9"}]})",
         "1.10"},
        {"unparsable minimum skipped",
         R"({"releases": [{"version": "2.0", "minimumSystemVersion": "word"}, {"version": "1.6"}]})", "1.6"},
        {"bad versions ignored", R"({"releases": [{"version": "v2"}, {"version": "1.4.1", "date": "x"}]})", "1.4.1"},
    };
    for (const auto& c : cases) {
        auto offer = update_feed::offer(c.feed, "1.4", system, productSite());
        EXPECT_EQ(offer ? std::optional(offer->version) : std::nullopt, c.version) << c.name;
    }
    // A feed of the wrong shape throws instead of yielding no offer. The version 2 as a JSON
    // number is such an error, while the string "v2" above merely drops its entry.
    for (const char* broken : {"not json", R"({"format": 1})", R"({"releases": [{"version": 2}]})"})
        EXPECT_THROW(update_feed::offer(broken, "1.4", system, productSite()), std::runtime_error) << broken;
}

TEST(UpdateFeed, ReleasePagesAndRedirectsStayOnTheProductDomain) {
    auto site = productSite();
    // An accepted address comes back unchanged, capitals included; a refused or absent one becomes
    // the home page. The host must be the domain or end in a dot plus the domain, so
    // "evilvesk.app" fails although it ends in the same letters.
    EXPECT_EQ(update_feed::page("https://vesk.app/releases/1.5", site), "https://vesk.app/releases/1.5");
    EXPECT_EQ(update_feed::page("https://www.Vesk.app/x", site), "https://www.Vesk.app/x");
    EXPECT_EQ(update_feed::page("http://vesk.app/x", site), "https://vesk.app/");
    EXPECT_EQ(update_feed::page("https://evilvesk.app/x", site), "https://vesk.app/");
    EXPECT_EQ(update_feed::page(std::nullopt, site), "https://vesk.app/");

    // The origin lies outside the product domain on purpose: a redirect may stay on the origin's
    // host or go to the product domain, and needs https in both cases.
    const std::string origin = "https://feeds.example.org/releases.json";
    struct Case {
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        {"https://downloads.vesk.app/releases.json", true},
        {"https://feeds.example.org/other.json", true},
        {"http://feeds.example.org/other.json", false},
        {"http://vesk.app/releases.json", false},
        {"https://elsewhere.example.org/releases.json", false},
        {"https://vesk.app.example.org/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(update_feed::allowsRedirect(origin, c.target, "vesk.app"), c.allowed) << c.target;
}

// A checker whose feed answers from a queue of canned bodies (nothing = a failed transfer).
struct Harness {
    // Declaration order matters: `preferences` needs the folder, and `checker` comes last because
    // it takes the preferences and its callbacks use `clock`, `pending` and `presented`. It is
    // also destroyed first, while those still exist.
    TempFolder temp;
    Preferences preferences{temp / "preferences.json"};
    Date clock = *parseISO8601("2026-12-17T12:00:00Z");
    std::vector<std::optional<std::string>> answers;
    // Completion of the transfer in flight. Empty means that no fetch is waiting, which is how
    // tests see that no check was started.
    std::function<void(std::optional<std::string>)> pending;
    std::vector<std::pair<State, Trigger>> presented;
    UpdateChecker checker;

    explicit Harness(std::optional<std::string> installed = "1.4")
        : checker(installed, update_feed::Site{}, preferences, ReleaseVersion{{6, 1, 0}}, [this] { return clock; },
                  [this](auto done) { pending = std::move(done); }) {
        checker.present = [this](const State& state, Trigger trigger) { presented.emplace_back(state, trigger); };
    }
    // Needs a waiting transfer, since calling an empty `std::function` throws. `pending` is
    // cleared before the call because a moved-from function has an unspecified value, and because
    // a fetch started from inside `done` would otherwise be wiped out.
    void answer(std::optional<std::string> body) {
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(body));
    }
};

const char* kNewer = R"({"releases": [{"version": "1.5", "url": "https://vesk.app/1.5"}]})";

TEST(UpdateChecker, AutomaticChecksRunOncePerDayAndStaySilentOnFailure) {
    Harness h;
    EXPECT_TRUE(h.checker.checkWhenDue(Trigger::launch));
    EXPECT_FALSE(h.checker.checkWhenDue(Trigger::daily)) << "one check at a time";
    h.answer(std::nullopt);
    EXPECT_EQ(h.checker.state().get(), State::failed(UpdateChecker::kFailedMessage));
    EXPECT_TRUE(h.presented.empty());
    // The failed attempt used up the day: the clock still shows the 17th, so nothing is due until
    // it moves to the 18th.
    EXPECT_FALSE(h.checker.checkWhenDue(Trigger::daily)) << "already checked today";
    h.clock = *parseISO8601("2026-12-18T12:00:00Z");
    EXPECT_TRUE(h.checker.checkWhenDue(Trigger::daily));
    h.answer(kNewer);
    ASSERT_EQ(h.presented.size(), 1u);
    EXPECT_EQ(h.presented[0].first, State::available({"1.5", "https://vesk.app/1.5"}));
    // One more day makes a check due again, but 1.5 was already presented on the 18th, so the
    // count stays at one.
    h.clock = *parseISO8601("2026-12-19T12:00:00Z");
    EXPECT_TRUE(h.checker.checkWhenDue(Trigger::daily));
    h.answer(kNewer);
    EXPECT_EQ(h.presented.size(), 1u) << "an announced version is not presented again by a daily check";
    // The last check was on the 19th, so the 17th now lies before it. Without this rule a clock
    // once set too far ahead would hold back checks until that date came round.
    h.clock = *parseISO8601("2026-12-17T12:00:00Z");
    EXPECT_TRUE(h.checker.checkWhenDue(Trigger::daily)) << "a clock set back makes a check due";
}

TEST(UpdateChecker, BecomingActiveIsADailyChanceToCheck) {
    Harness h;
    sigc::signal<void()> becameActive;
    h.checker.startDailyChecks(3600, becameActive);
    h.checker.checksAutomatically().set(false);
    // Emitting a signal calls its slots before it returns, so `pending` can be looked at straight
    // away.
    becameActive.emit();
    EXPECT_FALSE(h.pending) << "automatic checks are off";

    h.checker.checksAutomatically().set(true);
    becameActive.emit();
    ASSERT_TRUE(h.pending);
    h.answer(kNewer);
    ASSERT_EQ(h.presented.size(), 1u);
    EXPECT_EQ(h.presented[0].second, Trigger::daily);

    // A new day makes a check due, so its absence can only come from `stopDailyChecks`.
    h.clock = *parseISO8601("2026-12-18T12:00:00Z");
    h.checker.stopDailyChecks();
    becameActive.emit();
    EXPECT_FALSE(h.pending) << "stopped";
}

TEST(UpdateChecker, ManualChecksIgnoreTheSwitchAndAlwaysPresent) {
    Harness h;
    h.checker.checksAutomatically().set(false);
    EXPECT_FALSE(h.checker.checkWhenDue(Trigger::launch));
    // The default passed here is true, so reading false proves that the switch was stored in the
    // preferences.
    EXPECT_FALSE(h.preferences.get<bool>("VeskCheckForUpdates", true));
    h.checker.checkNow();
    // An automatic check has nothing to present when there is no newer release; the manual one
    // still reports that 1.4 is current.
    h.answer(R"({"releases": []})");
    ASSERT_EQ(h.presented.size(), 1u);
    EXPECT_EQ(UpdateChecker::message(h.presented[0].first), "Vesk 1.4 is the latest version.");
    EXPECT_EQ(h.presented[0].second, Trigger::manual);
}

TEST(UpdateChecker, BuildTreeRunsNeverCheck) {
    // Without an installed version there is nothing to compare with, so even a manual check starts
    // no transfer and the state stays idle.
    Harness h(std::nullopt);
    EXPECT_FALSE(h.checker.checkWhenDue(Trigger::launch));
    h.checker.checkNow();
    EXPECT_FALSE(h.pending);
    EXPECT_EQ(h.checker.state().get().kind, State::Kind::idle);
}

// A local HTTPS server with its own certificate authority, on a thread of its own.
class FeedServer {
public:
    // Creates an authority, signs a server certificate with it, then starts the thread and waits
    // until it listens. The commands run in this order because each uses files of the ones before.
    explicit FeedServer(const fs::path& folder) {
        // `ASSERT_EQ` contains a return statement, which a constructor does not accept, hence the
        // lambda.
        auto run = [&](const std::string& command) { ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command; };
        std::string f = folder.string();
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=VeskTestCA -keyout " + f + "/ca.key -out " + f + "/ca.pem");
        run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + f + "/leaf.key -out " + f + "/leaf.csr");
        testing::writeFile(folder / "ext.cnf", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        run("openssl x509 -req -in " + f + "/leaf.csr -CA " + f + "/ca.pem -CAkey " + f + "/ca.key -CAcreateserial -days 2 -extfile " + f + "/ext.cnf -out " + f + "/leaf.pem");
        caFile_ = folder / "ca.pem";
        certFile_ = folder / "leaf.pem";
        keyFile_ = folder / "leaf.key";
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] { serve(ready); });
        // `serve` sets `loop_` and `port_` before it fulfils the promise, so `port()` and the
        // destructor can use them once this returns.
        ready.get_future().wait();
    }
    // Quitting lets `g_main_loop_run` return in `serve`, which then frees its objects. The join is
    // required: destroying a joinable `std::thread` ends the program.
    ~FeedServer() {
        g_main_loop_quit(loop_);
        thread_.join();
    }

    int port() const { return port_; }
    // Loads the test authority on first use and hands out the same pointer afterwards.
    GTlsDatabase* trust() {
        if (!database_) database_ = g_tls_file_database_new(caFile_.c_str(), nullptr);
        return database_;
    }
    // The handler reads this map on the server's thread without a lock, so change it only while no
    // request is running.
    std::map<std::string, std::pair<int, std::string>> routes;  // path → (status, body or Location)

private:
    void serve(std::promise<void>& ready) {
        GMainContext* context = g_main_context_new();
        // Makes this context the thread's default, so that the server attaches its listening
        // sources to it and the loop below serves them.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        GTlsCertificate* certificate = g_tls_certificate_new_from_files(certFile_.c_str(), keyFile_.c_str(), nullptr);
        SoupServer* server = soup_server_new("tls-certificate", certificate, nullptr);
        soup_server_add_handler(server, nullptr, &FeedServer::handle, this, nullptr);
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the chosen one
        // is read back from the server's address.
        soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_HTTPS, nullptr);
        GSList* uris = soup_server_get_uris(server);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        ready.set_value();
        g_main_loop_run(loop_);
        g_object_unref(server);
        g_object_unref(certificate);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        auto* self = static_cast<FeedServer*>(data);
        auto route = self->routes.find(path);
        if (route == self->routes.end()) {
            soup_server_message_set_status(message, 404, nullptr);
            return;
        }
        // Copies the route. The body therefore lives only until this function returns, which is
        // why the response is set with `SOUP_MEMORY_COPY`.
        auto [status, content] = route->second;
        soup_server_message_set_status(message, status, nullptr);
        if (status >= 300 && status < 400) {
            soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location", content.c_str());
        } else {
            soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, content.data(), content.size());
        }
    }

    fs::path caFile_, certFile_, keyFile_;
    GTlsDatabase* database_ = nullptr;
    GMainLoop* loop_ = nullptr;
    int port_ = 0;
    std::thread thread_;
};

TEST(UpdateFeed, FetchesOverHttpsWithinItsPolicy) {
    TempFolder temp;
    FeedServer server(temp.path());
    std::string base = "https://localhost:" + std::to_string(server.port());
    std::string feed = R"({"releases": [{"version": "2.0", "url": "https://localhost/2.0"}]})";
    server.routes["/releases.json"] = {200, feed};
    // A pair around the size limit: exactly `kMaxBodyBytes` must arrive whole, and one byte more
    // must fail as too large.
    server.routes["/exact"] = {200, std::string(update_feed::kMaxBodyBytes, ' ')};
    server.routes["/over"] = {200, std::string(update_feed::kMaxBodyBytes + 1, ' ')};
    // A relative location, which has to be resolved against the address asked for. It stays on the
    // same host and scheme, so it is followed.
    server.routes["/moved"] = {302, "/releases.json"};
    server.routes["/to-http"] = {302, "http://localhost:" + std::to_string(server.port()) + "/releases.json"};
    server.routes["/to-other-host"] = {302, "https://127.0.0.1:" + std::to_string(server.port()) + "/releases.json"};

    auto siteFor = [&](const std::string& path) {
        update_feed::Site site;
        site.domain = "localhost";
        site.feedURL = base + path;
        site.homePage = base + "/";
        site.tlsDatabase = server.trust();
        return site;
    };
    auto body = update_feed::fetch(siteFor("/releases.json"), "1.4");
    auto offer = update_feed::offer(body, "1.4", ReleaseVersion{{6}}, siteFor("/releases.json"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "2.0");
    EXPECT_EQ(update_feed::fetch(siteFor("/moved"), "1.4"), feed);
    EXPECT_EQ(update_feed::fetch(siteFor("/exact"), "1.4").size(), update_feed::kMaxBodyBytes);

    struct Failure {
        const char* path;
        update_feed::FetchError::Kind kind;
    };
    // A refused redirect is reported with the same kind as the 404 of "/missing", not with a kind
    // of its own.
    const Failure failures[] = {
        {"/over", update_feed::FetchError::Kind::tooLarge},
        {"/to-http", update_feed::FetchError::Kind::status},
        {"/to-other-host", update_feed::FetchError::Kind::status},
        {"/missing", update_feed::FetchError::Kind::status},
    };
    for (const auto& f : failures) {
        try {
            update_feed::fetch(siteFor(f.path), "1.4");
            ADD_FAILURE() << f.path << " must fail";
        } catch (const update_feed::FetchError& error) {
            EXPECT_EQ(error.kind, f.kind) << f.path << ": " << error.what();
        }
    }
    // Without the test authority the certificate is not trusted.
    auto untrusted = siteFor("/releases.json");
    untrusted.tlsDatabase = nullptr;
    EXPECT_THROW(update_feed::fetch(untrusted, "1.4"), update_feed::FetchError);
}

}  // namespace
}  // namespace vesk
