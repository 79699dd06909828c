/*
 * Drives real WebKit tabs against local servers and checks what the tab model shows after loads,
 * failures, sleep, dialogs and page commands. Window ties a BrowserModel to WebTab pages; a test
 * acts through the tab or through script in the page, turns the main loop until the model has
 * settled, then compares the tab's fields with the requests the server counted. Fixtures add
 * certificates, an http-only site, a posted form and an in-memory keyring. Many callbacks hold
 * references to a test's locals, so those locals must outlive the callbacks, and handlers that run
 * on server threads share state through locks or atomics.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <ranges>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/main_loop.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/browser/failure_codes.h"
#include "core/files/library_paths.h"
#include "core/files/preferences.h"
#include "core/intelligence/model_input_filter.h"
#include "core/intelligence/sensitive_page_detector.h"
#include "core/pagezoom/site_zoom.h"
#include "core/reading/reading_preferences.h"
#include "core/search/opensearch.h"
#include "core/tabsleep/tab_sleep_controller.h"
#include "core/trust/certificate_error_copy.h"
#include "support/certificate_loads.h"
#include "support/certificates.h"
#include "support/local_server.h"
#include "support/png_bytes.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/web_testing.h"
#include "support/xdotool.h"
#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"
#include "web/spelling/page_spelling.h"
#include "web/tab/client_certificate.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using namespace web;
using namespace std::chrono_literals;
using testing::loadUntilCertificateFailure;
using testing::LocalServer;
using testing::ServerResponse;
using testing::windowOver;

// A port that was just free: loads to it fail to connect.
int portNobodyListensOn() {
    LocalServer gone;
    return gone.port();
}

ServerResponse html(const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return ServerResponse{200, "text/html; charset=utf-8", body, std::move(headers)};
}

// One store for all windows of the program, made at its first use. A test that changes a key must
// remove it again, or the next window starts with the changed value.
Preferences& preferences() {
    static Preferences store(library_paths::support() / "web-tab-preferences.json");
    return store;
}

// A window of real tabs: a core window model whose pages are WebKit views.
class Window {
public:
    struct Visit {
        std::string tabID;
        std::string url;
        std::optional<VisitTransition> transition;
    };

    explicit Window(int tabs = 1, BrowsingMode mode = BrowsingMode::normal, WebKitNetworkSession* session = nullptr)
        : Window(freshTabs(tabs), mode, session) {}
    // A window restored from saved tabs, the first selected, as at launch.
    explicit Window(std::vector<SavedTab> tabs, BrowsingMode mode = BrowsingMode::normal,
                    WebKitNetworkSession* session = nullptr) {
        host = GTK_WINDOW(gtk_window_new());
        // The extra reference keeps host a valid pointer through gtk_window_destroy in the
        // destructor, whatever GTK gives up by itself.
        g_object_ref_sink(host);
        context.session = session;
        context.preferences = &preferences();
        // This callback and the ones below keep the address of this Window, so it must stay where
        // it was made. The tests hold it as a local or in a unique_ptr.
        context.hostWindow = [this] { return host; };
        // Notes the address and cancels at once, so a test can see that a load became a download
        // without a file being written.
        context.adoptDownload = [this](WebKitDownload* download, BrowserTab&, std::optional<bool>) {
            WebKitURIRequest* request = webkit_download_get_request(download);
            downloads.push_back(webkit_uri_request_get_uri(request));
            webkit_download_cancel(download);
        };
        context.didVisit = [this](BrowserTab& tab, const PageContext& page, std::optional<VisitTransition> transition) {
            visits.push_back({tab.id(), page.url, transition});
        };
        auto browserSession = BrowserSession::make(
            BrowserSession::Contents{.file = {library_paths::support() / "web-tab-session.json"}, .saves = false});
        BrowserModel::Options options;
        options.preferences = &preferences();
        options.mode = mode;
        options.session = browserSession;
        SavedWindow saved = SavedWindow::fresh();
        saved.tabs = std::move(tabs);
        // Reads the first tab, so the list must hold at least one.
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        // Runs when a tab needs its page, not when the window is made. That is why a test can
        // still replace trust or set context.httpsOnly after the constructor, as long as it does
        // so before the tab's first load.
        options.pageViews = [this](BrowserTab& tab) -> std::shared_ptr<PageView> {
            tab.siteTrust = trust;
            return WebTab::make(tab, context);
        };
        model = BrowserModel::make(std::move(options));
    }
    // The model and its pages go before the window, since the pages reach for it through
    // context.hostWindow.
    ~Window() {
        model->closeWindow();
        model.reset();
        gtk_window_destroy(host);
        g_object_unref(host);
    }

    static std::vector<SavedTab> freshTabs(int count) {
        std::vector<SavedTab> tabs;
        for (int i = 0; i < count; ++i) tabs.push_back(SavedTab::fresh());
        return tabs;
    }

    TabPointer tab(size_t index) const { return model->tabs.get().at(index); }
    // Tabs for pages opened together, whose pages are made the way a browser window makes them:
    // some ahead of their loads, beside the pages they share a process with.
    std::vector<TabPointer> incomingPagesMadeAsABrowserWindowMakesThem(size_t count) {
        auto tabs = model->tabsForIncomingPages(count);
        for (auto& tab : tabs) {
            // These tabs get a maker of their own in place of the one in the model's options, so
            // the window's trust has to be handed over here as well.
            tab->makePageView = [maker = WebTab::maker(context), shared = trust](BrowserTab& page) {
                page.siteTrust = shared;
                return maker(page);
            };
        }
        return tabs;
    }
    // Null while the tab has no page, for example after hibernate(). Fetch it again after a tab
    // wakes, because the page is then a new one with a new view.
    std::shared_ptr<WebTab> page(size_t index) const { return WebTab::of(*tab(index)); }

    // Loads and waits until the tab shows the address with nothing pending.
    void open(size_t index, const std::string& url) {
        auto shown = tab(index);
        shown->load(url, VisitTransition::typed);
        EXPECT_TRUE(testing::runUntil([&] { return settled(*shown, url); }, 20000)) << url << " shows " << shown->url.get();
    }
    // The address alone is not enough: a tab can show it while the load still runs or another
    // address is already asked for, so all three conditions count.
    static bool settled(const BrowserTab& tab, const std::string& url) {
        return tab.url.get() == url && !tab.loading.get() && !tab.requestedURL.get();
    }
    // The body is the inside of a function, so it needs a return to answer anything. It runs in
    // the page's own script world. The result stays empty when the script fails or gives no value,
    // and the answer's round trip also means that the page has handled what was asked of it
    // before.
    std::optional<Json> run(size_t index, const std::string& body) {
        std::optional<Json> result;
        bool done = false;
        bounded_script::call(page(index)->view(), body, Json::object(), nullptr, 5, [&](ScriptAnswer answer) {
            if (answer && *answer) result = **answer;
            done = true;
        });
        EXPECT_TRUE(testing::runUntil([&] { return done; }));
        return result;
    }

    GtkWindow* host;
    WebTabContext context;
    std::shared_ptr<SiteTrust> trust = std::make_shared<SiteTrust>();
    std::shared_ptr<BrowserModel> model;
    std::vector<std::string> downloads;
    std::vector<Visit> visits;
};

// With two tabs to begin with, position matters: the opened page has to land at index 1, right
// after its opener, and not at the end.
TEST(WebTab, PagesOpenTabsAfterTheirOpenerAndCloseBackToIt) {
    LocalServer server;
    server.route("/", html("<title>Opener</title><a id=blank target=_blank href=\"/second\">second</a>"
                           "<a id=link href=\"/third\">third</a>"));
    server.route("/second", html("<title>Second</title>second page"));
    server.route("/third", html("<title>Third</title>third page"));
    Window window(2);
    window.open(0, server.url("/"));
    WebKitSettings* settings = webkit_web_view_get_settings(window.page(0)->view());
    // The click comes from a script and not from a user, and without this setting the engine would
    // block the new window as a pop-up.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);

    window.run(0, "document.getElementById('blank').click(); return true;");
    ASSERT_TRUE(testing::runUntil([&] { return window.model->tabs.get().size() == 3; }, 10000));
    auto opened = window.tab(1);
    EXPECT_EQ(opened->openerID, window.tab(0)->id());
    EXPECT_EQ(window.model->selected.get(), opened->id());
    ASSERT_TRUE(testing::runUntil([&] { return Window::settled(*opened, server.url("/second")); }, 10000));
    EXPECT_TRUE(testing::runUntil([&] { return opened->title.get() == "Second"; }));

    // window.close() closes the page's tab and selects its opener.
    window.run(1, "window.close(); return true;");
    ASSERT_TRUE(testing::runUntil([&] { return window.model->tabs.get().size() == 2; }, 10000));
    EXPECT_EQ(window.model->selected.get(), window.tab(0)->id());

    // A Ctrl-click opens the link in a background tab after its opener: a real click on the shown page.
    gtk_window_set_title(window.host, "vesk-ctrl-click");
    gtk_window_set_default_size(window.host, 800, 600);
    gtk_window_set_child(window.host, GTK_WIDGET(window.page(0)->view()));
    gtk_window_present(window.host);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.page(0)->view())); }));
    // Asks the page for a point inside the link: 5 pixels from its left edge and half way down.
    // The view fills the window and is not zoomed, so the page's coordinates serve for the pointer
    // too.
    auto rect = window.run(0, "const r = document.getElementById('link').getBoundingClientRect(); "
                              "return [Math.round(r.left + 5), Math.round(r.top + r.height / 2)];");
    ASSERT_TRUE(rect && rect->size() == 2);
    // A mapped view may not have drawn yet, and a click sent before that could find no link under
    // the pointer.
    ASSERT_TRUE(testing::laidOutAndDrawn(*Glib::wrap(GTK_WIDGET(window.page(0)->view()))));
    std::string click = "mousemove --window %1 " + std::to_string((*rect)[0].get<int>()) + " " +
                        std::to_string((*rect)[1].get<int>()) + " keydown ctrl click 1 keyup ctrl";
    ASSERT_EQ(testing::runXdotool(testing::windowNamed("vesk-ctrl-click"), click), 0) << click;
    ASSERT_TRUE(testing::runUntil([&] { return window.model->tabs.get().size() == 3; }, 10000));
    auto background = window.tab(1);
    // The selection stays on the opener, which is what sets this tab apart from the one opened by
    // target=_blank.
    EXPECT_EQ(window.model->selected.get(), window.tab(0)->id());
    EXPECT_TRUE(testing::runUntil([&] { return server.hits("/third") == 1; }, 10000));
    EXPECT_EQ(background->url.get(), server.url("/third"));
    EXPECT_EQ(window.tab(0)->url.get(), server.url("/"));
}

// Neither a fragment nor pushState loads a page, yet each is recorded. The test waits for each
// visit before it makes the next change, because a change during the recorder's pause would drop
// the capture that is waiting.
TEST(WebTab, FragmentsAndHistoryStatesAreVisits) {
    LocalServer server;
    server.route("/page", html("<title>Page</title><p>text</p>"));
    Window window;
    window.open(0, server.url("/page"));
    ASSERT_TRUE(testing::runUntil([&] { return window.visits.size() == 1; }, 10000));
    EXPECT_EQ(window.visits[0].url, server.url("/page"));
    EXPECT_EQ(window.visits[0].transition, VisitTransition::typed);

    window.run(0, "location.hash = 'part'; return true;");
    ASSERT_TRUE(testing::runUntil([&] { return window.visits.size() == 2; }, 10000));
    EXPECT_EQ(window.visits[1].url, server.url("/page#part"));
    window.run(0, "history.pushState({}, '', '/pushed'); return true;");
    ASSERT_TRUE(testing::runUntil([&] { return window.visits.size() == 3; }, 10000));
    EXPECT_EQ(window.visits[2].url, server.url("/pushed"));
    EXPECT_EQ(window.tab(0)->url.get(), server.url("/pushed"));
}

// The file is text/plain, which the engine could show in the tab, so its header alone makes it a
// download. The header starts with spaces and a capital, which must not keep it from being
// recognised.
TEST(WebTab, DownloadsAndRefusedAddresses) {
    LocalServer server;
    server.route("/", html("<a id=data href=\"data:text/html,hello\">data</a>"));
    server.route("/file.bin", ServerResponse{200, "text/plain", "bytes", {{"Content-Disposition", "  Attachment; filename=f.bin"}}});
    Window window;
    window.open(0, server.url("/"));
    auto tab = window.tab(0);

    tab->load(server.url("/file.bin"), VisitTransition::link);
    ASSERT_TRUE(testing::runUntil([&] { return window.downloads.size() == 1; }, 10000));
    EXPECT_EQ(window.downloads[0], server.url("/file.bin"));
    // A load that turned into a download ends without a page. That is not a failure, so neither an
    // error page nor a notice may appear.
    ASSERT_TRUE(testing::runUntil([&] { return !tab->loading.get(); }));
    EXPECT_FALSE(tab->pageFailure.get());
    EXPECT_FALSE(tab->notice.get());

    const std::pair<std::string, std::string> refusals[] = {
        {"javascript:document.title='x'", "Open local files from Files."},
        {"data:text/html,<title>x</title>", "To save this link, right-click it and choose Download Linked File."},
        {"file:///etc/hostname", "Open local files from Files."},
    };
    // Each notice is cleared before the next address is tried; otherwise the wait would find the
    // old one and compare it with the next message.
    for (const auto& [address, message] : refusals) {
        tab->load(address, VisitTransition::typed);
        ASSERT_TRUE(testing::runUntil([&] { return tab->notice.get().has_value(); }, 10000)) << address;
        EXPECT_EQ(tab->notice.get()->message, message) << address;
        EXPECT_FALSE(tab->notice.get()->action) << address;
        tab->clearNotice();
    }
    // The same refusal has to hold for a link inside the page. The page stays where it was, by the
    // tab's account and by the engine's own location.
    window.run(0, "document.getElementById('data').click(); return true;");
    ASSERT_TRUE(testing::runUntil([&] { return tab->notice.get().has_value(); }, 10000));
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(tab->url.get(), server.url("/"));
    EXPECT_EQ(window.run(0, "return location.href;"), Json(server.url("/")));
}

// A server together with the address of its page. The server stops when this goes, so it has to be
// kept for as long as the page is to be reachable.
struct TlsSite {
    std::unique_ptr<LocalServer> server;
    std::string url;
};

// The certificates are made once for a suite and not changed by its tests. HTTPSOnly derives from
// this class, so the setup runs again for that suite and replaces the static values with new ones.
class CertificateFailures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testing::TempFolder();
        auto& f = folder->path();
        authorityPair = testing::certificates::authority(f, "throwaway");
        // Valid from January to February 2020 and signed by an authority that no trust store
        // holds, so it is wrong in two ways.
        selfSignedPair = testing::certificates::selfSigned(f, "self", "localhost", "DNS:localhost");
        expiredPair = testing::certificates::issued(f, "expired", authorityPair, "localhost", "DNS:localhost",
                                                    "20200101000000Z", "20200201000000Z");
        wrongHostPair = testing::certificates::selfSigned(f, "wrong", "other.example", "DNS:other.example");
        // A second self-signed certificate for the same host, apart from the first: a session can
        // be told to accept this one and still fail on the other.
        strictPair = testing::certificates::selfSigned(f, "strict", "localhost", "DNS:localhost");
    }
    static void TearDownTestSuite() { delete folder; }

    // Starts a TLS server with the given certificate and one page titled "Secure". The headers go
    // on that page's answer, which is how a test makes the server send Strict-Transport-Security.
    static TlsSite site(const testing::certificates::Pair& pair, std::vector<std::pair<std::string, std::string>> headers = {}) {
        TlsSite made{std::make_unique<LocalServer>(pair), ""};
        made.server->route("/", html("<title>Secure</title>secure", std::move(headers)));
        made.url = made.server->url("/");
        return made;
    }

    static inline testing::TempFolder* folder = nullptr;
    static inline testing::certificates::Pair authorityPair, selfSignedPair, expiredPair, wrongHostPair, strictPair;
};

// Where a certificate has two faults their order is fixed: expired before the unknown issuer, the
// wrong host before self-signed. The list is compared as a whole, so a change of order fails the
// test.
TEST_F(CertificateFailures, IssuesComeInOrderAndVisitSiteHoldsInNormalWindowsOnly) {
    WebKitNetworkSession* normal = webkit_network_session_new_ephemeral();
    WebKitNetworkSession* privateSession = webkit_network_session_new_ephemeral();
    struct Case {
        testing::certificates::Pair* pair;
        std::vector<CertificateIssue> issues;
    };
    const std::vector<Case> cases{{&selfSignedPair, {CertificateIssue::selfSigned}},
                                  {&expiredPair, {CertificateIssue::expired, CertificateIssue::untrustedIssuer}},
                                  {&wrongHostPair, {CertificateIssue::wrongHost, CertificateIssue::selfSigned}}};
    Window window(1, BrowsingMode::normal, normal);
    for (const auto& c : cases) {
        auto secure = site(*c.pair);
        // A new window for each certificate, over the same network session and the same trust, so
        // the cases differ by their server alone.
        Window fresh(1, BrowsingMode::normal, normal);
        fresh.trust = window.trust;
        auto tab = fresh.tab(0);
        ASSERT_TRUE(loadUntilCertificateFailure(*tab, secure.url)) << secure.url;
        auto failure = *tab->pageFailure.get();
        EXPECT_EQ(failure.url, secure.url);
        ASSERT_TRUE(failure.certificate) << secure.url;
        EXPECT_EQ(failure.certificate->issues, c.issues) << c.pair->certificate;
        EXPECT_FALSE(failure.certificate->strict);
        // There is no page to take a title from, so the tab is named after the host.
        EXPECT_EQ(tab->title.get(), "localhost");
    }

    // Visit Site: this certificate loads for this host in normal windows, not in private ones.
    auto secure = site(selfSignedPair);
    Window first(1, BrowsingMode::normal, normal);
    first.trust = window.trust;
    auto tab = first.tab(0);
    ASSERT_TRUE(loadUntilCertificateFailure(*tab, secure.url));
    // Accepts the certificate in the trust that the normal windows here share. The load is made
    // again without being asked for, and the tab remembers that the warning was passed.
    first.page(0)->visitDespiteCertificate();
    ASSERT_TRUE(testing::runUntil([&] { return tab->title.get() == "Secure"; }, 20000));
    EXPECT_FALSE(tab->pageFailure.get());
    EXPECT_TRUE(tab->passedCertificateWarning.get());

    // A second window with the same trust opens the site without a warning, so the acceptance
    // belongs to the trust and not to the tab it was given in.
    Window another(1, BrowsingMode::normal, normal);
    another.trust = window.trust;
    another.open(0, secure.url);
    EXPECT_FALSE(another.tab(0)->pageFailure.get());

    Window privateWindow(1, BrowsingMode::private_, privateSession);
    // The private window's trust is built on top of the normal one, so this also checks that an
    // acceptance made there is not passed on.
    privateWindow.trust = std::make_shared<SiteTrust>(window.trust);
    EXPECT_TRUE(loadUntilCertificateFailure(*privateWindow.tab(0), secure.url)) << "no certificate passes in private";
    g_object_unref(normal);
    g_object_unref(privateSession);
}

// First one server teaches the browser that localhost is strict, then another server on the same
// host fails on its certificate. The two have different ports, so the rule is seen to go by host.
TEST_F(CertificateFailures, AStrictTransportHostGetsNoWayPast) {
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    auto teaching = site(strictPair, {{"Strict-Transport-Security", "max-age=600"}});
    // The engine trusts the teaching server's certificate; the browser's trust learns from its header.
    GTlsCertificate* known = g_tls_certificate_new_from_file(strictPair.certificate.c_str(), nullptr);
    // Without this exception the first page would fail as well, and its header would not be read.
    webkit_network_session_allow_tls_certificate_for_host(session, known, "localhost");
    g_object_unref(known);
    Window window(1, BrowsingMode::normal, session);
    // As above, a first load the engine fails by itself is made again.
    for (int attempt = 0; attempt < 3 && !window.trust->isStrict("localhost"); ++attempt) window.open(0, teaching.url);
    ASSERT_TRUE(window.trust->isStrict("localhost"));

    auto other = site(selfSignedPair);
    auto tab = window.tab(0);
    ASSERT_TRUE(loadUntilCertificateFailure(*tab, other.url));
    EXPECT_TRUE(tab->pageFailure.get()->certificate->strict);
    window.page(0)->visitDespiteCertificate();
    // Nothing is expected to happen, so there is nothing to wait for. The pause gives a load the
    // time to start, and the server's count of 0 shows that none reached it.
    testing::spin(300);
    EXPECT_TRUE(tab->pageFailure.get());
    EXPECT_FALSE(window.trust->hasAccepted("localhost"));
    EXPECT_EQ(other.server->hits("/"), 0);
    g_object_unref(session);
}

// The texts of a widget's labels in widget order; `done` gets its "Done" button.
void collectTexts(GtkWidget* widget, std::vector<std::string>& texts, GtkWidget** done) {
    if (GTK_IS_LABEL(widget)) texts.push_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget))) {
        if (std::string(gtk_button_get_label(GTK_BUTTON(widget))) == "Done") *done = widget;
        // Stops at a button with a label, so the button's own text does not end up among the
        // texts.
        return;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectTexts(child, texts, done);
    }
}

// The tool prints a name, an equals sign and the fingerprint on one line. For "X=AB" and a line
// end, the sign is at 1 and the last other character at 3, so two characters are taken from index
// 2. The answer is empty when there was no such output, as when openssl failed to run.
std::string opensslFingerprint(const std::filesystem::path& certificate) {
    std::string output;
    FILE* pipe = popen(("openssl x509 -noout -fingerprint -sha256 -in '" + certificate.string() + "'").c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    if (pipe) pclose(pipe);
    auto equals = output.find('=');
    return equals == std::string::npos ? "" : output.substr(equals + 1, output.find_last_not_of("\n") - equals);
}

// A site with no https on its port, as most http-only sites are: a TLS greeting gets plain text back,
// which fails the handshake at once; every HTTP request gets one page, and those for pages are counted. Each connection
// is served on a thread of its own, so one the engine opens ahead and leaves idle holds nothing up.
class HTTPOnlySite {
public:
    // Up to eight connections are served at a time, each on a worker thread. That is why the
    // counters below are atomic and the request lines sit behind a mutex, while the test reads
    // them from the main thread.
    HTTPOnlySite() : service_(g_threaded_socket_service_new(8)) {
        port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_), nullptr, nullptr);
        g_signal_connect(service_, "run",
                         G_CALLBACK(+[](GThreadedSocketService*, GSocketConnection* connection, GObject*,
                                        HTTPOnlySite* self) -> gboolean {
                             char request[4096] = {};
                             // One read is enough, as just the first byte and the first line are
                             // looked at. A connection that closes without sending anything gives
                             // 0 and is counted nowhere.
                             gssize read = g_input_stream_read(g_io_stream_get_input_stream(G_IO_STREAM(connection)),
                                                               request, sizeof request - 1, nullptr, nullptr);
                             std::string_view text(request, read > 0 ? static_cast<std::size_t>(read) : 0);
                             // The engine asks for a favicon by itself, so those requests are kept
                             // out of the count that tests compare with the pages they loaded.
                             if (text.starts_with("GET ") && !text.starts_with("GET /favicon")) ++self->httpRequests;
                             // A TLS handshake record begins with the byte 0x16, which no HTTP
                             // method does, so the first byte tells the two kinds of client apart.
                             if (read > 0 && request[0] == 0x16) {
                                 ++self->tlsGreetings;
                             } else if (read > 0) {
                                 std::lock_guard lock(self->mutex_);
                                 // Keeps the text up to the first line break, the request line.
                                 // Favicon requests are kept here too, so an empty list means that
                                 // nothing at all came in plain text.
                                 self->plainRequests_.emplace_back(text.substr(0, text.find("\r\n")));
                             }
                             const char* reply =
                                 "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                                 "<title>Plain</title>plain";
                             g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), reply,
                                                       std::strlen(reply), nullptr, nullptr, nullptr);
                             g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
                             return TRUE;
                         }),
                         this);
        g_socket_service_start(service_);
    }
    // New connections are stopped and the port closed before the service is released, as its
    // handler writes to the members of this object.
    ~HTTPOnlySite() {
        g_socket_service_stop(service_);
        g_socket_listener_close(G_SOCKET_LISTENER(service_));
        g_object_unref(service_);
    }
    std::string url(const std::string& path, const std::string& host = "localhost") const {
        return "http://" + host + ":" + std::to_string(port_) + path;
    }
    std::atomic<int> httpRequests{0};
    std::atomic<int> tlsGreetings{0};
    // The request line of every request that came in plain text.
    std::vector<std::string> plainRequests() const {
        std::lock_guard lock(mutex_);
        return plainRequests_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> plainRequests_;
    GSocketService* service_;
    guint16 port_ = 0;
};

// HTTPS-Only Mode over the test's own servers: local hosts are tried over https too.
class HTTPSOnly : public CertificateFailures {
protected:
    testing::TempFolder prefsFolder;
    Preferences prefs{prefsFolder / "preferences.json"};
    std::shared_ptr<HTTPSOnlyMode> mode = std::make_shared<HTTPSOnlyMode>(prefs, true);
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();

    // Lets the engine accept strictPair's certificate, for localhost. A site made with that pair
    // is thus one with working https, while HTTPOnlySite is one without.
    void SetUp() override {
        prefs.set(HTTPSOnlyMode::key, true);
        GTlsCertificate* known = g_tls_certificate_new_from_file(strictPair.certificate.c_str(), nullptr);
        webkit_network_session_allow_tls_certificate_for_host(session, known, "localhost");
        g_object_unref(known);
    }
    void TearDown() override { g_object_unref(session); }
    static std::string overHTTP(const std::string& url) { return "http" + url.substr(url.find(':')); }
    static bool unavailable(const BrowserTab& tab) {
        return tab.pageFailure.get() && tab.pageFailure.get()->code == failure_code::httpsUnavailable;
    }
};

// The server speaks TLS on its port and nothing else, so the title "Secure" can have come over
// https alone, although the tab was given the http address.
TEST_F(HTTPSOnly, AnHttpAddressOpensOverHttpsWhereTheSiteHasIt) {
    auto secure = site(strictPair);
    Window window(1, BrowsingMode::normal, session);
    window.context.httpsOnly = mode;
    auto tab = window.tab(0);
    tab->load(overHTTP(secure.url), VisitTransition::typed);
    ASSERT_TRUE(
        testing::runUntil([&] { return Window::settled(*tab, secure.url) && tab->title.get() == "Secure"; }, 20000))
        << tab->url.get();
    EXPECT_FALSE(tab->pageFailure.get());

    // Off: the address loads as it is.
    prefs.set(HTTPSOnlyMode::key, false);
    LocalServer plain;
    plain.route("/", html("<title>Plain</title>plain"));
    window.open(0, plain.url("/"));
    EXPECT_TRUE(testing::runUntil([&] { return tab->title.get() == "Plain"; }, 10000)) << tab->title.get();
    EXPECT_EQ(plain.hits("/"), 1);
}

// Follows one host through the whole course: the try fails, a reload tries again, the user
// continues over http, and the host stays let through for later addresses.
TEST_F(HTTPSOnly, ASiteWithoutHttpsShowsThePageAndContinuesOverHttpForTheSession) {
    HTTPOnlySite plain;
    Window window(1, BrowsingMode::normal, session);
    window.context.httpsOnly = mode;
    auto tab = window.tab(0);
    tab->load(plain.url("/"), VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return unavailable(*tab); }, 20000));
    // The failure names the http address that was asked for, not the https one the engine tried,
    // and so does the tab.
    EXPECT_EQ(tab->pageFailure.get()->url, plain.url("/"));
    EXPECT_EQ(tab->url.get(), plain.url("/"));
    EXPECT_EQ(plain.httpRequests.load(), 0) << "nothing went over http";

    // Reload tries https again.
    int greetings = plain.tlsGreetings.load();
    EXPECT_GE(greetings, 1);
    tab->reload();
    ASSERT_TRUE(testing::runUntil(
        [&] { return plain.tlsGreetings > greetings && unavailable(*tab) && !tab->loading.get(); }, 20000));
    EXPECT_EQ(plain.httpRequests.load(), 0);

    // Lets the host through and loads the address again. This is the first request that reaches
    // the server as plain HTTP, which the count of 1 confirms.
    window.page(0)->continueOverHTTP();
    ASSERT_TRUE(
        testing::runUntil([&] { return Window::settled(*tab, plain.url("/")) && tab->title.get() == "Plain"; }, 20000));
    EXPECT_FALSE(tab->pageFailure.get());
    EXPECT_EQ(plain.httpRequests.load(), 1);
    tab->load(plain.url("/more"), VisitTransition::typed);
    ASSERT_TRUE(
        testing::runUntil([&] { return plain.httpRequests == 2 && Window::settled(*tab, plain.url("/more")); }, 20000))
        << "the host stays let through";
    EXPECT_FALSE(tab->pageFailure.get());

    // Another host of the same server is tried over https again.
    tab->load(plain.url("/", "127.0.0.1"), VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return unavailable(*tab); }, 20000));
    EXPECT_EQ(tab->pageFailure.get()->url, plain.url("/", "127.0.0.1"));
    EXPECT_EQ(plain.httpRequests.load(), 2);
}

// A page that was let through sends the tab on to another host by a meta refresh. The allowance
// covers the first host alone, so the second address has to be tried over https.
TEST_F(HTTPSOnly, APagesOwnWayToHttpIsTriedOverHttps) {
    LocalServer allowed;
    HTTPOnlySite linked;
    allowed.route("/", html("<title>Start</title><meta http-equiv=refresh content='0;url=" +
                            linked.url("/", "127.0.0.1") + "'>start"));
    // Has to come before the load: this mode tries local hosts over https too, and the starting
    // page itself has none.
    mode->allowHTTP(allowed.url("/"));
    Window window(1, BrowsingMode::normal, session);
    window.context.httpsOnly = mode;
    auto tab = window.tab(0);
    tab->load(allowed.url("/"), VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return unavailable(*tab); }, 20000)) << tab->url.get();
    EXPECT_EQ(allowed.hits("/"), 1) << "the let-through host loaded over http";
    EXPECT_EQ(tab->pageFailure.get()->url, linked.url("/", "127.0.0.1"));
    EXPECT_GE(linked.tlsGreetings.load(), 1);
}

TEST_F(HTTPSOnly, NoPageStartedRequestLeavesOverHttp) {
    // A let-through http page sends the tab to another site over http in each of the ways a page
    // can; that site has no https, and its log must show no plain request.
    struct Case {
        const char* name;
        std::function<ServerResponse(const std::string& plain)> start;  // given the other site's http address
        // Redirects and forms move the whole tab, so their failure replaces the page. A frame or
        // an image fails inside the page, which stays as it is.
        bool failsToHTTPSOnlyPage;
    };
    const Case cases[] = {
        {"redirect",
         [](const std::string& plain) {
             return ServerResponse{302, "text/html", "", {{"Location", plain + "/landing"}}};
         },
         true},
        {"form",
         [](const std::string& plain) {
             return html("<form method=post action='" + plain +
                         "/login'><input name=user value=alice>"
                         "<input name=pw value=secret></form><script>document.forms[0].submit()</script>");
         },
         true},
        {"frame", [](const std::string& plain) { return html("<iframe src='" + plain + "/frame'></iframe>"); }, false},
        {"image", [](const std::string& plain) { return html("<img src='" + plain + "/picture.png'>"); }, false},
    };
    for (const auto& c : cases) {
        LocalServer allowed;
        HTTPOnlySite other;
        // An empty path gives scheme, host and port without a slash at the end; the cases add
        // their own paths to it.
        std::string plain = other.url("", "127.0.0.1");
        allowed.route("/", c.start(plain));
        mode->allowHTTP(allowed.url("/"));
        Window window(1, BrowsingMode::normal, session);
        window.context.httpsOnly = mode;
        auto tab = window.tab(0);
        tab->load(allowed.url("/"), VisitTransition::typed);
        if (c.failsToHTTPSOnlyPage) {
            ASSERT_TRUE(testing::runUntil([&] { return unavailable(*tab); }, 20000))
                << c.name << ": " << tab->url.get();
            // Asks whether the failing address starts with the other site's. The path is left out
            // because it differs from case to case.
            EXPECT_EQ(tab->pageFailure.get()->url.rfind(plain, 0), 0u) << c.name << ": " << tab->pageFailure.get()->url;
        } else {
            // These pages load as usual, so the tab settling proves nothing about the frame or
            // image. The greeting shows that its request was made and went out over TLS.
            ASSERT_TRUE(testing::runUntil(
                [&] { return other.tlsGreetings > 0 && Window::settled(*tab, allowed.url("/")); }, 20000))
                << c.name;
            EXPECT_FALSE(tab->pageFailure.get()) << c.name;
        }
        EXPECT_GE(other.tlsGreetings.load(), 1) << c.name << ": tried over https";
        // The point of the test: the list holds each request that came in plain text, and it has
        // to be empty.
        EXPECT_EQ(other.plainRequests(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(allowed.hits("/"), 1) << c.name << ": the let-through host loaded over http";
    }
}

// Moving a form to https must keep it a form: the server has to get exactly one request for
// /login, and its method has to be POST.
TEST_F(HTTPSOnly, AFormSentToHttpArrivesOverHttps) {
    LocalServer allowed;
    auto secure = site(strictPair);
    secure.server->route("/login", html("<title>Signed in</title>"));
    allowed.route("/", html("<form method=post action='" + overHTTP(secure.server->url("/login")) +
                            "'><input name=user value=alice></form><script>document.forms[0].submit()</script>"));
    mode->allowHTTP(allowed.url("/", "127.0.0.1"));
    Window window(1, BrowsingMode::normal, session);
    window.context.httpsOnly = mode;
    auto tab = window.tab(0);
    tab->load(allowed.url("/", "127.0.0.1"), VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return tab->title.get() == "Signed in" && !tab->loading.get(); }, 20000))
        << tab->url.get();
    EXPECT_EQ(tab->url.get(), secure.server->url("/login"));
    auto posts = secure.server->requests("/login");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
}

// The panel is expected to show the reasons for the failure first and then each certificate of the
// chain with subject, issuer and fingerprint.
TEST_F(CertificateFailures, ShowCertificateListsTheChainAndDoneClosesIt) {
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    Window window(1, BrowsingMode::normal, session);
    auto tab = window.tab(0);

    // A failure without a certificate has nothing to show.
    int closedPort = portNobodyListensOn();
    tab->load("http://127.0.0.1:" + std::to_string(closedPort) + "/", VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return tab->pageFailure.get().has_value(); }, 20000));
    // Nothing listens on that port, so there was no handshake and no certificate. The call must
    // then open no window.
    window.page(0)->showCertificate();
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_FALSE(windowOver(window.host));

    // The server sends its authority after its leaf.
    testing::TempFolder temp;
    // The file holds the leaf followed by the authority and goes with the leaf's key. That is the
    // order in which a server sends its chain.
    testing::certificates::Pair chained{temp / "chain.pem", expiredPair.key};
    testing::writeFile(chained.certificate,
                       testing::readFile(expiredPair.certificate) + testing::readFile(authorityPair.certificate));
    auto secure = site(chained);
    Window fresh(1, BrowsingMode::normal, session);
    tab = fresh.tab(0);
    ASSERT_TRUE(loadUntilCertificateFailure(*tab, secure.url)) << tab->url.get();
    fresh.page(0)->showCertificate();
    GtkWindow* panel = nullptr;
    ASSERT_TRUE(testing::runUntil([&] { return (panel = windowOver(fresh.host)) != nullptr; }));
    EXPECT_STREQ(gtk_window_get_title(panel), "localhost");
    EXPECT_TRUE(gtk_window_get_modal(panel));

    std::vector<std::string> texts;
    GtkWidget* done = nullptr;
    collectTexts(GTK_WIDGET(panel), texts, &done);
    // The wanted texts start with the two reasons, expired and unknown issuer, in the words of the
    // error page, so that panel and page agree.
    std::vector<std::string> expected = CertificateErrorCopy::reasons(*tab->pageFailure.get()->certificate, Calendar::current());
    ASSERT_EQ(expected.size(), 2u);
    // Leaf first, each with its subject, issuer and fingerprint.
    const std::vector<std::pair<const testing::certificates::Pair*, std::string>> chain{
        {&expiredPair, "CN=localhost"}, {&authorityPair, "CN=throwaway"}};
    for (const auto& [pair, subject] : chain) {
        std::string fingerprint = opensslFingerprint(pair->certificate);
        // A SHA-256 fingerprint has 32 bytes, written as 64 hex digits with 31 colons between
        // them: 95 characters. Another length means that the openssl call did not give one.
        ASSERT_EQ(fingerprint.size(), 95u) << pair->certificate;
        // The issuer is the same for both, since the authority signed the leaf and itself.
        expected.insert(expected.end(), {subject, "CN=throwaway", fingerprint});
    }
    auto next = texts.begin();
    for (const auto& wanted : expected) {
        // Each search goes on from the last hit, so the texts have to appear in this order, while
        // other labels may stand between them.
        next = std::find(next, texts.end(), wanted);
        ASSERT_NE(next, texts.end()) << "missing in order: " << wanted << "\nshown: " << ::testing::PrintToString(texts);
    }

    ASSERT_TRUE(done);
    EXPECT_TRUE(gtk_widget_activate(done));
    EXPECT_TRUE(testing::runUntil([&] { return windowOver(fresh.host) == nullptr; }));
    g_object_unref(session);
}

// Here the engine is told to accept the expired certificate, so the page shows and the tab has no
// failure. The panel then has to get the chain from the shown page and not from an error.
TEST_F(CertificateFailures, ShowCertificateOfAShownHttpsPageListsItsChain) {
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    auto secure = site(expiredPair);
    // The engine takes the server's certificate: the page shows, with no failure.
    GTlsCertificate* known = g_tls_certificate_new_from_file(expiredPair.certificate.c_str(), nullptr);
    webkit_network_session_allow_tls_certificate_for_host(session, known, "localhost");
    g_object_unref(known);
    Window window(1, BrowsingMode::normal, session);
    auto tab = window.tab(0);
    // A first load the engine fails by itself on a busy machine is made again.
    auto shown = [&] { return tab->title.get() == "Secure" && !tab->loading.get(); };
    for (int attempt = 0; attempt < 3 && !shown(); ++attempt) {
        tab->load(secure.url, VisitTransition::typed);
        testing::runUntil(shown, 20000);
    }
    ASSERT_TRUE(shown()) << tab->url.get();
    ASSERT_FALSE(tab->pageFailure.get());
    window.page(0)->showCertificate();
    GtkWindow* panel = nullptr;
    ASSERT_TRUE(testing::runUntil([&] { return (panel = windowOver(window.host)) != nullptr; }));
    EXPECT_STREQ(gtk_window_get_title(panel), "localhost");
    std::vector<std::string> texts;
    GtkWidget* done = nullptr;
    collectTexts(GTK_WIDGET(panel), texts, &done);
    EXPECT_NE(std::find(texts.begin(), texts.end(), opensslFingerprint(expiredPair.certificate)), texts.end())
        << ::testing::PrintToString(texts);
    ASSERT_TRUE(done);
    gtk_widget_activate(done);
    EXPECT_TRUE(testing::runUntil([&] { return windowOver(window.host) == nullptr; }));

    // A page that came over http has no certificate to show.
    LocalServer plain;
    plain.route("/", html("<title>Plain</title>plain"));
    window.open(0, plain.url("/"));
    window.page(0)->showCertificate();
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_FALSE(windowOver(window.host));
    g_object_unref(session);
}

// Several requests of one realm share one sheet, and a wrong password brings a second sheet that
// says so. The test looks at the requests the server got as well as at the sheets.
TEST(WebTab, SignInRequestsShareASheetAndRetriesSayWhy) {
    LocalServer server;
    // The text "ann:right" is nine bytes long. Encoded after "Basic ", it is the one header value
    // for which the server hands out the images.
    std::string expected = "Basic " + std::string(g_base64_encode(reinterpret_cast<const guchar*>("ann:right"), 9));
    // Makes a handler that asks for a sign-in in the given realm until the right header comes. The
    // names of request headers are looked up in lower case.
    auto guardedBy = [expected](std::string realm) {
        return [expected, realm](const testing::ServerRequest& request) {
            if (request.headers.count("authorization") && request.headers.at("authorization") == expected) {
                return ServerResponse{200, "image/gif", std::string("GIF89a\1\0\1\0\0\0\0;", 14)};
            }
            return ServerResponse{401, "text/plain", "no", {{"WWW-Authenticate", "Basic realm=\"" + realm + "\""}}};
        };
    };
    for (auto path : {"/staff/a.gif", "/staff/b.gif", "/staff/c.gif"}) server.route(path, guardedBy("Staff"));
    server.route("/admin/d.gif", guardedBy("Admin"));
    server.route("/", html("<img src=/staff/a.gif><img src=/staff/b.gif><img src=/staff/c.gif>"));
    server.route("/admin", html("<img src=/admin/d.gif>"));

    Window window;
    window.tab(0)->load(server.url("/"), VisitTransition::typed);
    auto page = window.page(0);
    std::vector<SignInRequest> sheets;
    OwnedTimer thinking;
    // The user takes a moment on each sheet and types a wrong password where the test names it.
    std::string firstPassword = "right";
    // Stands in for the sheet: it notes the request, opens no window and answers 300 ms later. The
    // delay leaves the other images of the page the time to ask while the first question is still
    // open, which is what sharing a sheet depends on.
    page->signIns().present = [&](GtkWindow*, const SignInRequest& request, SignIns::Answer answer) -> GtkWindow* {
        sheets.push_back(request);
        // On a retry the right password is typed, so a wrong first one leads to exactly two
        // sheets.
        Credentials typed{"ann", request.retry ? "right" : firstPassword};
        thinking.once(300ms, [answer, typed] { answer(typed); });
        return nullptr;
    };
    auto signedIn = [&](const std::string& path) {
        for (const auto& request : server.requests(path)) {
            if (request.headers.count("authorization") && request.headers.at("authorization") == expected) return true;
        }
        return false;
    };
    page->presentNextSignIn();
    // Waits until each image was asked for with the right header and no request is left waiting,
    // so the number of sheets is final when it is checked.
    EXPECT_TRUE(testing::runUntil([&] {
        return signedIn("/staff/a.gif") && signedIn("/staff/b.gif") && signedIn("/staff/c.gif") &&
               page->signIns().waiting() == 0;
    }, 10000));
    ASSERT_EQ(sheets.size(), 1u) << "three requests of one realm, one sheet";
    EXPECT_EQ(sheets[0].host, "localhost:" + std::to_string(server.port()));
    EXPECT_EQ(sheets[0].realm, "Staff");
    EXPECT_FALSE(sheets[0].retry);

    // The second realm has not been answered yet, so it gets a sheet of its own, and the wrong
    // password makes the server ask again.
    sheets.clear();
    firstPassword = "wrong";
    window.tab(0)->load(server.url("/admin"), VisitTransition::typed);
    EXPECT_TRUE(testing::runUntil([&] { return signedIn("/admin/d.gif") && page->signIns().waiting() == 0; }, 10000));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].realm, "Admin");
    EXPECT_FALSE(sheets[0].retry);
    EXPECT_TRUE(sheets[1].retry);
    EXPECT_EQ(sheets[1].message().rfind("That name and password weren\u2019t accepted. Enter them again.", 0), 0u);
    EXPECT_NE(sheets[1].message().find("This connection isn\u2019t secure"), std::string::npos);
}

// The first tab is selected, so the dialog of the second has to wait until its tab is shown. The
// alert comes from a timer, after the page itself has loaded.
TEST(WebTab, BackgroundTabsKeepTheirDialogsAndSignInsUntilSelected) {
    LocalServer server;
    server.route("/", html("<title>Dialogs</title><script>setTimeout(() => alert('hello'), 50)</script>"));
    Window window(2);
    window.tab(1)->load(server.url("/"), VisitTransition::typed);
    auto page = window.page(1);
    int presented = 0;
    // Replaces the real dialog. Calling closed() ends it for the page, whose script stands still
    // until then, and takes it off the list of waiting dialogs.
    page->presentDialog = [&](WebKitScriptDialog* dialog, std::function<void()> closed) {
        EXPECT_STREQ(webkit_script_dialog_get_message(dialog), "hello");
        ++presented;
        closed();
    };
    ASSERT_TRUE(testing::runUntil([&] { return page->waitingDialogs() == 1; }, 10000));
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(presented, 0);
    window.model->select(window.tab(1));
    ASSERT_TRUE(testing::runUntil([&] { return presented == 1; }));
    EXPECT_EQ(page->waitingDialogs(), 0u);
}

// A one-page PDF without a title of its own.
std::string untitledPDF() {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    // Each object's position is noted before it is added, because the table at the end lists the
    // byte at which each one starts.
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t table = pdf.size();
    // The table begins with an entry for object 0, which is always marked free, so it has one more
    // entry than there are objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        std::string digits = std::to_string(offset);
        // An entry has a fixed width, so the offset is filled up with zeros to ten digits: 9
        // becomes 0000000009. The space before the line end is part of that width.
        pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

// A name in the Content-Disposition header comes before the last part of the address, even when
// the header says inline. An HTML page without a title gets the host instead, so the rule is seen
// to be one for files.
TEST(WebTab, APDFIsTitledByItsFileName) {
    LocalServer server;
    server.route("/papers/annual-report.pdf", ServerResponse{200, "application/pdf", untitledPDF()});
    server.route(
        "/fetch",
        ServerResponse{
            200, "application/pdf", untitledPDF(), {{"Content-Disposition", "inline; filename=\"q3 figures.pdf\""}}});
    server.route("/page", html("<body>untitled page</body>"));
    Window window;
    auto tab = window.tab(0);
    struct Case {
        std::string path, title;
    };
    for (const Case& c : {Case{"/papers/annual-report.pdf", "annual-report.pdf"}, Case{"/fetch", "q3 figures.pdf"},
                          Case{"/page", "localhost"}}) {
        window.open(0, server.url(c.path));
        EXPECT_TRUE(testing::runUntil([&] { return tab->title.get() == c.title; }, 10000))
            << c.path << " is titled " << tab->title.get();
    }
}

// The page names two icons of a larger size that cannot be used, one missing and one that is HTML,
// before a smaller good one. Each is asked for once and passed over, and with an icon found the
// default /favicon.ico is not asked for.
TEST(WebTab, SiteIconsFollowThePage) {
    testing::TempFolder temp;
    LocalServer server;
    const std::string png = testing::solidPNG(20, 20, 0x00ff00ff);
    server.route("/", html("<title>Icons</title><link rel=icon sizes=32x32 href=/missing.png>"
                           "<link rel=icon sizes=32x32 href=/page.html><link rel=icon sizes=16x16 href=/icon.png>"));
    server.route("/page.html", html("<p>not an icon</p>"));
    server.route("/icon.png", ServerResponse{200, "image/png", png});
    Window window;
    window.context.favicons = FaviconStore::make(temp / "Favicons", true);
    window.open(0, server.url("/"));
    ASSERT_TRUE(testing::runUntil([&] { return window.tab(0)->favicon.get() != nullptr; }, 10000));
    EXPECT_EQ(server.hits("/missing.png"), 1);
    EXPECT_EQ(server.hits("/page.html"), 1);
    EXPECT_EQ(server.hits("/favicon.ico"), 0);
    auto file = temp / "Favicons" / "localhost.png";
    ASSERT_TRUE(testing::runUntil([&] { return std::filesystem::exists(file); }));
    GdkPixbuf* stored = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    ASSERT_TRUE(stored);
    // The icon that was served is 20 by 20 pixels; the store keeps it drawn at 64 by 64 under the
    // host's name.
    EXPECT_EQ(gdk_pixbuf_get_width(stored), 64);
    EXPECT_EQ(gdk_pixbuf_get_height(stored), 64);
    g_object_unref(stored);
}

// The colour, as 0xRRGGBB, of the middle pixel of an image.
std::optional<guint32> middleColour(GdkTexture* texture) {
    const int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    std::vector<guchar> pixels(size_t(width) * height * 4);
    gdk_texture_download(texture, pixels.data(), size_t(width) * 4);  // B, G, R, A
    // For 16 by 16 pixels this is (8 * 16 + 8) * 4 = 544: eight full rows, eight pixels into the
    // ninth, four bytes each.
    const guchar* middle = &pixels[(size_t(height / 2) * width + width / 2) * 4];
    // The colours come multiplied by the alpha value, so those of a pixel that lets something
    // through would not be the icon's own. Such a pixel gives no colour.
    if (middle[3] != 255) return std::nullopt;
    return guint32(middle[2]) << 16 | guint32(middle[1]) << 8 | middle[0];
}

// Decodes the icon's PNG and asks the overload above. An icon that is absent and one that cannot
// be decoded both give no colour.
std::optional<guint32> middleColour(const SiteIconPointer& icon) {
    if (!icon) return std::nullopt;
    GBytes* bytes = g_bytes_new(icon->png.data(), icon->png.size());
    GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
    g_bytes_unref(bytes);
    if (!texture) return std::nullopt;
    auto colour = middleColour(texture);
    g_object_unref(texture);
    return colour;
}

// What the engine's own favicon database keeps for a page; none until it has an icon.
std::optional<guint32> engineIconColour(WebKitFaviconDatabase* database, const std::string& page) {
    // Shared between this function and the callback, so the callback has a place to write to even
    // when the wait below has given up.
    struct Answer {
        bool done = false;
        std::optional<guint32> colour;
    };
    auto answer = std::make_shared<Answer>();
    webkit_favicon_database_get_favicon(
        database, page.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the heap copy of the shared pointer that was passed as plain data, so it
            // is freed when the callback ends, with an icon or without.
            std::unique_ptr<std::shared_ptr<Answer>> asked(static_cast<std::shared_ptr<Answer>*>(data));
            if (GdkTexture* texture =
                    webkit_favicon_database_get_favicon_finish(WEBKIT_FAVICON_DATABASE(source), result, nullptr)) {
                (*asked)->colour = middleColour(texture);
                g_object_unref(texture);
            }
            (*asked)->done = true;
        },
        new std::shared_ptr<Answer>(answer));
    EXPECT_TRUE(testing::runUntil([&] { return answer->done; }, 10000));
    return answer->colour;
}

// Two pages of one host name different icons, so an icon kept by host alone would show the wrong
// one in one of the tabs. One is red and a PNG, the other blue and an SVG, which makes them easy
// to tell apart by a single pixel.
TEST(WebTab, PagesOfOneHostShowTheirOwnIconsAsTheEngineKeepsThem) {
    testing::TempFolder temp;
    LocalServer server;
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    // The value is red, green, blue and alpha, so this is opaque red.
    gdk_pixbuf_fill(image, 0xff0000ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr);
    server.route("/red.png", ServerResponse{200, "image/png", std::string(buffer, size)});
    g_free(buffer);
    g_object_unref(image);
    server.route("/blue.svg", ServerResponse{200, "image/svg+xml",
                                             "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8 8'>"
                                             "<rect width='8' height='8' fill='#0000ff'/></svg>"});
    server.route("/red", html("<title>Red</title><link rel=icon href=/red.png>"));
    server.route("/blue", html("<title>Blue</title><link rel=icon type=image/svg+xml href=/blue.svg>"));

    auto sessionFolder = testing::sessionFolder();
    // A session with folders of its own on disk, because the test reads the favicon database that
    // the engine keeps with it.
    WebKitNetworkSession* session =
        webkit_network_session_new((sessionFolder / "data").c_str(), (sessionFolder / "cache").c_str());
    WebKitWebsiteDataManager* data = webkit_network_session_get_website_data_manager(session);
    // The engine keeps no favicons until this is turned on, and it has to be on before the pages
    // load.
    webkit_website_data_manager_set_favicons_enabled(data, true);
    {
        // The window lives in a block of its own, so its pages are gone before the session is
        // released.
        Window window(2, BrowsingMode::normal, session);
        window.context.favicons = FaviconStore::make(temp / "Favicons", false);
        window.open(0, server.url("/red"));
        window.open(1, server.url("/blue"));
        ASSERT_TRUE(
            testing::runUntil([&] { return window.tab(0)->favicon.get() && window.tab(1)->favicon.get(); }, 10000));
        EXPECT_EQ(middleColour(window.tab(0)->favicon.get()), 0xff0000u);
        EXPECT_EQ(middleColour(window.tab(1)->favicon.get()), 0x0000ffu) << "the SVG icon is drawn";

        // The engine keeps the PNG page's icon, and ours is the same; it keeps none for the SVG
        // page (WebKitGTK 2.50), whose icon ours draws.
        WebKitFaviconDatabase* engine = webkit_website_data_manager_get_favicon_database(data);
        std::optional<guint32> red;
        ASSERT_TRUE(
            testing::runUntil([&] { return (red = engineIconColour(engine, server.url("/red"))).has_value(); }, 10000));
        EXPECT_EQ(red, middleColour(window.context.favicons->cachedIcon(server.url("/red"))));
        // Checked just when the engine has an icon for the SVG page, so the test also holds with
        // an engine that keeps one.
        if (auto blue = engineIconColour(engine, server.url("/blue"))) {
            EXPECT_EQ(blue, middleColour(window.context.favicons->cachedIcon(server.url("/blue"))));
        }
    }
    g_object_unref(session);
}

// Gives the sleep controller a memory pressure that the test sets by hand. set() stores the level
// before it calls onChange, so a controller that asks for level() from there already sees the new
// one.
class SteadyPressure : public MemoryPressureSource {
public:
    MemoryPressure level() const override { return current; }
    void start() override {}
    void stop() override {}
    void set(MemoryPressure next) {
        current = next;
        if (onChange) onChange(next);
    }
    MemoryPressure current = MemoryPressure::normal;
};

// One tab is hidden with a page that can sleep, another for longer but with typed text. The
// pressure then rises, and just the first may go to sleep.
TEST(WebTab, HiddenTabsSleepUnlessTheyHoldTypedTextAndWakeWhereTheyWere) {
    LocalServer server;
    server.route("/one", html("<title>One</title>one"));
    server.route("/two", html("<title>Two</title><input id=field>"));
    Window window(3);
    Date clock = now();
    auto pressure = std::make_unique<SteadyPressure>();
    // The controller takes the source over, so this plain pointer is good for as long as the
    // controller lives.
    auto* source = pressure.get();
    auto controller = TabSleepController::make(preferences(), [&] { return clock; }, std::move(pressure), 3600);
    controller->attach(window.model);
    // Two pages in one tab give it a history, which the end of the test uses to see that waking
    // brought the history back.
    window.open(1, server.url("/one"));
    window.open(1, server.url("/two"));
    window.open(2, server.url("/two"));
    // The text is inserted as an editing command, which counts as the user's typing; setting the
    // field's value from a script would be the page's own doing.
    window.run(2, "const f = document.getElementById('field'); f.focus(); document.execCommand('insertText', false, 'draft'); "
                  "return f.value;");
    // The clock stands still, so time is made to pass by moving the start of the hiding back. The
    // tab with the text gets the longer time, and therefore cannot be kept awake by having been
    // hidden for less.
    window.tab(1)->hiddenSince = clock - 6min;
    window.tab(2)->hiddenSince = clock - 7min;

    std::optional<std::vector<std::string>> slept;
    controller->sweep([&](std::vector<std::string> ids) { slept = ids; });
    ASSERT_TRUE(testing::runUntil([&] { return slept.has_value(); }));
    EXPECT_TRUE(slept->empty()) << "not hidden long enough under normal pressure";

    slept.reset();
    source->set(MemoryPressure::warning);  // a rise sweeps at once
    // The rise in pressure starts a sweep of its own, without a call from here, so what is waited
    // for is the tab itself.
    ASSERT_TRUE(testing::runUntil([&] { return slept.has_value() || window.tab(1)->isHibernated(); }, 10000));
    ASSERT_TRUE(testing::runUntil([&] { return window.tab(1)->isHibernated(); }, 10000));
    EXPECT_TRUE(window.tab(1)->isDiscarded.get());
    EXPECT_FALSE(window.tab(2)->isHibernated()) << "typed text keeps the tab awake";
    EXPECT_EQ(window.tab(1)->url.get(), server.url("/two"));
    EXPECT_EQ(window.tab(1)->title.get(), "Two");

    auto woken = window.tab(1);
    window.model->select(woken);
    woken->materialize(true);
    ASSERT_TRUE(testing::runUntil([&] { return Window::settled(*woken, server.url("/two")) && woken->canGoBack.get(); }, 20000));
    // Waking loads the page that was shown and not the ones before it, so the server has still
    // seen /one just once.
    EXPECT_EQ(server.hits("/one"), 1);
    woken->webView->goBack();
    ASSERT_TRUE(testing::runUntil([&] { return woken->url.get() == server.url("/one"); }, 20000));
    controller->stop();
}

// A video without sound gives no playing audio, yet sleeping would interrupt it. The tab therefore
// has to answer two questions differently: whether it plays audio, and whether it must stay awake.
TEST(WebTab, PlayingMediaKeepsATabAwakeEvenWhenSilent) {
    LocalServer server;
    server.route("/", html("<title>Media</title>media"));
    Window window;
    window.open(0, server.url("/"));
    auto tab = window.tab(0);
    auto stayAwake = [&] {
        std::optional<bool> answer;
        // The answer comes through a callback and may need the page, so the helper waits for it.
        // No answer within the time fails the test and counts as false.
        tab->needsToStayAwake([&](bool awake) { answer = awake; });
        EXPECT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 5000));
        return answer.value_or(false);
    };
    // What the page's media watcher reports: a muted or soundless video that plays.
    auto report = [&](bool playing) {
        bool done = false;
        std::string body = "window.webkit.messageHandlers.veskMedia.postMessage({audible: false, playing: " +
                           std::string(playing ? "true" : "false") + "}); return true;";
        // Posted from the browser's own script world, where the handler for these reports can be
        // reached, and not from the page's.
        bounded_script::call(window.page(0)->view(), body, Json::object(), kScriptWorld, 5, [&](ScriptAnswer) { done = true; });
        EXPECT_TRUE(testing::runUntil([&] { return done; }));
        ASSERT_TRUE(testing::runUntilIdle());
    };
    EXPECT_FALSE(stayAwake());
    report(true);
    EXPECT_FALSE(tab->isPlayingAudio.get());
    EXPECT_TRUE(stayAwake());
    report(false);
    EXPECT_FALSE(stayAwake());
}

// Web Audio has no media element: the engine's own audio state shows it, and the engine mutes it.
TEST(WebTab, MutingSilencesEverySourceAcrossPagesAndSleep) {
    LocalServer server;
    server.route("/tone", html("<title>Tone</title><script>function tone() {"
                               "const context = new AudioContext(); const wave = context.createOscillator();"
                               "wave.connect(context.destination); wave.start(); return true; }</script>tone"));
    server.route("/next", html("<title>Next</title>next"));
    Window window;
    window.open(0, server.url("/tone"));
    auto tab = window.tab(0);
    // Asks for the view anew each time. After the tab has slept and woken it has another view, and
    // an old pointer would no longer be valid.
    auto muted = [&] { return webkit_web_view_get_is_muted(window.page(0)->view()); };
    window.run(0, "return tone();");
    ASSERT_TRUE(testing::runUntil([&] { return tab->isPlayingAudio.get(); }, 10000)) << "the engine hears the tone";

    tab->toggleAudioMuted();
    EXPECT_TRUE(tab->audioMuted.get());
    EXPECT_TRUE(muted());
    ASSERT_TRUE(window.run(0, "return true;") && testing::runUntilIdle());  // past what the engine sent meanwhile
    EXPECT_TRUE(tab->audioMuted.get() && muted()) << "the engine keeps it muted";

    // The view is the same but the page is new, so a mute that held for one page would be lost
    // here.
    window.open(0, server.url("/next"));
    EXPECT_TRUE(tab->audioMuted.get()) << "a muted tab stays muted on its next page";
    EXPECT_TRUE(muted());

    // Sleeping gives up the view along with its muted state. The new view has to get it from the
    // tab, where audioMuted outlived the sleep.
    tab->hibernate();
    tab->materialize(true);
    ASSERT_TRUE(testing::runUntil([&] { return Window::settled(*tab, server.url("/next")); }, 20000));
    EXPECT_TRUE(tab->audioMuted.get());
    EXPECT_TRUE(muted()) << "it wakes muted";

    tab->toggleAudioMuted();
    EXPECT_FALSE(tab->audioMuted.get());
    EXPECT_FALSE(muted());
}

// The two flags follow the engine's history a little after the load, so the changes are waited for
// and not read at once.
TEST(WebTab, BackAndForwardFollowTheHistory) {
    LocalServer server;
    server.route("/one", html("<title>One</title>one"));
    server.route("/two", html("<title>Two</title>two"));
    Window window;
    auto tab = window.tab(0);
    window.open(0, server.url("/one"));
    EXPECT_FALSE(tab->canGoBack.get());
    window.open(0, server.url("/two"));
    EXPECT_TRUE(testing::runUntil([&] { return tab->canGoBack.get(); }, 5000)) << "a second page can go back";
    EXPECT_FALSE(tab->canGoForward.get());

    tab->goBack();
    ASSERT_TRUE(testing::runUntil([&] { return Window::settled(*tab, server.url("/one")); }, 20000));
    EXPECT_TRUE(testing::runUntil([&] { return tab->canGoForward.get() && !tab->canGoBack.get(); }, 5000));

    // A history entry the page adds itself counts too.
    window.run(0, "history.pushState({}, '', '/one#later'); return true;");
    EXPECT_TRUE(testing::runUntil([&] { return tab->canGoBack.get() && !tab->canGoForward.get(); }, 5000));
}

// A sign-in form that posts its user name and password; the server counts what reaches it.
class SentForms : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/form",
                     html("<title>Form</title><form method=post action=/signin>"
                          "<input name=user value=ann><input name=password type=password value=secret></form>"));
        server.route("/signin", html("<title>Signed in</title>welcome"));
        server.route("/other", html("<title>Other</title>other"));
    }
    bool signedIn(const BrowserTab& tab) const {
        return Window::settled(tab, server.url("/signin")) && tab.title.get() == "Signed in";
    }
    // Counts the POST requests alone. The same path could also be asked for with GET, and that
    // would not mean that the form was sent.
    int posts() const {
        auto seen = server.requests("/signin");
        return int(
            std::count_if(seen.begin(), seen.end(), [](const auto& request) { return request.method == "POST"; }));
    }
    // Leaves the window on the page that came in answer to the form, with one post counted. The
    // tests start from that number when they look for a second sending.
    void signIn(Window& window) {
        window.open(0, server.url("/form"));
        window.run(0, "document.forms[0].submit(); return true;");
        ASSERT_TRUE(testing::runUntil([&] { return signedIn(*window.tab(0)); }, 20000));
        ASSERT_EQ(posts(), 1);
    }
    // The question shown over the window, answered with the button at `choice`; its text.
    static std::string answerQuestion(Window& window, int choice) {
        // Waits for the question, reads its text, answers it and waits until it has closed. In
        // these tests 0 is the button that sends and 1 is Cancel. When no question appears the
        // text is empty, which then fails the caller's comparison too.
        GtkWindow* shown = nullptr;
        EXPECT_TRUE(testing::runUntil([&] { return (shown = windowOver(window.host)) != nullptr; }, 10000));
        if (!shown) return {};
        char* text = nullptr;
        g_object_get(shown, "text", &text, nullptr);
        std::string asked = text ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(shown), choice);
        EXPECT_TRUE(testing::runUntil([&] { return windowOver(window.host) == nullptr; }));
        return asked;
    }
    // Waits until the tab has nothing pending: a form sent meanwhile would have reached the server.
    static void settle(BrowserTab& tab) {
        EXPECT_TRUE(testing::runUntil([&] { return !tab.loading.get() && !tab.requestedURL.get(); }, 20000));
    }

    LocalServer server;
};

// The shown page came from a POST, so loading it again would send the user name and password once
// more. Both ways to reload have to ask, and declining leaves page and server as they were.
TEST_F(SentForms, ReloadAsksBeforeSendingTheFormAgain) {
    Window window;
    signIn(window);
    auto tab = window.tab(0);
    tab->reload();
    EXPECT_EQ(answerQuestion(window, 1), "Send the form again?");
    settle(*tab);
    EXPECT_EQ(posts(), 1) << "Cancel sends nothing";
    EXPECT_EQ(tab->title.get(), "Signed in");

    tab->reloadIgnoringCache();
    EXPECT_EQ(answerQuestion(window, 0), "Send the form again?");
    ASSERT_TRUE(testing::runUntil([&] { return posts() == 2 && signedIn(*tab); }, 20000));
    auto last = server.requests("/signin").back();
    EXPECT_EQ(last.method, "POST");
}

// Plays a quit and a new launch: the first window is closed with its state saved, and a second one
// is restored from it. Sending the form again without being asked would repeat whatever it did on
// the server.
TEST_F(SentForms, ARestoredFormPageIsNotSentAgainUntilTheUserAsks) {
    std::optional<std::string> state;
    {
        // The block ends this window before the next one is made, so nothing but the saved state
        // passes between the two.
        Window before;
        signIn(before);
        state = before.tab(0)->saved().sessionState;
        ASSERT_TRUE(state);
    }

    // The next launch: the tab comes back from the engine's session state, unsent.
    SavedTab saved = SavedTab::fresh();
    saved.url = server.url("/signin");
    saved.title = "Signed in";
    saved.sessionState = state;
    // The second tab is there to be selected in between, as showing the restored tab again must
    // not send the form either.
    Window next(std::vector<SavedTab>{saved, SavedTab::fresh()});
    auto tab = next.tab(0);
    tab->materialize(true);
    ASSERT_TRUE(testing::runUntil([&] { return tab->pageFailure.get().has_value(); }, 20000));
    // The tab shows an error page with this code in place of the answer, while address, title and
    // history are those of the page that was saved.
    EXPECT_EQ(tab->pageFailure.get()->code, failure_code::formNotResent);
    EXPECT_EQ(tab->url.get(), server.url("/signin"));
    EXPECT_EQ(tab->title.get(), "Signed in") << "the page keeps its title";
    next.model->select(next.tab(1));
    next.model->select(tab);
    settle(*tab);
    EXPECT_EQ(posts(), 1) << "neither the restore nor selecting the tab sends the form";
    EXPECT_TRUE(tab->canGoBack.get()) << "the history came back with it";
    EXPECT_EQ(tab->title.get(), "Signed in") << "shown, the page still keeps its title";

    // The error page's Reload asks first, then sends.
    tab->retry();
    EXPECT_EQ(answerQuestion(next, 0), "Send the form again?");
    ASSERT_TRUE(testing::runUntil([&] { return posts() == 2 && signedIn(*tab); }, 20000));
    EXPECT_FALSE(tab->pageFailure.get());
}

// Matches do not overlap, so "aa" is found twice in "aaaa" and not three times. Without options
// the case does not matter, so all three spellings of the word count.
TEST(WebTab, FindCountsAndZoomSteps) {
    LocalServer server;
    server.route("/", html("<p>aaaa Word word WORD</p>"));
    Window window;
    window.open(0, server.url("/"));
    auto tab = window.tab(0);
    std::optional<int> count;
    tab->countMatches("aa", {}, [&](int n) { count = n; });
    ASSERT_TRUE(testing::runUntil([&] { return count.has_value(); }));
    EXPECT_EQ(*count, 2);
    count.reset();
    tab->countMatches("wOrD", {}, [&](int n) { count = n; });
    ASSERT_TRUE(testing::runUntil([&] { return count.has_value(); }));
    EXPECT_EQ(*count, 3);
    std::optional<bool> found;
    tab->findMatch("word", {}, false, [&](bool ok) { found = ok; });
    ASSERT_TRUE(testing::runUntil([&] { return found.has_value(); }));
    EXPECT_TRUE(*found);

    // From 1.0 the first step leads to 1.1 and the second to 1.25. The tab's own value and the
    // engine's have to agree.
    tab->stepZoom(1);
    tab->stepZoom(1);
    EXPECT_DOUBLE_EQ(tab->zoom.get(), 1.25);
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(window.page(0)->view()), 1.25);
    tab->hibernate();
    EXPECT_FALSE(tab->webView);
}

// Zoom belongs to the site: the default is 1.1, one step up makes it 1.25 for localhost, and that
// level has to survive a change of page, sleep and a new window, until it is reset.
TEST(WebTab, ZoomIsKeptPerSiteThroughNavigationSleepAndRestoreAndResetGoesToTheDefault) {
    LocalServer server;
    server.route("/", html("<p>one</p>"));
    server.route("/two", html("<p>two</p>"));
    // The preferences are shared by the whole program, so levels that earlier tests stored for
    // localhost are cleared first.
    preferences().remove(SiteZoom::kSitesKey);
    SiteZoom(preferences(), true).setDefaultLevel(1.1);
    auto engineZoom = [](Window& window) { return webkit_web_view_get_zoom_level(window.page(0)->view()); };
    std::optional<SavedTab> saved;
    {
        Window window;
        auto tab = window.tab(0);
        window.open(0, server.url("/"));
        EXPECT_DOUBLE_EQ(engineZoom(window), 1.1) << "a new site shows at the default zoom";
        tab->stepZoom(1);
        window.open(0, server.url("/two"));
        EXPECT_DOUBLE_EQ(engineZoom(window), 1.25) << "the same host keeps its zoom";
        // The same server under another host name has no level of its own yet and shows the
        // default.
        window.open(0, server.url("/", "127.0.0.1"));
        EXPECT_DOUBLE_EQ(engineZoom(window), 1.1) << "another host has its own";
        window.open(0, server.url("/two"));
        EXPECT_DOUBLE_EQ(engineZoom(window), 1.25);
        tab->hibernate();
        tab->materialize(true);
        ASSERT_TRUE(testing::runUntil([&] { return Window::settled(*tab, server.url("/two")); }, 20000));
        EXPECT_DOUBLE_EQ(engineZoom(window), 1.25) << "a woken tab shows its site's zoom";
        EXPECT_DOUBLE_EQ(tab->zoom.get(), 1.25);
        saved = tab->saved();
    }
    // Restored from the saved tab while the preferences are still the same, as at the next launch.
    Window restored({*saved});
    auto tab = restored.tab(0);
    tab->materialize(true);
    ASSERT_TRUE(testing::runUntil([&] { return Window::settled(*tab, server.url("/two")); }, 20000));
    EXPECT_DOUBLE_EQ(engineZoom(restored), 1.25) << "a restored tab shows its site's zoom";
    tab->resetZoom();
    EXPECT_DOUBLE_EQ(engineZoom(restored), 1.1) << "resetting returns the site to the default";
    // After a reset the site has no entry left, so a later change of the default applies to it as
    // well.
    EXPECT_FALSE(preferences().get<Json>(SiteZoom::kSitesKey, Json::object()).contains("localhost"));

    Window secret(1, BrowsingMode::private_);
    secret.open(0, server.url("/"));
    secret.tab(0)->stepZoom(-1);
    // One step down from the default of 1.1. The level holds in the private window, but no entry
    // for the host is written.
    EXPECT_DOUBLE_EQ(engineZoom(secret), 1.0);
    EXPECT_FALSE(preferences().get<Json>(SiteZoom::kSitesKey, Json::object()).contains("localhost"))
        << "a private window keeps no zoom";
    // Takes the default back, or the windows of later tests would start at 1.1.
    preferences().remove(SiteZoom::kDefaultKey);
}

// The settings change while the page is open, and the page has to follow without being loaded
// again.
TEST(WebTab, PageFontsSizesAndCaretBrowsingFollowTheSettingsInOpenPages) {
    LocalServer server;
    server.route("/", html("<p id=small style='font-size:8px'>x</p><code id=i>iiii</code><br><code id=m>mmmm</code>"));
    Window window;
    window.open(0, server.url("/"));
    auto shown = [&] {
        // The two code elements hold four letters each, narrow ones and wide ones. In a monospace
        // font both are equally wide, so the comparison tells whether the chosen font is in use.
        return window.run(0, R"(const width = id => document.getElementById(id).getBoundingClientRect().width;
            return [getComputedStyle(document.body).fontSize, getComputedStyle(document.getElementById("small")).fontSize,
                    width("i") === width("m")];)");
    };
    EXPECT_EQ(shown(), (Json{"16px", "8px", true}));
    // The paragraph asks for 8px and the smallest size becomes 12, so the computed size of that
    // paragraph shows the minimum at work, while the body shows the new standard size.
    preferences().set(PageFonts::kSizeKey, 20);
    preferences().set(PageFonts::kMinimumSizeKey, 12);
    preferences().set(PageFonts::kMonospaceKey, std::string("DejaVu Serif"));
    preferences().set(caret_browsing::kKey, true);
    std::optional<Json> seen;
    EXPECT_TRUE(testing::runUntil(
        [&] {
            return (seen = shown()) == Json{"20px", "12px", false};
        },
        10000))
        << "a proportional font in place of the monospace one: " << (seen ? seen->dump() : "no answer");
    EXPECT_TRUE(webkit_settings_get_enable_caret_browsing(webkit_web_view_get_settings(window.page(0)->view())));
    // Removing the keys brings the built-in values back, which the last check sees in the open
    // page. It also leaves the shared preferences clean for the tests that follow.
    for (const char* key :
         {PageFonts::kSizeKey, PageFonts::kMinimumSizeKey, PageFonts::kMonospaceKey, caret_browsing::kKey})
        preferences().remove(key);
    EXPECT_TRUE(testing::runUntil([&] { return shown() == Json{"16px", "8px", true}; }, 10000));
}

// Each row counts the matches first and then finds one, so the number shown to the user and the
// place the engine jumps to are checked against the same options.
TEST(WebTab, MatchCaseAndWholeWordsNarrowWhatTheEngineFindsAndCounts) {
    LocalServer server;
    // The words start at 0, 5, 10, 15, 21, 27 and 34. Without options "word" is found in the first
    // five, since it also stands in "words" and "sword"; as a whole word it is left with the first
    // three.
    server.route("/", html("<p>Word word WORD words sword teapot tea</p>"));
    Window window;
    window.open(0, server.url("/"));
    auto tab = window.tab(0);
    struct Case {
        std::string query;
        FindOptions options;
        bool backwards;
        int count;
        std::optional<std::string> selected;  // what the engine selects; none when it finds nothing
        int at = 0;                           // where the selection starts in the text
    };
    const Case cases[] = {
        {"word", {}, false, 5, "Word", 0},
        {"word", {true, false}, false, 3, "word", 5},
        {"WORD", {true, false}, false, 1, "WORD", 10},
        {"wORD", {true, false}, false, 0, std::nullopt},
        {"word", {false, true}, false, 3, "Word", 0},
        {"ord", {false, true}, false, 0, std::nullopt},
        {"ord", {}, false, 5, "ord", 1},
        {"words", {true, true}, false, 1, "words", 15},
        {"tea", {}, false, 2, "tea", 27},
        {"tea", {false, true}, false, 1, "tea", 34},
        {"tea", {false, true}, true, 1, "tea", 34},
        {"teap", {false, true}, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string name = c.query + (c.options.matchCase ? " case" : "") + (c.options.wholeWords ? " words" : "") +
                           (c.backwards ? " backwards" : "");
        std::optional<int> count;
        tab->countMatches(c.query, c.options, [&](int n) { count = n; });
        ASSERT_TRUE(testing::runUntil([&] { return count.has_value(); })) << name;
        EXPECT_EQ(*count, c.count) << name;
        std::optional<bool> found;
        tab->findMatch(c.query, c.options, c.backwards, [&](bool ok) { found = ok; });
        ASSERT_TRUE(testing::runUntil([&] { return found.has_value(); })) << name;
        EXPECT_EQ(*found, c.selected.has_value()) << name;
        if (c.selected) {
            EXPECT_EQ(window.run(0, "return String(window.getSelection());"), Json(*c.selected)) << name;
            EXPECT_EQ(window.run(0, "return window.getSelection().getRangeAt(0).startOffset;"), Json(c.at)) << name;
        }
        // Ends the find before the next row, so that each one starts without a current match and
        // finds its first one again.
        tab->endFind();
    }
    // Next goes on from the current whole word and wraps round past the words it only starts.
    std::vector<std::optional<Json>> starts;
    // The fourth step goes from 10 back to 0: "words" at 15 and the end of "sword" are passed
    // over, as neither is a whole word here.
    for (int step = 0; step < 4; ++step) {
        std::optional<bool> found;
        tab->findMatch("word", {false, true}, false, [&](bool ok) { found = ok; });
        ASSERT_TRUE(testing::runUntil([&] { return found.has_value(); }));
        starts.push_back(window.run(0, "return window.getSelection().getRangeAt(0).startOffset;"));
    }
    EXPECT_EQ(starts, (std::vector<std::optional<Json>>{Json(0), Json(5), Json(10), Json(0)}));
    tab->endFind();
}

// Pixels of the page as shown, counted as the orange of the current match and the yellow of the others.
struct FindColours {
    int current = 0, others = 0;
};

// Takes a picture of the visible part of the view and sorts its pixels into the two mark colours.
// It gives nothing when no picture came, which callers treat as "not yet" and try again.
std::optional<FindColours> findColours(WebKitWebView* view) {
    GdkTexture* texture = nullptr;
    bool done = false;
    struct Wait {
        GdkTexture** texture;
        bool* done;
    } wait{&texture, &done};
    webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_INCLUDE_SELECTION_HIGHLIGHTING, nullptr,
                                 +[](GObject* source, GAsyncResult* result, gpointer data) {
                                     auto* w = static_cast<Wait*>(data);
                                     *w->texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                                     *w->done = true;
                                 },
                                 &wait);
    if (!testing::runUntil([&] { return done; }, 20000) || !texture) return std::nullopt;
    int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    std::vector<guchar> bytes(static_cast<std::size_t>(width) * height * 4);
    gdk_texture_download(texture, bytes.data(), static_cast<gsize>(width) * 4);
    g_object_unref(texture);
    FindColours counted;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        int b = bytes[i], g = bytes[i + 1], r = bytes[i + 2];
        // The ranges are wide because the edges of letters mix with the mark. They cannot overlap:
        // green has to be below 190 for the orange and above 200 for the yellow.
        if (r > 200 && g > 110 && g < 190 && b < 110) ++counted.current;
        if (r > 200 && g > 200 && b < 120) ++counted.others;
    }
    return counted;
}

// Black text on white, large and without margins, so coloured pixels can come from nothing but the
// marks. The first "apple" is the current match and the second one of the others.
TEST(WebTab, TheCurrentMatchStandsOutAndEndingTheFindClearsTheMarks) {
    LocalServer server;
    server.route("/", html("<body style='margin:0;font:48px sans-serif;background:#fff;color:#000'>apple pear apple</body>"));
    Window window;
    window.open(0, server.url("/"));
    gtk_window_set_default_size(window.host, 600, 200);
    gtk_window_set_child(window.host, GTK_WIDGET(window.page(0)->view()));
    gtk_window_present(window.host);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.page(0)->view())); }));
    auto tab = window.tab(0);
    std::optional<bool> found;
    tab->findMatch("apple", {}, false, [&](bool ok) { found = ok; });
    ASSERT_TRUE(testing::runUntil([&] { return found.has_value(); }));
    ASSERT_TRUE(*found);
    std::optional<FindColours> shown;
    // The marks are drawn after the find has answered, so pictures are taken until both colours
    // show. More than 50 pixels of each keep a few stray edge pixels from counting as a mark.
    EXPECT_TRUE(testing::runUntil([&] { return (shown = findColours(window.page(0)->view())) && shown->current > 50 && shown->others > 50; }, 20000))
        << "current " << (shown ? shown->current : -1) << ", others " << (shown ? shown->others : -1);

    tab->endFind();
    EXPECT_TRUE(testing::runUntil([&] { return (shown = findColours(window.page(0)->view())) && shown->current == 0 && shown->others == 0; }, 20000))
        << "current " << (shown ? shown->current : -1) << ", others " << (shown ? shown->others : -1);
}

// Saves the page in two formats, fails on a folder that is not there, opens the source in a tab of
// its own, and prints. One window serves for all of it, so later parts rely on the tabs the
// earlier ones left.
TEST(PageCommands, SavingPrintingAndTheSource) {
    testing::TempFolder temp;
    LocalServer server;
    server.route("/", html("<!DOCTYPE html><title>Saved</title><p>kept text</p><pre>x</pre><script>window.printed = 0;</script>"));
    Window window;
    window.open(0, server.url("/"));
    auto page = window.page(0);

    // A file of the user's with a name that a half-written save might well take. It has to be
    // there unchanged after the save beside it.
    testing::writeFile(temp / "page.mhtml.part", "the user's own file");
    // Two levels: the outer optional says whether the save has answered, the inner one holds the
    // error and is empty when the save went well.
    std::optional<std::optional<std::string>> archived, printed, refused;
    page->save(PageSaveFormat::webArchive, (temp / "page.mhtml").string(), [&](auto error) { archived = error; });
    ASSERT_TRUE(testing::runUntil([&] { return archived.has_value(); }, 20000));
    EXPECT_FALSE(*archived) << **archived;
    auto archive = testing::readFile(temp / "page.mhtml");
    EXPECT_NE(archive.find("multipart/related"), std::string::npos) << archive.substr(0, 300);

    page->save(PageSaveFormat::pdf, (temp / "page.pdf").string(), [&](auto error) { printed = error; });
    ASSERT_TRUE(testing::runUntil([&] { return printed.has_value(); }, 20000));
    EXPECT_FALSE(*printed) << **printed;
    EXPECT_EQ(testing::readFile(temp / "page.pdf").substr(0, 5), "%PDF-");
    // The folder is listed after both saves and must hold their two files and the user's own, so
    // any file used on the way has been removed.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"page.mhtml", "page.mhtml.part", "page.pdf"})) << "no file is left aside";
    EXPECT_EQ(testing::readFile(temp / "page.mhtml.part"), "the user's own file");

    page->save(PageSaveFormat::pdf, (temp / "missing" / "page.pdf").string(), [&](auto error) { refused = error; });
    ASSERT_TRUE(testing::runUntil([&] { return refused.has_value(); }, 20000));
    ASSERT_TRUE(*refused);
    // The message starts with the file's name, without its folder, and goes on with a reason that
    // is left open here.
    EXPECT_EQ(refused->value().rfind("page.pdf was not saved. ", 0), 0u) << **refused;

    TabPointer source;
    bool answered = false;
    page->viewSource([&](TabPointer tab) {
        source = tab;
        answered = true;
    });
    ASSERT_TRUE(testing::runUntil([&] { return answered; }, 10000));
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isSourceView);
    EXPECT_EQ(source->url.get(), "view-source:" + server.url("/"));
    EXPECT_EQ(source->title.get(), "Source of Saved");
    EXPECT_EQ(source->openerID, window.tab(0)->id());
    EXPECT_EQ(window.model->selected.get(), source->id());
    auto shown = WebTab::of(*source);
    ASSERT_TRUE(testing::runUntil([&] {
        auto text = window.run(1, "return document.querySelector('pre') ? document.querySelector('pre').textContent : '';");
        // The served markup has neither this line break nor an html tag. The source therefore
        // shows the document as the engine writes it out, not the bytes that were sent.
        return text && text->get<std::string>().rfind("<!DOCTYPE html>\n<html>", 0) == 0;
    }, 10000));
    // The page's script sets window.printed. In the source view it has to be undefined, since
    // there the script is text.
    EXPECT_EQ(window.run(1, "return typeof window.printed;"), Json("undefined")) << "nothing in the source runs";
    source->hibernate();
    EXPECT_TRUE(source->webView) << "a source view never sleeps";

    // Page prints: the selected tab only, three a minute, none while printing.
    window.model->select(window.tab(0));
    int prints = 0;
    std::function<void()> finish;
    // Keeps the callback that ends the printing instead of showing a dialog, so the test decides
    // how long the print lasts.
    page->showPrintDialog = [&](WebKitPrintOperation*, std::function<void()> finished) {
        ++prints;
        finish = finished;
    };
    // The second call comes while the first print is still open, so it is dropped and the count
    // stays at 1.
    window.run(0, "print(); print(); return true;");
    ASSERT_TRUE(testing::runUntil([&] { return prints == 1; }));
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(window.tab(0)->isPrinting);
    // Closing the tab now would take the page away from the print. The request is kept and carried
    // out once finish() has been called.
    window.run(0, "window.close(); return true;");
    testing::spin(100);
    EXPECT_EQ(window.model->tabs.get().size(), 2u) << "closing waits for the print";
    finish();
    EXPECT_FALSE(window.tab(0)->isPrinting);
    EXPECT_TRUE(testing::runUntil([&] { return window.model->tabs.get().size() == 1u; })) << "and follows its end";
}

// The pixel at (x, y) of a PNG file as 0xRRGGBB, and the picture's size.
struct Picture {
    int width = 0, height = 0;
    std::vector<guchar> bytes;  // GDK_MEMORY_DEFAULT: B, G, R, A
    // The position must lie inside the picture. Four bytes a pixel in rows without gaps: in a
    // picture 800 wide, (10, 2) is pixel 1610, at byte 6440.
    unsigned at(int x, int y) const {
        const guchar* pixel = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
        return (unsigned(pixel[2]) << 16) | (unsigned(pixel[1]) << 8) | pixel[0];
    }
    static Picture read(const std::filesystem::path& file) {
        Picture picture;
        GdkTexture* texture = gdk_texture_new_from_filename(file.c_str(), nullptr);
        // A file that is missing or no image gives a picture of width 0, which the caller checks
        // before it looks at any pixel.
        if (!texture) return picture;
        picture.width = gdk_texture_get_width(texture);
        picture.height = gdk_texture_get_height(texture);
        picture.bytes.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
        gdk_texture_download(texture, picture.bytes.data(), static_cast<gsize>(picture.width) * 4);
        g_object_unref(texture);
        return picture;
    }
};

// The page is red and 3000 pixels high with a blue band over its last 100. The colour near the top
// shows that something was drawn, the colour near the end whether the picture goes beyond the
// window.
TEST(PageCommands, ScreenshotsOfTheVisiblePartAndTheWholePage) {
    testing::TempFolder temp;
    LocalServer server;
    server.route("/",
                 html("<!DOCTYPE html><title>Tall</title><style>html,body{margin:0;background:#ff0000}"
                      "#end{position:absolute;top:2900px;left:0;width:100%;height:100px;background:#0000ff}</style>"
                      "<div id=end></div><div style='height:3000px'></div>"));
    Window window;
    window.open(0, server.url("/"));
    auto page = window.page(0);
    gtk_window_set_default_size(window.host, 800, 600);
    gtk_window_set_child(window.host, GTK_WIDGET(page->view()));
    gtk_window_present(window.host);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(page->view())); }, 10000));
    // The height is 0 until the view has been laid out, and a missing answer counts as 0 as well.
    ASSERT_TRUE(testing::runUntil([&] { return window.run(0, "return innerHeight;").value_or(Json(0)).get<int>() > 0; },
                                  10000));
    int viewportHeight = window.run(0, "return innerHeight;")->get<int>();

    // Answers with the error of the save, or with nothing when it went well. A save that does not
    // answer in time gives the text "no answer", so it cannot be taken for a success.
    auto shoot = [&](PageSaveFormat format, const std::filesystem::path& file) {
        std::optional<std::optional<std::string>> answer;
        page->save(format, file.string(), [&](auto error) { answer = error; });
        EXPECT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 20000));
        return answer.value_or("no answer");
    };
    struct Case {
        PageSaveFormat format;
        const char* file;
        bool whole;
    };
    const Case cases[] = {{PageSaveFormat::visibleScreenshot, "visible.png", false},
                          {PageSaveFormat::wholePageScreenshot, "whole.png", true}};
    for (const auto& c : cases) {
        auto error = shoot(c.format, temp / c.file);
        ASSERT_FALSE(error) << c.file << ": " << *error;
        auto picture = Picture::read(temp / c.file);
        ASSERT_GT(picture.width, 0) << c.file << " is no PNG";
        EXPECT_EQ(picture.at(10, 10), 0xff0000u) << c.file;
        if (c.whole) {
            EXPECT_GE(picture.height, 3000) << c.file;
            // The band runs from 2900 to 3000, so this pixel is in the middle of it and far below
            // a window of 600.
            EXPECT_EQ(picture.at(10, 2950), 0x0000ffu) << "the end of the page is in it";
        } else {
            EXPECT_EQ(picture.height, viewportHeight) << c.file;
        }
    }
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"visible.png", "whole.png"})) << "no file is left aside";

    auto refused = shoot(PageSaveFormat::visibleScreenshot, temp / "missing" / "shot.png");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rfind("shot.png was not saved. ", 0), 0u) << *refused;
    gtk_window_set_child(window.host, nullptr);
}

// The engine's menu is built by hand and then edited for the tab. The test compares the names of
// the items in order, so it sees what was replaced, added and left out.
TEST(PageCommands, TheContextMenuOffersTheTabsOwnItems) {
    Window window;
    // The passage item appears for a tab that has somebody to ask, so a handler that does nothing
    // is set.
    window.tab(0)->keepPassageRequested = [] {};
    window.tab(0)->load("about:blank", VisitTransition::typed);
    auto page = window.page(0);
    auto labels = [](WebKitContextMenu* menu) {
        std::vector<std::string> out;
        // Items of the engine are written as the number of their stock action and the browser's
        // own by the name of theirs, so one list can hold both.
        for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
            auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
            GAction* action = webkit_context_menu_item_get_gaction(entry);
            auto stock = webkit_context_menu_item_get_stock_action(entry);
            out.push_back(stock != WEBKIT_CONTEXT_MENU_ACTION_CUSTOM || !action ? std::to_string(stock) : g_action_get_name(action));
        }
        return out;
    };
    auto engineMenu = [] {
        WebKitContextMenu* menu = webkit_context_menu_new();
        for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                            WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
                            WEBKIT_CONTEXT_MENU_ACTION_COPY}) {
            webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
        }
        return menu;
    };
    std::string copy = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_COPY);
    std::string retitledLink = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW);
    std::string retitledImage = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW);

    window.model->openInNewWindow = [](const std::string&) {};
    WebKitContextMenu* web = engineMenu();
    // A web link gets three items of the browser in place of the engine's two. Saving the image is
    // replaced as well, with a choice of place beside it, while copying stays and the passage
    // comes last.
    page_commands::editMenu(*page, web, {std::string("https://a.example/x"), std::string("data:image/png;base64,AA==")});
    EXPECT_EQ(labels(web), (std::vector<std::string>{"open-link-in-new-tab", "open-link-in-new-window", "download-linked-file",
                                                     retitledImage, "download-image", "save-image-as", copy, "keep-passage"}));
    g_object_unref(web);

    WebKitContextMenu* mail = engineMenu();
    window.model->openInNewWindow = nullptr;
    // A mail address is nothing to open in a tab or to download. The engine's item to open it
    // stays, both download items go, and with no handler for a new window none of that kind is
    // offered.
    page_commands::editMenu(*page, mail, {std::string("mailto:a@example.org"), std::nullopt});
    EXPECT_EQ(labels(mail), (std::vector<std::string>{retitledLink, retitledImage, copy, "keep-passage"}));
    g_object_unref(mail);
}

// Covers where the item goes for menus of different shape, when it is left out, and that
// activating it passes on the point that was clicked.
TEST(PageCommands, TheSendElementItemStandsInAGroupAboveInspectElement) {
    Window window;
    window.tab(0)->load("about:blank", VisitTransition::typed);
    auto page = window.page(0);
    std::optional<PagePoint> sent;
    window.tab(0)->sendElementToTask = [&](const PagePoint& point) { sent = point; };
    const std::string inspect = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT);
    const std::string copy = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_COPY);
    const std::string reload = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_RELOAD);
    // Builds a menu from names, "-" for a separator and else the number of a stock action, so the
    // table can describe a menu before and after as two short lists.
    auto build = [&](const std::vector<std::string>& names) {
        WebKitContextMenu* menu = webkit_context_menu_new();
        for (const auto& name : names) {
            if (name == "-") webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
            else webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(
                                                     static_cast<WebKitContextMenuAction>(std::stoi(name))));
        }
        return menu;
    };
    auto names = [](WebKitContextMenu* menu) {
        std::vector<std::string> out;
        for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
            auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
            GAction* action = webkit_context_menu_item_get_gaction(entry);
            auto stock = webkit_context_menu_item_get_stock_action(entry);
            if (webkit_context_menu_item_is_separator(entry)) out.push_back("-");
            else out.push_back(stock != WEBKIT_CONTEXT_MENU_ACTION_CUSTOM || !action ? std::to_string(stock) : g_action_get_name(action));
        }
        return out;
    };
    const std::string send = "send-element-to-task";
    struct Case {
        std::vector<std::string> engine, edited;
    };
    // With a separator before Inspect Element the item takes a group of its own between two;
    // without one it gets a separator above it. At the top of a menu it needs none. A menu without
    // Inspect Element gets it at the end, and an existing separator is not doubled.
    const Case cases[] = {
        {{reload, "-", inspect}, {reload, "-", send, "-", inspect}},
        {{reload, inspect}, {reload, "-", send, inspect}},
        {{inspect, reload}, {send, inspect, reload}},
        {{reload}, {reload, "-", send}},
        {{reload, "-"}, {reload, "-", send, "-"}},
        {{}, {send}},
    };
    for (const auto& c : cases) {
        WebKitContextMenu* menu = build(c.engine);
        page_commands::editMenu(*page, menu, {std::nullopt, std::nullopt, PagePoint{12, 34}});
        EXPECT_EQ(names(menu), c.edited) << c.engine.size();
        g_object_unref(menu);
    }
    WebKitContextMenu* keyboard = build({reload, "-", inspect});
    // A menu opened from the keyboard names no point, so there is no element to send and the item
    // is left out.
    page_commands::editMenu(*page, keyboard, {});
    EXPECT_EQ(names(keyboard), (std::vector<std::string>{reload, "-", inspect})) << "a menu without a pointer position";
    g_object_unref(keyboard);

    // The same menu and a valid point, but a private tab: nothing may be offered. The flag is set
    // back afterwards because the last part uses the tab again.
    window.tab(0)->isPrivate = true;
    WebKitContextMenu* privately = build({reload, "-", inspect});
    page_commands::editMenu(*page, privately, {std::nullopt, std::nullopt, PagePoint{1, 1}});
    EXPECT_EQ(names(privately), (std::vector<std::string>{reload, "-", inspect}));
    g_object_unref(privately);
    window.tab(0)->isPrivate = false;

    WebKitContextMenu* chosen = build({inspect});
    page_commands::editMenu(*page, chosen, {std::nullopt, std::nullopt, PagePoint{12, 34}});
    // With Inspect Element alone in the menu, the new item comes first, so the first entry is the
    // one to activate.
    GAction* action = webkit_context_menu_item_get_gaction(WEBKIT_CONTEXT_MENU_ITEM(webkit_context_menu_get_items(chosen)->data));
    g_action_activate(action, nullptr);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->x, 12);
    EXPECT_EQ(sent->y, 34);
    g_object_unref(chosen);
}

const std::set<std::string> commandNames{"savePage", "print", "viewSource"};

// The engine's own menu for a right click at a point of a shown page, as edited for the tab: the
// names of its items ("-" a separator), the engine's by number; its command items are activated.
// The menu is not shown.
std::vector<std::string> menuAtPoint(WebKitWebView* view, int x, int y) {
    std::optional<std::vector<std::string>> names;
    auto record = [](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer out) -> gboolean {
        std::vector<std::string> seen;
        for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
            auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
            GAction* action = webkit_context_menu_item_get_gaction(entry);
            auto stock = webkit_context_menu_item_get_stock_action(entry);
            if (webkit_context_menu_item_is_separator(entry)) seen.push_back("-");
            else
                seen.push_back(stock != WEBKIT_CONTEXT_MENU_ACTION_CUSTOM || !action ? std::to_string(stock)
                                                                                     : g_action_get_name(action));
            // Just the browser's own commands are activated. The engine's items and the other
            // added ones are left alone, as they would act on the page.
            if (action && stock == WEBKIT_CONTEXT_MENU_ACTION_CUSTOM && commandNames.count(seen.back()))
                g_action_activate(action, nullptr);
        }
        *static_cast<std::optional<std::vector<std::string>>*>(out) = seen;
        return TRUE;
    };
    // After the tab's own handler, which edits the menu; before the engine's, which would show it.
    gulong handler = g_signal_connect(view, "context-menu", G_CALLBACK(+record), &names);
    const char* title = gtk_window_get_title(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))));
    std::string click = "mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " click 3";
    // A real right click through the X server, so the window must be shown and its title must
    // belong to it alone.
    EXPECT_EQ(testing::runXdotool(testing::windowNamed(title ? title : ""), click), 0) << click;
    EXPECT_TRUE(testing::runUntil([&] { return names.has_value(); }, 10000));
    // The handler writes to a local of this function, so it must not outlive the call.
    g_signal_handler_disconnect(view, handler);
    return names.value_or(std::vector<std::string>{});
}

// The point at (300, 300) is in the paragraph, which lies below the link of 100 pixels; (20, 50)
// is on the link. The page's menu gets the commands, the link's does not.
TEST(PageCommands, ThePagesMenuSavesPrintsAndShowsTheSourceThroughTheApplicationsCommands) {
    LocalServer server;
    server.route("/", html("<!DOCTYPE html><title>Menu</title><body style='margin:0'>"
                           "<a href='/x' style='display:block;height:100px'>link</a><p style='height:400px'>text</p>"));
    Window window;
    window.open(0, server.url("/"));
    WebKitWebView* view = window.page(0)->view();
    gtk_window_set_title(window.host, "vesk-page-menu");
    gtk_window_set_default_size(window.host, 600, 500);
    gtk_window_set_child(window.host, GTK_WIDGET(view));
    gtk_window_present(window.host);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(view)); }, 10000));
    ASSERT_TRUE(testing::laidOutAndDrawn(*Glib::wrap(GTK_WIDGET(view))));

    // Activating each item runs the application's command of the same name.
    std::vector<std::string> ran;
    // Stands in for the application's actions under the prefix "app", which the menu items look up
    // from the window. Each one writes its name down when it runs.
    GSimpleActionGroup* commands = g_simple_action_group_new();
    for (const char* name : {"savePage", "print", "viewSource"}) {
        GSimpleAction* command = g_simple_action_new(name, nullptr);
        g_signal_connect(
            command, "activate", G_CALLBACK(+[](GSimpleAction* action, GVariant*, gpointer out) {
                static_cast<std::vector<std::string>*>(out)->push_back(g_action_get_name(G_ACTION(action)));
            }),
            &ran);
        g_action_map_add_action(G_ACTION_MAP(commands), G_ACTION(command));
        g_object_unref(command);
    }
    gtk_widget_insert_action_group(GTK_WIDGET(window.host), "app", G_ACTION_GROUP(commands));

    auto page = menuAtPoint(view, 300, 300);
    auto reload = std::find(page.begin(), page.end(), std::to_string(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
    ASSERT_NE(reload, page.end()) << "the engine's page menu";
    EXPECT_EQ(std::vector<std::string>(reload + 1, std::min(reload + 5, page.end())),
              (std::vector<std::string>{"-", "savePage", "print", "viewSource"}));
    // The helper activated each command once, in the order of the menu, so the names have to come
    // in that order.
    EXPECT_EQ(ran, (std::vector<std::string>{"savePage", "print", "viewSource"}));

    ran.clear();
    auto link = menuAtPoint(view, 20, 50);
    EXPECT_EQ(std::count(link.begin(), link.end(), "print"), 0) << "a link's menu is the link's";
    EXPECT_TRUE(ran.empty());
    // Taken out of the window before the test ends, as its actions write to a local list.
    gtk_widget_insert_action_group(GTK_WIDGET(window.host), "app", nullptr);
    g_object_unref(commands);
}

// The text area fills the top left corner with letters of 32 pixels, so the point at (40, 20)
// falls on the misspelled word. The same menu is asked for with checking on and with it off.
TEST(PageCommands, AMisspelledWordOffersGuessesAddToDictionaryAndIgnore) {
    LocalServer server;
    server.route(
        "/", html("<!DOCTYPE html><title>Spelling</title><body style='margin:0'>"
                  "<textarea id=note style='font:32px sans-serif;margin:0;padding:0;border:0;width:560px;height:300px'>"
                  "recieve</textarea>"));
    Window window;
    window.open(0, server.url("/"));
    WebKitWebView* view = window.page(0)->view();
    gtk_window_set_title(window.host, "vesk-page-spelling");
    gtk_window_set_default_size(window.host, 600, 400);
    gtk_window_set_child(window.host, GTK_WIDGET(view));
    gtk_window_present(window.host);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(view)); }, 10000));
    const std::string guess = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS);
    const std::string learn = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING);
    const std::string ignore = std::to_string(WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING);
    struct Case {
        std::vector<std::string> languages;
        bool offered;
    };
    int loads = 0;
    for (const auto& c : std::vector<Case>{{{"en_US"}, true}, {{}, false}}) {
        SCOPED_TRACE(c.offered ? "checking" : "off");
        web::page_spelling::apply(c.languages);
        // A page loaded since: words marked before stay marked in the page that marked them.
        window.open(0, server.url("/?" + std::to_string(++loads)));
        window.run(0, "document.getElementById('note').focus(); return true;");
        auto menu = menuAtPoint(view, 40, 20);
        ASSERT_FALSE(menu.empty());
        for (const auto& item : {guess, learn, ignore}) {
            // More than zero and not exactly one, since the engine may offer several guesses for a
            // word.
            EXPECT_EQ(std::count(menu.begin(), menu.end(), item) > 0, c.offered) << item;
        }
        EXPECT_NE(menu.front(), "-") << "no separator left at the top";
    }
}

TEST(PageContext, TextIsCutAtItsLimitIntoValidText) {
    LocalServer server;
    // 17,999 letters, then an emoji whose second UTF-16 unit lies past the 18,000 limit.
    server.route("/long", html("<title>Long</title><body>" + std::string(17'999, 'a') + "\xF0\x9F\x98\x80 tail</body>"));
    server.route("/secret", html("<title>Sign in</title><input type=password>"));
    Window window;
    window.open(0, server.url("/long"));
    std::optional<PageContext> context;
    window.page(0)->pageContext(2, [&](PageContext c) { context = c; });
    ASSERT_TRUE(testing::runUntil([&] { return context.has_value(); }));
    EXPECT_EQ(context->url, server.url("/long"));
    EXPECT_EQ(context->title, "Long");
    // The cut falls between the two halves of the emoji. The half that is left is no character, so
    // it becomes U+FFFD, which takes three bytes in UTF-8: 17,999 letters and 3 bytes.
    ASSERT_EQ(context->text.size(), 17'999u + 3);
    EXPECT_EQ(context->text.substr(17'999), "\xEF\xBF\xBD");
    EXPECT_TRUE(g_utf8_validate(context->text.data(), gssize(context->text.size()), nullptr));
    EXPECT_FALSE(context->isSensitive);

    window.open(0, server.url("/secret"));
    context.reset();
    window.page(0)->pageContext(2, [&](PageContext c) { context = c; });
    ASSERT_TRUE(testing::runUntil([&] { return context.has_value(); }));
    // The password field marks the page as sensitive in the answer itself, and the tab's own flag
    // follows.
    EXPECT_EQ(context->isSensitive, true);
    EXPECT_TRUE(window.tab(0)->isSensitivePage.get());

    // Sleeping releases the page.
    window.tab(0)->hibernate();
    // With the page gone there is nothing left to ask, so the tab gives null and not an old page.
    EXPECT_FALSE(window.page(0));
}

// A page that attaches a closed shadow root 3 s after it loaded, holding `field`, and then says so in its title.
std::string lateClosedRoot(const std::string& field) {
    return "<title>Sign in</title><login-box></login-box><p>Account 4711 of Alice</p><script>setTimeout(() => {"
           " const root = document.querySelector('login-box').attachShadow({mode: 'closed'});"
           " root.innerHTML = '<label>Code</label>" +
           field + "'; document.title = 'Attached'; }, 3000);</script>";
}

TEST(PageContext, AFieldInAClosedShadowRootWithholdsThePage) {
    // Two servers, two origins: the shared detector flags whole origins.
    LocalServer secret, plain;
    secret.route("/", html(lateClosedRoot("<input type=password>")));
    plain.route("/", html(lateClosedRoot("<input type=text>")));
    Window window(2);
    window.open(0, secret.url("/"));
    window.open(1, plain.url("/"));
    auto tab = window.tab(0);
    // Waits until the page has been recorded as a visit. By then it has been read once as an
    // ordinary page, which shows that the field coming later is what changes the answer.
    ASSERT_TRUE(testing::runUntil(
        [&] {
            return std::any_of(window.visits.begin(), window.visits.end(),
                               [&](const auto& v) { return v.url == secret.url("/"); });
        },
        10000));
    EXPECT_FALSE(tab->isSensitivePage.get()) << "nothing is sensitive before the field";
    // A closed root is hidden from the page's own scripts, so the watch must have found the field
    // in another way than through this property.
    EXPECT_EQ(window.run(0, "return document.querySelector('login-box').shadowRoot === null;"), Json(true));

    ASSERT_TRUE(testing::runUntil([&] { return tab->isSensitivePage.get(); }, 15000));
    // The shared detector goes by origin and is the one the tabs report to. Another detector made
    // here would know nothing of the page.
    EXPECT_TRUE(SensitivePageDetector::shared().isSensitive(secret.url("/")));
    std::optional<PageContext> context;
    window.page(0)->pageContext(2, [&](PageContext c) { context = c; });
    ASSERT_TRUE(testing::runUntil([&] { return context.has_value(); }));
    EXPECT_EQ(context->isSensitive, true);
    ModelInputFilter filter(SensitivePageDetector::shared());
    auto sent = filter.page(*context, ModelInputSite::taskContext);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->text, "");
    EXPECT_TRUE(sent->textWithheld);

    // A closed root without a sensitive field leaves its page readable.
    ASSERT_TRUE(testing::runUntil([&] { return window.tab(1)->title.get() == "Attached"; }, 15000));
    testing::spin(500);  // room for a false report
    EXPECT_FALSE(window.tab(1)->isSensitivePage.get());
    EXPECT_FALSE(SensitivePageDetector::shared().isSensitive(plain.url("/")));
    context.reset();
    window.page(1)->pageContext(2, [&](PageContext c) { context = c; });
    ASSERT_TRUE(testing::runUntil([&] { return context.has_value(); }));
    EXPECT_NE(context->text.find("Account 4711"), std::string::npos);
    EXPECT_FALSE(context->isSensitive.value_or(false));
}

// Goes through the ways a load can end without a page: refused, stopped by the user, and none at
// all. Each leaves the tab in a different state, and the same tab is used throughout, so a state
// left over from one would show in the next.
TEST(LoadFailures, FailuresBecomePagesNoticesOrNothing) {
    LocalServer server;
    server.route("/", html("<title>Shown</title><input id=field>"));
    int closedPort = portNobodyListensOn();
    Window window(2);
    auto tab = window.tab(0);
    std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort) + "/missing";
    tab->load(unreachable, VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return tab->pageFailure.get().has_value(); }, 20000));
    EXPECT_EQ(tab->pageFailure.get()->url, unreachable);
    EXPECT_EQ(tab->pageFailure.get()->code, -1004);
    EXPECT_EQ(tab->title.get(), "127.0.0.1");

    // Stopping a load shows nothing and puts back the address shown before.
    window.open(0, server.url("/"));
    EXPECT_FALSE(tab->pageFailure.get());
    // The handler sleeps, which keeps the load open long enough to be stopped. It runs on the
    // server's side, so the main loop goes on meanwhile.
    server.route("/slow", [](const testing::ServerRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return html("late");
    });
    tab->load(server.url("/slow"), VisitTransition::typed);
    // The server has the request, so the load is truly under way when it is stopped.
    ASSERT_TRUE(testing::runUntil([&] { return server.hits("/slow") == 1; }));
    tab->stopLoading();
    // The address goes back to the page that is still shown. Stopping was the user's wish, so
    // there is no error page and no notice either.
    ASSERT_TRUE(testing::runUntil([&] { return tab->url.get() == server.url("/"); }, 5000));
    EXPECT_FALSE(tab->pageFailure.get());
    EXPECT_FALSE(tab->notice.get());

    // Editable focus is followed and forgotten when the next page commits.
    window.run(0, "document.getElementById('field').focus(); return true;");
    ASSERT_TRUE(testing::runUntil([&] { return window.page(0)->pageHasEditableFocus(); }));
    // The query makes it a new document, although the path is the same. Its field has no focus, so
    // the tab must have forgotten the one before.
    window.open(0, server.url("/?again"));
    EXPECT_FALSE(window.page(0)->pageHasEditableFocus());
}

// The same kind of error has two outcomes. After the page has committed there is something to
// show, so it stays and a notice explains; before that there is nothing, so the error page takes
// its place.
TEST(LoadFailures, AFailureBeforeThePageShowsReplacesItAndOneAfterKeepsIt) {
    auto server = std::make_unique<LocalServer>();
    server->route("/", html("<title>Shown</title>shown"));
    std::string address = server->url("/");
    Window window;
    auto tab = window.tab(0);
    window.open(0, address);

    // The engine reports a failure after the page committed: the page stays, with a notice.
    GError* cut = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "The connection was cut.");
    gboolean handled = FALSE;
    // The signal is sent by hand, with the phase in which it would come. This reaches the tab's
    // handler without the need to break a connection at an exact moment.
    g_signal_emit_by_name(window.page(0)->view(), "load-failed", WEBKIT_LOAD_COMMITTED, address.c_str(), cut, &handled);
    g_error_free(cut);
    EXPECT_FALSE(tab->pageFailure.get());
    ASSERT_TRUE(tab->notice.get());
    EXPECT_EQ(tab->notice.get()->message, "This page did not finish loading. The connection was cut.");
    EXPECT_EQ(tab->notice.get()->actionTitle(), "Reload");

    // Reloading the same address once its server is gone fails before anything shows.
    server.reset();
    tab->reloadIgnoringCache();
    ASSERT_TRUE(testing::runUntil([&] { return tab->pageFailure.get().has_value(); }, 20000))
        << "notice: " << (tab->notice.get() ? tab->notice.get()->message : "none");
    EXPECT_EQ(tab->pageFailure.get()->url, address);
    EXPECT_EQ(tab->pageFailure.get()->code, -1004);
}

// Opening a local file allows the pages of its own folder and nothing above it. A link up to
// secret.txt gets the notice, a link to the neighbour works.
TEST(LoadingCommands, LocalFilesOpenTheirNeighboursOnly) {
    testing::TempFolder place;
    std::filesystem::create_directories(place / "site");
    testing::writeFile(place / "secret.txt", "secret");
    testing::writeFile(place / "site" / "b.html", "<title>Beside</title>beside");
    testing::writeFile(place / "site" / "a.html", "<title>Start</title><a id=near href=b.html>b</a>"
                                                  "<a id=far href=../secret.txt>secret</a>");
    auto fileURL = [](const std::filesystem::path& path) { return "file://" + path.string(); };
    Window window;
    auto tab = window.tab(0);
    tab->loadLocalFile(fileURL(place / "site" / "a.html"));
    ASSERT_TRUE(testing::runUntil([&] { return tab->title.get() == "Start" && !tab->loading.get(); }, 10000));

    window.run(0, "document.getElementById('far').click(); return true;");
    // The refused click leaves the page in place, so the next click can be made on the same page.
    ASSERT_TRUE(testing::runUntil([&] { return tab->notice.get().has_value(); }, 10000));
    EXPECT_EQ(tab->notice.get()->message, "Open local files from Files.");
    window.run(0, "document.getElementById('near').click(); return true;");
    ASSERT_TRUE(testing::runUntil([&] { return tab->title.get() == "Beside"; }, 10000));
    EXPECT_EQ(tab->url.get(), fileURL(place / "site" / "b.html"));

    // A missing file fails; once it exists, retrying shows it through the same folder rule.
    auto later = place / "site" / "later.html";
    tab->loadLocalFile(fileURL(later));
    ASSERT_TRUE(testing::runUntil([&] { return tab->pageFailure.get().has_value(); }, 10000));
    testing::writeFile(later, "<title>Later</title>");
    tab->retry();
    ASSERT_TRUE(testing::runUntil([&] { return tab->title.get() == "Later" && !tab->pageFailure.get(); }, 10000));

    // A page without a title is titled by its file name.
    testing::writeFile(place / "site" / "no title.html", "plain");
    tab->loadLocalFile(fileURL(place / "site" / "no%20title.html"));
    EXPECT_TRUE(testing::runUntil([&] { return tab->title.get() == "no title.html" && !tab->loading.get(); }, 10000))
        << tab->title.get();
}

// An error page lies over the page that was shown before it. Going back takes it away and needs no
// load, because the page beneath is still there.
TEST(LoadingCommands, BackUncoversAPageAndNoticesOfferTheOtherApp) {
    LocalServer server;
    server.route("/", html("<title>Shown</title><a id=mail href=\"mailto:ann@example.com\">mail</a>"));
    int closedPort = portNobodyListensOn();
    Window window(2);
    // Names an app for each kind of link, so the text of the notice does not depend on what is
    // installed on the computer.
    window.context.defaultAppName = [](const std::string&) { return std::optional<std::string>("Mail"); };
    auto tab = window.tab(0);
    window.open(0, server.url("/"));
    std::vector<std::string> opened;
    tab->openOutside = [&](const std::string& url, const std::optional<std::string>&) { opened.push_back(url); };
    window.run(0, "document.getElementById('mail').click(); return true;");
    ASSERT_TRUE(testing::runUntil([&] { return tab->notice.get().has_value(); }, 10000));
    EXPECT_EQ(tab->notice.get()->message, "This link opens in Mail.");
    EXPECT_EQ(tab->notice.get()->actionTitle(), "Open in Mail");
    // Runs the handler with the address of the link and puts the notice away.
    tab->performNoticeAction();
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:ann@example.com"});
    EXPECT_FALSE(tab->notice.get());

    std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    tab->load(unreachable, VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return tab->pageFailure.get().has_value(); }, 20000));
    // Counted after the failure, so that the check below sees each request that going back would
    // cause.
    int hits = server.hits("/");
    tab->goBack();
    EXPECT_FALSE(tab->pageFailure.get());
    EXPECT_EQ(tab->url.get(), server.url("/"));
    EXPECT_EQ(tab->title.get(), "Shown");
    testing::spin(200);
    EXPECT_EQ(server.hits("/"), hits) << "the covered page is shown again without a load";

    // A tab whose page was never made loads its address on reload.
    auto restored = window.tab(1);
    // An address set by hand on a tab without a page, as a restored tab has. Reloading has to make
    // the page first.
    restored->url.set(server.url("/"));
    ASSERT_FALSE(restored->webView);
    restored->reload();
    ASSERT_TRUE(testing::runUntil([&] { return server.hits("/") > hits && restored->title.get() == "Shown"; }, 10000));
}

// A page whose process ends in the background is loaded again when it is shown, without a word to
// the user. If it ends again soon after, loading once more could go on for ever, so the tab says
// what happened.
TEST(LoadFailures, AnEndedPageProcessReloadsWhenShownOrShowsWhyAtOnce) {
    LocalServer server;
    server.route("/", html("<title>Alive</title>alive"));
    Window window(2);
    window.open(0, server.url("/"));
    window.open(1, server.url("/"));
    auto background = window.tab(1);
    // The tab is not selected, so this has to leave a mark on it and no failure.
    webkit_web_view_terminate_web_process(window.page(1)->view());
    ASSERT_TRUE(testing::runUntil([&] { return background->reloadsWhenShown; }, 10000));
    EXPECT_FALSE(background->pageFailure.get());
    int before = server.hits("/");
    window.model->select(background);
    // Counting the requests is needed because the address and the title are the same before and
    // after the reload.
    ASSERT_TRUE(testing::runUntil([&] { return server.hits("/") > before && Window::settled(*background, server.url("/")); }, 20000));
    EXPECT_FALSE(background->reloadsWhenShown);

    // Ending again within the quiet-reload window, or while selected, shows the failure.
    webkit_web_view_terminate_web_process(window.page(1)->view());
    ASSERT_TRUE(testing::runUntil([&] { return background->pageFailure.get().has_value(); }, 10000));
    EXPECT_TRUE(background->pageFailure.get()->crashed);
    EXPECT_EQ(background->pageFailure.get()->message, "The page stopped responding.");
}

// Pages opened together share a web process with pages of their own site only: ending the shown
// page's process ends the other page of its site and no page of another site, no page sent or gone on
// to another site and no private page of the same site; each ended page reloads as an ended page does.
TEST(LoadFailures, OnlyPagesOfOneSiteShareAProcessAndEndTogether) {
    LocalServer server;
    // The server calls the handlers on other threads, so the list of requests is read and written
    // under this lock.
    std::mutex askedLock;
    std::vector<std::string> asked;
    for (const char* path : {"/a", "/b", "/c", "/d", "/e", "/f", "/p"}) {
        server.route(path, [&](const testing::ServerRequest& request) {
            std::lock_guard lock(askedLock);
            asked.push_back(request.path);
            return html("<title>Page</title>page");
        });
    }
    server.route("/r", ServerResponse{302, "text/html", "", {{"Location", server.url("/e")}}});
    const std::string host = "127.0.0.1";
    // The last is shown; the fifth is sent on to another site.
    const std::vector<std::string> addresses{server.url("/c"),       server.url("/b", host), server.url("/f"),
                                             server.url("/d", host), server.url("/r", host), server.url("/a", host)};
    auto shows = addresses;
    shows[4] = server.url("/e");
    Window window;
    auto tabs = window.model->tabsForIncomingPages(addresses.size());
    for (size_t i = 0; i < tabs.size(); ++i) tabs[i]->loadLater(addresses[i], VisitTransition::link);
    window.model->startLoads(tabs);
    auto settled = [&] {
        for (size_t i = 0; i < tabs.size(); ++i) {
            if (!Window::settled(*tabs[i], shows[i])) return false;
        }
        return true;
    };
    ASSERT_TRUE(testing::runUntil(settled, 30000));
    auto shown = window.model->active();
    ASSERT_EQ(shown, tabs[5]);
    {
        std::lock_guard lock(askedLock);
        // Six requests, for the redirect itself is not noted but the page it leads to is.
        ASSERT_EQ(asked.size(), 6u);
        EXPECT_EQ(asked.front(), "/a") << "the shown page is asked for first";
    }
    auto view = [](const TabPointer& tab) { return WebTab::of(*tab)->view(); };
    // The fourth goes on to another site, which the engine loads in another process.
    tabs[3]->load(server.url("/e"), VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return Window::settled(*tabs[3], server.url("/e")); }, 20000));

    WebKitNetworkSession* ephemeral = webkit_network_session_new_ephemeral();
    Window privateWindow(1, BrowsingMode::private_, ephemeral);
    auto privateTab = privateWindow.model->openLink(server.url("/p", host), privateWindow.tab(0), false);
    ASSERT_TRUE(testing::runUntil([&] { return Window::settled(*privateTab, server.url("/p", host)); }, 20000));
    // Of the four that began on this site two are left: /d went on to another site and /r was sent
    // there. The private page is on the same site and must not be in the group.
    EXPECT_EQ(WebTab::processGroups().sharing(view(shown)), (std::vector<const void*>{view(shown), view(tabs[1])}));

    int hits = server.hits("/b");
    webkit_web_view_terminate_web_process(view(shown));
    // The shown page says at once that it ended. The other one of its group ended with it, but is
    // hidden and just marked to load again.
    ASSERT_TRUE(testing::runUntil([&] { return shown->pageFailure.get() && tabs[1]->reloadsWhenShown; }, 10000));
    EXPECT_TRUE(shown->pageFailure.get()->crashed);
    // The others' processes still answer.
    auto answers = [](WebKitWebView* page) { return testing::evaluate(page, "document.title") == "Page"; };
    for (size_t i : {0, 2, 3, 4}) {
        EXPECT_TRUE(answers(view(tabs[i]))) << addresses[i];
        EXPECT_FALSE(tabs[i]->reloadsWhenShown) << addresses[i];
    }
    EXPECT_TRUE(answers(WebTab::of(*privateTab)->view()));
    EXPECT_FALSE(privateTab->reloadsWhenShown);

    // Showing the ended page loads it again. Its process must be a working one, so it is asked for
    // its title too.
    window.model->select(tabs[1]);
    ASSERT_TRUE(testing::runUntil(
        [&] { return server.hits("/b") > hits && Window::settled(*tabs[1], addresses[1]) && answers(view(tabs[1])); },
        20000));
    g_object_unref(ephemeral);
}

// The engine's web processes this test program started, by id.
std::set<int> webProcesses() {
    // Reads the table of processes from /proc: first each one's parent, and which of them bear the
    // web process's name. A process that ends in the meantime has no readable file any more and is
    // left out.
    std::map<int, int> parents;
    std::set<int> web;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    while (const char* name = proc ? g_dir_read_name(proc) : nullptr) {
        int pid = std::atoi(name);
        gchar* stat = nullptr;
        if (pid <= 0 || !g_file_get_contents(("/proc/" + std::string(name) + "/stat").c_str(), &stat, nullptr, nullptr))
            continue;
        std::string text = stat;
        g_free(stat);
        // The name stands in brackets and may hold brackets itself, so it ends at the last closing
        // one.
        auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size()) continue;
        // After the closing bracket come a space, one letter for the state and another space, so
        // the parent's number begins four characters on. In "7 (sh) S 12" the bracket is at 5 and
        // the number at 9.
        parents[pid] = std::atoi(text.c_str() + close + 4);
        // The kernel keeps 15 characters of a name, which is why the last "s" is not there.
        if (text.compare(open + 1, close - open - 1, "WebKitWebProces") == 0) web.insert(pid);
    }
    if (proc) g_dir_close(proc);
    std::erase_if(web, [&](int pid) {
        // Goes up from parent to parent and keeps the process when this program is among them. An
        // unknown parent reads as 0 and ends the walk, so the web processes of other programs are
        // dropped.
        for (int up = parents[pid]; up > 1; up = parents[up]) {
            if (up == ::getpid()) return false;
        }
        return true;
    });
    return web;
}

// Ten pages of one site opened together fill the shown page's process and start one more, which
// starts while the shown page waits for its answer, before any other page is asked for, so that
// none of their loads waits for a process to start.
TEST(LoadFailures, PagesOpenedTogetherStartTheirNextProcessWhileTheShownPageIsAnswered) {
    LocalServer server;
    std::mutex askedLock;
    std::vector<std::string> asked;
    // Holds back the answer to the shown page until the test has looked at the processes. It is
    // set on the main thread and read on a server thread.
    std::atomic<bool> answerShown = false;
    const int count = 10;
    for (int i = 0; i < count; ++i) {
        std::string path = "/" + std::to_string(i);
        bool shown = i == count - 1;
        server.route(path, [&, path, shown](const testing::ServerRequest&) {
            {
                std::lock_guard lock(askedLock);
                asked.push_back(path);
            }
            // Gives up after 20 seconds, so a failing test does not leave the server's thread
            // waiting for ever.
            for (int waited = 0; shown && !answerShown && waited < 20000; waited += 10)
                std::this_thread::sleep_for(10ms);
            return html("<title>Page " + path + "</title>page");
        });
    }
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    {
        Window window(1, BrowsingMode::normal, session);
        auto tabs = window.incomingPagesMadeAsABrowserWindowMakesThem(count);
        // Taken before the loads start, so that the comparison below finds just the processes
        // these pages brought.
        auto before = webProcesses();
        auto started = [&] {
            std::set<int> fresh;
            std::ranges::set_difference(webProcesses(), before, std::inserter(fresh, fresh.begin()));
            return fresh;
        };
        for (int i = 0; i < count; ++i) tabs[i]->loadLater(server.url("/" + std::to_string(i)), VisitTransition::link);
        window.model->startLoads(tabs);
        auto shown = window.model->active();
        ASSERT_EQ(shown, tabs[count - 1]);
        ASSERT_TRUE(testing::runUntil([&] { return started().size() >= 2; }, 20000)) << started().size();
        // With the shown page still unanswered the other nine must be waiting, although a second
        // process already runs for them.
        for (int i = 0; i < count - 1; ++i) EXPECT_TRUE(tabs[i]->isWaitingToLoad()) << "no other load asked for: " << i;
        EXPECT_EQ(started().size(), 2u);
        answerShown = true;

        auto settled = [&] {
            for (int i = 0; i < count; ++i) {
                if (!Window::settled(*tabs[i], server.url("/" + std::to_string(i)))) return false;
            }
            return true;
        };
        ASSERT_TRUE(testing::runUntil(settled, 30000));
        {
            std::lock_guard lock(askedLock);
            ASSERT_EQ(asked.size(), size_t(count));
            EXPECT_EQ(asked.front(), "/" + std::to_string(count - 1)) << "the shown page is asked for first";
        }
        EXPECT_EQ(started().size(), 2u) << "eight pages a process";
        auto view = [](const TabPointer& tab) { return static_cast<const void*>(WebTab::of(*tab)->view()); };
        std::vector<const void*> first{view(shown)}, second;
        // The shown page and the tabs 0 to 6 make eight and fill the first process. The tabs 7 and
        // 8 go to the second.
        for (int i = 0; i < count - 1; ++i) (i < 7 ? first : second).push_back(view(tabs[i]));
        EXPECT_EQ(WebTab::processGroups().sharing(view(shown)), first);
        EXPECT_EQ(WebTab::processGroups().sharing(view(tabs[7])), second);
        for (int i = 0; i < count; ++i) {
            // Each page is asked for its title, so a page left blank by its process would be
            // noticed even though its tab looks settled.
            EXPECT_EQ(testing::evaluate(WebTab::of(*tabs[i])->view(), "document.title"), "Page /" + std::to_string(i));
        }
    }
    g_object_unref(session);
}

// A process group's first load goes alone: the engine's network process may end a web process whose
// first loads reach it before its cookies for the site do, leaving every page of the group blank. The
// pages beside it are asked for once it is answered, or once it has kept them waiting two seconds.
TEST(LoadFailures, APageBesideItsGroupsFirstLoadIsAskedForAfterItsAnswer) {
    // The held page is served on a server of its own, on another port of the same site, so that
    // the others are answered meanwhile.
    LocalServer server, heldServer;
    // Requests come in on the threads of two servers, so the list they share is read and written
    // under one lock.
    std::mutex askedLock;
    std::vector<std::string> asked;
    std::atomic<bool> answerFirst = false;
    const int count = 10;
    // The shown page is number 9. Together with 0 to 6 it fills a group of eight, so 7 is the
    // first page of the next group and 8 the one beside it.
    const int held = 7;  // the second group's first page
    // Two ports of one host are still one site, so the held page can share a process with the
    // others while its own server keeps it waiting.
    auto address = [&](int i) { return (i == held ? heldServer : server).url("/" + std::to_string(i)); };
    for (int i = 0; i < count; ++i) {
        std::string path = "/" + std::to_string(i);
        (i == held ? heldServer : server).route(path, [&, path, i](const testing::ServerRequest&) {
            {
                std::lock_guard lock(askedLock);
                asked.push_back(path);
            }
            // Just the held page waits, until the test lets it go or 20 seconds have passed.
            for (int waited = 0; i == held && !answerFirst && waited < 20000; waited += 10)
                std::this_thread::sleep_for(10ms);
            return html("<title>Page " + path + "</title>page");
        });
    }
    auto wasAsked = [&](const std::string& path) {
        std::lock_guard lock(askedLock);
        return std::ranges::find(asked, path) != asked.end();
    };
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    {
        Window window(1, BrowsingMode::normal, session);
        auto tabs = window.incomingPagesMadeAsABrowserWindowMakesThem(count);
        for (int i = 0; i < count; ++i) tabs[i]->loadLater(address(i), VisitTransition::link);
        window.model->startLoads(tabs);
        auto loaded = [&](int i) { return Window::settled(*tabs[i], address(i)); };
        // The second group's first page is asked for and its partner's load begins; checked at once,
        // well inside the two seconds.
        ASSERT_TRUE(testing::runUntil([&] { return wasAsked("/7") && !tabs[8]->isWaitingToLoad(); }, 30000));
        // Makes sure that the two pages are in one group with the held one in front; otherwise the
        // check that follows would say nothing.
        ASSERT_EQ(WebTab::processGroups().sharing(WebTab::of(*tabs[8])->view()).front(),
                  WebTab::of(*tabs[held])->view());
        EXPECT_FALSE(wasAsked("/8")) << "asked before the group's first page was answered";
        // A first page the server keeps unanswered holds the rest two seconds at most.
        ASSERT_TRUE(testing::runUntil([&] { return wasAsked("/8"); }, 10000));
        // The held page has still not been answered, so it was the time limit that let its
        // neighbour go.
        EXPECT_FALSE(answerFirst);
        answerFirst = true;
        ASSERT_TRUE(testing::runUntil(
            [&] { return std::ranges::all_of(std::views::iota(0, count), [&](int i) { return loaded(i); }); }, 30000));
        EXPECT_EQ(testing::evaluate(WebTab::of(*tabs[8])->view(), "document.title"), "Page /8");
    }
    g_object_unref(session);
}

// Two limits work one after the other. Of 60 errors the page posts the first 50, e0 to e49, and
// the tab keeps the newest 20 of those, which are e30 to e49.
TEST(ConsoleWatch, AtMostFiftyPostsPerDocumentAndTheNewestTwentyStay) {
    LocalServer server;
    server.route("/noisy", html("<title>Noisy</title><script>"
                                "for (let i = 0; i < 60; i++) console.error('e' + i);"
                                "</script>"));
    server.route("/kinds", html("<title>Kinds</title><script>"
                                "window.returned = console.error(new TypeError('boom'), 'extra', {a: 1});"
                                "console.error('   ');"
                                "console.error('x'.repeat(1000));"
                                "Promise.reject(new RangeError('late'));"
                                "</script><script src=\"/thrower.js\"></script>"));
    server.route("/thrower.js", ServerResponse{200, "text/javascript", "\nthrow new Error('from file');", {}});
    Window window;
    auto tab = window.tab(0);
    window.open(0, server.url("/noisy"));
    ASSERT_TRUE(testing::runUntil([&] { return tab->consoleErrors.get().size() == 20; }, 10000));
    ASSERT_TRUE(window.run(0, "return true;") && testing::runUntilIdle());  // past the page's later reports
    const auto& kept = tab->consoleErrors.get();
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front(), "e30") << "the first 50 were posted, the newest 20 kept";
    EXPECT_EQ(kept.back(), "e49");

    window.open(0, server.url("/kinds"));
    ASSERT_TRUE(testing::runUntil([&] {
        const auto& list = tab->consoleErrors.get();
        return std::any_of(list.begin(), list.end(), [](const std::string& e) { return e.starts_with("Unhandled"); }) &&
               std::any_of(list.begin(), list.end(), [](const std::string& e) { return e.find("from file") != std::string::npos; });
    }, 10000));
    // The list may still hold lines of the page before, so the last four are taken. The first two
    // come in the order of the script; the other two may change places and are therefore counted,
    // not compared by position.
    std::vector<std::string> lines(tab->consoleErrors.get().end() - 4, tab->consoleErrors.get().end());
    EXPECT_EQ(lines[0], "TypeError: boom extra {\"a\":1}");
    EXPECT_EQ(lines[1], std::string(400, 'x')) << "blank posts are dropped, long ones cut";
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), "Error: from file (thrower.js:2)") == 1 ||
                std::count(lines.begin(), lines.end(), "Uncaught Error: from file (thrower.js:2)") == 1);
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), "Unhandled rejection: RangeError: late") == 1);
    auto returned = window.run(0, "return [typeof console.error, window.returned === undefined];");
    EXPECT_EQ(returned, Json::parse(R"(["function",true])")) << "the page's console still works";

    // A post that names another address than the tab shows is not recorded.
    std::size_t before = tab->consoleErrors.get().size();
    window.run(0, "window.webkit.messageHandlers.veskConsole.postMessage({href: 'http://elsewhere.example/', text: 'stale'}); return true;");
    ASSERT_TRUE(testing::runUntilIdle());  // the post came before the script's answer
    EXPECT_EQ(tab->consoleErrors.get().size(), before);
    // The same post with the right address does arrive, which shows that the first one was refused
    // for its address.
    window.run(0, "window.webkit.messageHandlers.veskConsole.postMessage({href: location.href, text: 'fresh'}); return true;");
    EXPECT_TRUE(testing::runUntil([&] { return tab->consoleErrors.get().back() == "fresh"; }));
}

// The page is scrolled half way, and the answer has to give the place as a share of the whole
// along with the text. The text is that of the full page: its last paragraph is far below what is
// shown.
TEST(PageReading, LiveTextFollowsTheScrollPosition) {
    LocalServer server;
    std::string body;
    for (int i = 0; i < 400; ++i) body += "<p>Paragraph " + std::to_string(i) + " of the long page.</p>";
    server.route("/long", html("<title>Long</title>" + body));
    Window window;
    gtk_window_set_default_size(window.host, 800, 600);
    window.open(0, server.url("/long"));
    gtk_window_set_child(window.host, GTK_WIDGET(window.page(0)->view()));
    gtk_window_present(window.host);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.page(0)->view())); }));
    // Without a real height the half of the scroll distance would mean nothing, so this waits
    // until the view has been laid out.
    ASSERT_TRUE(testing::runUntil([&] {
        auto height = window.run(0, "return innerHeight;");
        return height && height->is_number() && height->get<double>() > 100;
    }));
    // The scrollable distance is the height of the document less the height of the view; half of
    // it should be answered as 0.5, give or take 0.02 for rounding.
    window.run(0, "window.scrollTo(0, (document.documentElement.scrollHeight - innerHeight) / 2); return true;");
    testing::spin(200);
    std::optional<PageView::LiveText> live;
    bool done = false;
    window.page(0)->liveText(1.0, [&](std::optional<PageView::LiveText> answer) {
        live = answer;
        done = true;
    });
    ASSERT_TRUE(testing::runUntil([&] { return done; }));
    ASSERT_TRUE(live);
    EXPECT_NEAR(live->fraction, 0.5, 0.02);
    EXPECT_EQ(live->url, server.url("/long"));
    EXPECT_NE(live->text.find("Paragraph 399 of the long page."), std::string::npos);
}


// The rows sit on both sides of each border. 172.16 to 172.31 are private and 172.32 is not;
// 192.169 and 11 lie just beside private ranges. An address with three parts, a short one and one
// with 256 in it are no full IPv4 addresses and count as not local.
TEST(ScrollWatch, TellsLocalHostsApart) {
    LocalServer server;
    server.route("/", html("<p>hosts</p>"));
    Window window;
    window.open(0, server.url("/"));
    WebKitWebView* view = window.page(0)->view();
    struct Case {
        const char* host;
        bool local;
    };
    const Case cases[] = {
        {"localhost", true},     {"app.localhost", true},   {"printer.local", true}, {"[::1]", true},
        {"127.0.0.1", true},     {"10.1.2.3", true},        {"172.16.0.5", true},    {"172.31.255.255", true},
        {"192.168.1.20", true},  {"LOCALHOST", true},       {"172.32.0.1", false},   {"192.169.0.1", false},
        {"11.0.0.1", false},     {"example.com", false},    {"10.1.2", false},       {"127.1", false},
        {"10.0.0.256", false},   {"[2001:db8::1]", false},
    };
    for (const auto& each : cases) {
        // Evaluated in the browser's script world, as that is where the object with this function
        // lives.
        auto answer = testing::evaluate(view, std::string("veskScrollWatch.isLocal('") + each.host + "')", kScriptWorld);
        EXPECT_EQ(answer, each.local ? "true" : "false") << each.host;
    }
}

// First the tab learns the offset from the page, then a value set on the tab is brought back to
// the page by a reload.
TEST(ScrollWatch, RemembersAndRestoresTheOffset) {
    LocalServer server;
    server.route("/", html("<div style='height:6000px'>tall</div>"));
    Window window;
    gtk_window_set_default_size(window.host, 800, 600);
    window.open(0, server.url("/"));
    gtk_window_set_child(window.host, GTK_WIDGET(window.page(0)->view()));
    gtk_window_present(window.host);
    WebKitWebView* view = window.page(0)->view();
    auto tab = window.tab(0);
    ASSERT_TRUE(testing::runUntil([&] {
        // Scrolls again at each turn of the wait, because a page that has not been laid out yet
        // has nowhere to scroll to.
        testing::evaluate(view, "window.scrollTo(0, 1200); true");
        return tab->lastScrollY == 1200.0;
    }, 20000));

    // What the page posts that is no offset is ignored.
    for (const char* bad : {"-5", "'far'", "Infinity", "NaN", "{y: 3}"}) {
        testing::evaluate(view, std::string("window.webkit.messageHandlers.veskScroll.postMessage(") + bad + "); true",
                          kScriptWorld);
    }
    testing::spin(200);
    EXPECT_EQ(tab->lastScrollY, 1200.0);

    // The wish is fulfilled once: after the reload has scrolled the page the tab holds no offset
    // to restore any more, so a later reload does not jump there again.
    tab->scrollToRestore = 1500;
    testing::evaluate(view, "window.scrollTo(0, 0); true");
    tab->reload();
    ASSERT_TRUE(testing::runUntil([&] { return testing::evaluate(view, "window.scrollY") == "1500"; }, 20000));
    EXPECT_FALSE(tab->scrollToRestore);
}

// A still page the user types on draws its key's frames and stops: nothing the view holds unseen
// (the engine's key-binding text view and its cursor) keeps the window drawing every refresh.
TEST(WebTab, AStillPageStopsDrawingSoonAfterAKey) {
    LocalServer server;
    server.route("/", html("<title>Still</title><p>nothing moves here</p>"
                           "<script>addEventListener('keydown', e => { window.lastKey = e.key; });</script>"));
    Window window;
    gtk_window_set_title(window.host, "vesk-still-page");
    gtk_window_set_default_size(window.host, 640, 480);
    window.open(0, server.url("/"));
    gtk_window_set_child(window.host, GTK_WIDGET(window.page(0)->view()));
    gtk_window_present(window.host);
    WebKitWebView* view = window.page(0)->view();
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(view)); }));
    // Starts at the present moment, so the first quiet half second is counted from here even if
    // nothing is painted at all.
    gint64 lastPaint = g_get_monotonic_time();
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.host));
    ASSERT_TRUE(clock);
    gulong painted =
        g_signal_connect(clock, "after-paint",
                         G_CALLBACK(+[](GdkFrameClock*, gint64* last) { *last = g_get_monotonic_time(); }), &lastPaint);
    auto quietFor = [&](gint64 microseconds) { return g_get_monotonic_time() - lastPaint > microseconds; };
    // The page has to be quiet before the keys are pressed, or drawing left over from the load
    // would be blamed on them.
    ASSERT_TRUE(testing::runUntil([&] { return quietFor(500000); }, 10000)) << "the loaded page keeps drawing";
    testing::xdotool(testing::windowNamed("vesk-still-page"), "key x key Right");
    // Waits for the second of the two keys, so both have reached the page when the measuring goes
    // on.
    ASSERT_TRUE(testing::runUntil([&] { return testing::evaluate(view, "window.lastKey") == "ArrowRight"; }, 10000))
        << "the page read no key";
    EXPECT_TRUE(testing::runUntil([&] { return quietFor(500000); }, 4000)) << "still drawing after the keys";
    // The handler writes to a local variable, so it is taken off before the test ends.
    g_signal_handler_disconnect(clock, painted);
}

// The offset has to pass through the tab: the view that was scrolled is gone after the sleep, and
// a new one has to start at the same place.
TEST(ScrollWatch, ASleepingTabWakesWhereItWasScrolled) {
    LocalServer server;
    server.route("/", html("<title>Tall</title><div style='height:6000px'>tall</div>"));
    Window window;
    gtk_window_set_default_size(window.host, 800, 600);
    window.open(0, server.url("/"));
    gtk_window_set_child(window.host, GTK_WIDGET(window.page(0)->view()));
    gtk_window_present(window.host);
    auto tab = window.tab(0);
    ASSERT_TRUE(testing::runUntil(
        [&] {
            testing::evaluate(window.page(0)->view(), "window.scrollTo(0, 1200); true");
            return tab->lastScrollY == 1200.0;
        },
        20000));

    // Takes the view out of the window first, so that the sleeping tab can let go of it.
    gtk_window_set_child(window.host, nullptr);
    tab->hibernate();
    ASSERT_FALSE(tab->webView);
    tab->materialize(true);
    WebKitWebView* woken = window.page(0)->view();
    // The new view needs a window to be laid out in; until then the page has no height to scroll.
    gtk_window_set_child(window.host, GTK_WIDGET(woken));
    ASSERT_TRUE(testing::runUntil([&] { return testing::evaluate(woken, "window.scrollY") == "1200"; }, 20000))
        << "it woke at " << testing::evaluate(woken, "window.scrollY").value_or("no answer");
}

// Not even the script that watches the scrolling is there, so no offset can be posted from a
// private page.
TEST(ScrollWatch, PrivateWindowsKeepNoOffset) {
    LocalServer server;
    server.route("/", html("<p>private</p>"));
    Window window(1, BrowsingMode::private_);
    window.open(0, server.url("/"));
    EXPECT_EQ(testing::evaluate(window.page(0)->view(), "typeof veskScrollWatch", kScriptWorld), "undefined");
}

// Follows a search engine from the link in a page to the saved entry. The attribute is written
// "Search" with a capital, which must not matter; the second page has a link of this kind without
// the type of a description and offers nothing.
TEST(WebTab, APageLinkingItsSearchEngineOffersItAndItsDescriptionAddsIt) {
    LocalServer server;
    server.route("/shop", html("<title>Shop</title><link rel=\"Search\" type=\"application/opensearchdescription+xml\" "
                               "title=\"Shop search\" href=\"/engine.xml\">"));
    server.route("/plain", html("<title>Plain</title><link rel=\"search\" href=\"/elsewhere\">"));
    // The address is written for XML, so the ampersand is escaped. In the saved engine it is a
    // plain one again, the search terms have become %s and the encoding UTF-8.
    const std::string results = server.url("/find?q={searchTerms}&amp;in={inputEncoding}");
    server.route("/engine.xml",
                 {200, "application/opensearchdescription+xml",
                  "<?xml version=\"1.0\"?><OpenSearchDescription xmlns=\"http://a9.com/-/opensearch/1.1/\">"
                  "<ShortName>Shop</ShortName><Url type=\"text/html\" template=\"" +
                      results +
                      "\"/>"
                      "</OpenSearchDescription>"});
    server.route("/cut.xml",
                 {200, "text/xml", "<OpenSearchDescription xmlns=\"http://a9.com/-/opensearch/1.1/\"><Short"});
    server.route("/missing.xml", {404, "text/plain", "gone"});
    // A whole engine, but after more padding than a description may have.
    server.route("/padded.xml", {200, "text/xml",
                                 std::string(opensearch::kLargestDescription, ' ') +
                                     "<OpenSearchDescription xmlns=\"http://a9.com/-/opensearch/1.1/\"><ShortName>Big"
                                     "</ShortName><Url type=\"text/html\" template=\"" +
                                     results + "\"/></OpenSearchDescription>"});

    Window window;
    window.open(0, server.url("/shop"));
    ASSERT_TRUE(testing::runUntil([&] { return window.tab(0)->searchEngineOffer.get().has_value(); }, 10000));
    EXPECT_EQ(*window.tab(0)->searchEngineOffer.get(), (SearchEngineOffer{server.url("/engine.xml"), "Shop search"}));

    testing::TempFolder folder;
    // Preferences of its own for this test, which hide the shared ones of the same name. The saved
    // engines can then be counted from zero.
    Preferences preferences(folder / "preferences.json");
    struct Case {
        std::string description;
        bool added;
        std::string message;
    };
    const Case cases[] = {
        {server.url("/cut.xml"), false,
         "The site's search engine description is damaged, so the engine was not added."},
        {server.url("/missing.xml"), false,
         "The site's search engine description could not be loaded. Check your connection, then try again."},
        {server.url("/padded.xml"), false,
         "The site's search engine description is larger than 16 KB, so the engine was not added."},
        {server.url("/engine.xml"), true,
         "\u201CShop (localhost)\u201D is now one of your search engines, searching " +
             server.url("/find?q=%s&in=UTF-8") + ". Give it a keyword in Settings \u25B8 General."},
    };
    // The good description comes last. One engine at the end therefore means that the three
    // refusals before it saved nothing.
    for (const Case& each : cases) {
        std::optional<std::pair<bool, std::string>> answer;
        opensearch::add(preferences, each.description, [&](bool added, std::string message) {
            answer = {added, message};
        });
        ASSERT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 10000)) << each.description;
        EXPECT_EQ(answer->first, each.added) << each.description;
        EXPECT_EQ(answer->second, each.message) << each.description;
    }
    auto engines = user_search_engines::all(preferences);
    ASSERT_EQ(engines.size(), 1u) << "the refused descriptions saved nothing";
    EXPECT_EQ(engines[0].name, "Shop (localhost)");
    EXPECT_EQ(engines[0].address, server.url("/find?q=%s&in=UTF-8"));

    // A page without such a link offers nothing.
    window.open(0, server.url("/plain"));
    // The script's answer comes after the page's own messages, so an offer would be there by now.
    window.run(0, "return true;");  // after the page's own look for a link
    EXPECT_FALSE(window.tab(0)->searchEngineOffer.get().has_value());
}

}  // namespace
}  // namespace vesk

namespace vesk::web {
namespace {

// openssl's test server, which asks every connection for a client certificate its authority
// issued and shows the one it got ("Subject: CN=…") on its status page.
class CertificateAskingServer {
public:
    CertificateAskingServer(const testing::certificates::Pair& own, const std::filesystem::path& clients,
                            const std::filesystem::path& log) {
        // With exec the shell becomes openssl, so the process id kept here is the server's own and
        // stopping it stops the server. Port 0 lets the system choose one, and the output goes to
        // a log, where the chosen port can be read.
        std::string command = "exec openssl s_server -accept 0 -www -Verify 1 -cert '" + own.certificate.string() +
                              "' -key '" + own.key.string() + "' -CAfile '" + clients.string() + "' >'" + log.string() +
                              "' 2>&1";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        EXPECT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                  nullptr, &pid_, nullptr));
        testing::runUntil(
            [&] {
                std::string text = testing::readFile(log);
                auto accept = text.find("ACCEPT ");
                auto end = text.find('\n', accept);
                if (accept == std::string::npos || end == std::string::npos) return false;
                port_ = std::stoi(text.substr(text.rfind(':', end) + 1, end));
                return true;
            },
            10000);
    }
    ~CertificateAskingServer() {
        // Nothing to stop when the start failed. The check matters: a process id of 0 would send
        // the signal to the whole process group, and this program with it.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // The child was started with the promise that its parent collects it, so it is waited for
        // here and does not stay behind as a zombie.
        waitpid(pid_, nullptr, 0);
        g_spawn_close_pid(pid_);
    }
    std::string url() const { return "https://localhost:" + std::to_string(port_) + "/"; }
    int port() const { return port_; }

private:
    GPid pid_ = 0;
    int port_ = 0;
};

// Makes a server certificate, an authority for clients and one client certificate, Ada's, once for
// the suite. Ada's is packed into two PKCS #12 files, one with its key and one without, both with
// the same passphrase.
class ClientCertificates : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testing::TempFolder();
        const auto& f = folder->path();
        server = testing::certificates::selfSigned(f, "server", "localhost", "DNS:localhost");
        clients = testing::certificates::authority(f, "Vesk Test Clients");
        auto ada = testing::certificates::issued(f, "ada", clients, "Ada Client", "email:ada@example.com");
        // The certificate bag in the clear: GnuTLS 3.7 misreads about one in 200 of OpenSSL 3's
        // AES-encrypted certificate bags ("ASN1 parser: Error in TAG"), each file with its own salt.
        auto pkcs12 = [&](const std::string& name, const std::string& options) {
            std::string command = "openssl pkcs12 -export -certpbe NONE " + options + " -in '" +
                                  ada.certificate.string() + "' -passout pass:sesame -out '" + (f / name).string() +
                                  "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        };
        pkcs12("ada.p12", "-inkey '" + ada.key.string() + "'");
        pkcs12("no-key.p12", "-nokeys");
    }
    static void TearDownTestSuite() { delete folder; }
    static std::filesystem::path file(const std::string& name) { return folder->path() / name; }
    // A session of its own that trusts the test server: the engine keeps a chosen certificate for its session.
    static WebKitNetworkSession* trustingSession() {
        WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
        GTlsCertificate* known = g_tls_certificate_new_from_file(server.certificate.c_str(), nullptr);
        webkit_network_session_allow_tls_certificate_for_host(session, known, "localhost");
        g_object_unref(known);
        return session;
    }

    static inline testing::TempFolder* folder = nullptr;
    static inline testing::certificates::Pair server, clients;
};

// Each way a file can fail has its own sentence: a wrong passphrase can be typed again, a file
// without a key or of another kind cannot be used, and one that is not there cannot be read.
TEST_F(ClientCertificates, APkcs12FileOpensWithItsPassphraseOrSaysWhyNot) {
    struct Case {
        std::string file;
        std::string passphrase;
        std::string error;                    // empty: opened
        bool givesTheLibrarysReason = false;  // in brackets after the sentence
    };
    const std::string notOne = " is not a PKCS #12 file holding a certificate and its key";
    const Case cases[] = {
        {"ada.p12", "sesame", ""},
        {"ada.p12", "open sesame", "That passphrase does not open ada.p12. Type it again."},
        {"no-key.p12", "sesame", "no-key.p12" + notOne, true},
        {"ada.pem", "sesame", "ada.pem" + notOne, true},
        {"missing.p12", "sesame", "missing.p12 cannot be read."},
    };
    for (const auto& each : cases) {
        // A copy, because the function empties the passphrase it is given, and it has to do so on
        // failure as well as on success.
        std::string passphrase = each.passphrase;
        auto opened = ClientCertificate::fromPkcs12(file(each.file), passphrase);
        if (each.givesTheLibrarysReason) {
            EXPECT_EQ(opened.error.rfind(each.error + " (", 0), 0u) << opened.error;
            // The sentence is followed by a space, a bracket, the library's reason, a bracket and
            // a full stop. Those four signs are taken into account, so being longer still means
            // that the reason is not empty.
            EXPECT_GT(opened.error.size(), each.error.size() + 4) << opened.error;
            EXPECT_EQ(opened.error.substr(opened.error.size() - 2), ").") << opened.error;
        } else {
            EXPECT_EQ(opened.error, each.error) << each.file;
        }
        EXPECT_EQ(opened.certificate != nullptr, each.error.empty()) << each.file;
        EXPECT_TRUE(passphrase.empty()) << "the passphrase is wiped after " << each.file;
    }
}

// The same server setup twice: with the certificate the page loads and names its holder, without
// it the connection is refused and the tab shows a failure.
TEST_F(ClientCertificates, ASiteAskingGetsTheCertificateThePickOpensOrNoneOnCancel) {
    struct Case {
        bool picks;
        const char* why;
    };
    for (const Case& each : {Case{true, "the file is picked"}, Case{false, "the sheet is cancelled"}}) {
        SCOPED_TRACE(each.why);
        // A server of its own: the network process resumes a TLS session it has with a server.
        auto log = file(std::string(each.picks ? "picked" : "cancelled") + ".log");
        CertificateAskingServer site(server, clients.certificate, log);
        ASSERT_GT(site.port(), 0) << testing::readFile(log);
        WebKitNetworkSession* session = trustingSession();
        Window window(1, BrowsingMode::normal, session);
        auto tab = window.tab(0);
        tab->load(site.url(), VisitTransition::typed);
        std::vector<SignInRequest> asked;
        window.page(0)->signIns().presentCertificate = [&](GtkWindow*, const SignInRequest& request,
                                                           SignIns::Answer answer) -> GtkWindow* {
            asked.push_back(request);
            std::string passphrase = "sesame";
            auto opened = ClientCertificate::fromPkcs12(file("ada.p12"), passphrase);
            // The answer is posted to the main loop and so comes after this function has returned,
            // as it would from a sheet that a user closes.
            main_loop::post([answer, opened, picks = each.picks] {
                // Credentials with a certificate and no name or password stand for a chosen file,
                // and an empty optional for Cancel.
                answer(picks ? std::optional(Credentials{{}, {}, opened.certificate}) : std::nullopt);
            });
            return nullptr;
        };
        window.page(0)->presentNextSignIn();
        if (each.picks) {
            ASSERT_TRUE(testing::runUntil([&] { return !tab->loading.get() && tab->url.get() == site.url(); }, 20000));
            auto text = window.run(0, "return document.body.innerText;");
            ASSERT_TRUE(text && text->is_string());
            // The server's status page prints the subject of the certificate it was given, so the
            // name in it proves which one arrived.
            EXPECT_NE(text->get<std::string>().find("Subject: CN=Ada Client"), std::string::npos)
                << text->get<std::string>();
        } else {
            EXPECT_TRUE(testing::runUntil([&] { return tab->pageFailure.get().has_value(); }, 20000))
                << "the site refuses a connection without a certificate";
        }
        ASSERT_FALSE(asked.empty());
        EXPECT_TRUE(asked[0].certificate);
        EXPECT_EQ(asked[0].host, "localhost:" + std::to_string(site.port()));
        EXPECT_EQ(asked[0].message().rfind("localhost:" + std::to_string(site.port()) + " asks for a certificate", 0),
                  0u);
        g_object_unref(session);
    }
}

// The engine's handshake gives up on a certificate that comes 10 s after it began and leaves the load
// waiting: a certificate chosen later loads the page again with it, a decline stops the load.
TEST_F(ClientCertificates, ASheetAnsweredAfterTheEngineStoppedWaitingStillGetsItsAnswer) {
    struct Case {
        bool picks;
        const char* log;
    };
    // What one of the two cases needs for as long as it runs. The timer belongs to it, since the
    // answer is still to come when the loop that starts the cases has moved on.
    struct Run {
        std::unique_ptr<CertificateAskingServer> site;
        WebKitNetworkSession* session;
        std::unique_ptr<Window> window;
        int asked = 0;
        OwnedTimer late;
    };
    const Case cases[] = {{true, "late-picked.log"}, {false, "late-cancelled.log"}};
    // Both at once: each waits out the engine.
    std::vector<std::unique_ptr<Run>> runs;
    for (const Case& each : cases) {
        auto run = std::make_unique<Run>();
        run->site = std::make_unique<CertificateAskingServer>(server, clients.certificate, file(each.log));
        ASSERT_GT(run->site->port(), 0) << testing::readFile(file(each.log));
        run->session = trustingSession();
        run->window = std::make_unique<Window>(1, BrowsingMode::normal, run->session);
        run->window->tab(0)->load(run->site->url(), VisitTransition::typed);
        run->window->page(0)->signIns().presentCertificate =
            [&run = *run, picks = each.picks](GtkWindow*, const SignInRequest&, SignIns::Answer answer) -> GtkWindow* {
            ++run.asked;
            std::string passphrase = "sesame";
            auto opened = ClientCertificate::fromPkcs12(file("ada.p12"), passphrase);
            // Half a second more than the ten the engine waits, so the answer finds a handshake
            // that has already been given up.
            run.late.once(std::chrono::milliseconds(10500), [answer, opened, picks] {
                answer(picks ? std::optional(Credentials{{}, {}, opened.certificate}) : std::nullopt);
            });
            return nullptr;
        };
        run->window->page(0)->presentNextSignIn();
        runs.push_back(std::move(run));
    }
    Run& picked = *runs[0];
    Run& cancelled = *runs[1];
    auto tab = picked.window->tab(0);
    // The page can just have come from a second load, made with the certificate that was chosen
    // late.
    EXPECT_TRUE(testing::runUntil([&] { return !tab->loading.get() && tab->url.get() == picked.site->url(); }, 30000))
        << "the server's log:\n"
        << testing::readFile(file(cases[0].log));
    auto text = picked.window->run(0, "return document.body.innerText;");
    ASSERT_TRUE(text && text->is_string());
    EXPECT_NE(text->get<std::string>().find("Subject: CN=Ada Client"), std::string::npos) << text->get<std::string>();
    EXPECT_TRUE(testing::runUntil([&] { return !cancelled.window->tab(0)->loading.get(); }, 30000))
        << "a question declined stops the load the engine left waiting";
    for (auto& run : runs) {
        // One question each. The second load has its certificate already, and a refusal is final.
        EXPECT_EQ(run->asked, 1) << "the page loaded again takes the certificate chosen, and a decline asks no more";
        // The window goes before the session it was made with.
        run->window.reset();
        g_object_unref(run->session);
    }
}

// The keyring's part of the sheet, in memory; `refusing` fails every put as a locked keyring would.
class MemoryCertificateStore : public CertificateStore {
public:
    std::vector<KeptCertificate> all() override {
        // Listing fails too when there is no keyring, which is how the sheet can learn that there
        // is nowhere to keep a certificate.
        if (absent) throw std::runtime_error("no keyring answers");
        std::vector<KeptCertificate> kept;
        for (const auto& [id, entry] : items) kept.push_back({id, entry.first});
        return kept;
    }
    // The id has to be one that all() gave; at() throws for an unknown one.
    std::string pem(const std::string& id) override { return items.at(id).second; }
    // Keeping a certificate with the same id again replaces the entry, so there are no doubles. A
    // refusal leaves the store as it was.
    void put(const KeptCertificate& certificate, const std::string& pem) override {
        if (refusing) throw std::runtime_error("the keyring is locked");
        items[certificate.id] = {certificate.name, pem};
    }
    void remove(const std::string& id) override { items.erase(id); }

    std::map<std::string, std::pair<std::string, std::string>> items;  // id: name, PEM
    bool refusing = false;
    bool absent = false;  // every call fails, as with no keyring
};

// Goes through the widget and everything below it, depth first, and gives the first match or null.
// Hidden widgets are found as well, so a test that cares has to ask for visibility itself.
GtkWidget* widgetWhere(GtkWidget* widget, const std::function<bool(GtkWidget*)>& matches) {
    if (matches(widget)) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = widgetWhere(child, matches)) return found;
    }
    return nullptr;
}

// Finds a check button by its exact label, shown or hidden, which lets a test look at one that the
// sheet has hidden.
GtkWidget* checkLabelled(GtkWidget* root, const std::string& label) {
    return widgetWhere(root, [&](GtkWidget* widget) {
        return GTK_IS_CHECK_BUTTON(widget) && gtk_check_button_get_label(GTK_CHECK_BUTTON(widget)) &&
               label == gtk_check_button_get_label(GTK_CHECK_BUTTON(widget));
    });
}

// Finds a button by its exact label. Buttons that hold other widgets have no label of their own
// and are searched further down.
GtkWidget* buttonLabelled(GtkWidget* widget, const std::string& label) {
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) &&
        label == gtk_button_get_label(GTK_BUTTON(widget)))
        return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = buttonLabelled(child, label)) return found;
    }
    return nullptr;
}

// The sheet names the host in its title and keeps its main button off until there is a certificate
// to use. Cancel has to answer, since the site's request waits for one.
TEST_F(ClientCertificates, TheSheetNamesTheSiteWaitsForAFileAndCancelAnswersNone) {
    GtkWindow* parent = GTK_WINDOW(gtk_window_new());
    gtk_window_present(parent);
    SignInRequest request{"bank.example", std::nullopt, true, false, std::nullopt, true};
    std::optional<std::optional<Credentials>> answered;
    // A keyring over the store in memory, so the test neither needs nor touches the one of the
    // user.
    CertificateKeyring keyring(std::make_shared<MemoryCertificateStore>());
    GtkWindow* sheet = presentCertificateSheet(
        parent, request, [&](std::optional<Credentials> got) { answered = got; }, keyring);
    ASSERT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(sheet)); }));
    EXPECT_EQ(gtk_window_get_title(sheet), std::string("Certificate for bank.example"));
    GtkWidget* use = buttonLabelled(GTK_WIDGET(sheet), "Use Certificate");
    ASSERT_TRUE(use);
    EXPECT_FALSE(gtk_widget_get_sensitive(use)) << "no file chosen yet";
    testing::screenshotScreen(*Glib::wrap(GTK_WIDGET(sheet)), "certificate-sheet-light.png");
    // The theme is a setting of the whole program, so it is set back after the second picture,
    // before other tests open windows.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    testing::spin(200);
    testing::screenshotScreen(*Glib::wrap(GTK_WIDGET(sheet)), "certificate-sheet-dark.png");
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    g_signal_emit_by_name(buttonLabelled(GTK_WIDGET(sheet), "Cancel"), "clicked");
    ASSERT_TRUE(testing::runUntil([&] { return answered.has_value(); }));
    // The sheet did answer, and its answer is empty: that is the difference between Cancel and no
    // answer at all.
    EXPECT_FALSE(*answered);
    gtk_window_destroy(parent);
}

// The labels a sheet shows, one a line.
std::string shownText(GtkWidget* widget) {
    std::string text;
    if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget))
        text = gtk_label_get_text(GTK_LABEL(widget)) + std::string("\n");
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        text += shownText(child);
    return text;
}

// Picks the file in the chooser the sheet's Choose File… opens (the toolkit's own dialog here).
void chooseInSheet(GtkWindow* sheet, const std::filesystem::path& file) {
    // Opens the chooser with the sheet's own button, picks the file there and waits until the
    // sheet shows its name. The helper is written for ada.p12, whose name it looks for at the end.
    g_signal_emit_by_name(buttonLabelled(GTK_WIDGET(sheet), "Choose File\u2026"), "clicked");
    GtkWidget* chooser = nullptr;
    ASSERT_TRUE(testing::runUntil([&] {
        GListModel* windows = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(windows) && !chooser; ++i) {
            // The list hands out a reference with each window, which is given back at once. The
            // window itself lives on, as the toolkit holds it while it is open.
            auto* each = GTK_WIDGET(g_list_model_get_item(windows, i));
            if (GTK_IS_FILE_CHOOSER_DIALOG(each) && gtk_widget_get_mapped(each)) chooser = each;
            g_object_unref(each);
        }
        return chooser != nullptr;
    }));
    GFile* picked = g_file_new_for_path(file.c_str());
    gtk_file_chooser_set_file(GTK_FILE_CHOOSER(chooser), picked, nullptr);
    g_object_unref(picked);
    // The chooser selects the file once it has read its folder.
    ASSERT_TRUE(testing::runUntil([&] {
        GFile* selected = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser));
        if (selected) g_object_unref(selected);
        return selected != nullptr;
    }));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    // The name has to stand on a line of its own, that is, in a label that says nothing else.
    ASSERT_TRUE(
        testing::runUntil([&] { return shownText(GTK_WIDGET(sheet)).find("\nada.p12\n") != std::string::npos; }));
}

// The four rows differ in where the certificate comes from and in what the keyring holds
// afterwards. In all of them the site gets Ada's certificate, even when keeping it failed.
TEST_F(ClientCertificates, TheSheetServesAKeptCertificateAndKeepsAFileOnlyWhenAsked) {
    std::string passphrase = "sesame";
    auto ada = ClientCertificate::fromPkcs12(file("ada.p12"), passphrase);
    ASSERT_TRUE(ada.certificate) << ada.error;
    // The certificate's fingerprint serves as the id: 32 bytes in hex without colons give the 64
    // characters expected below.
    const KeptCertificate adaKept = ada.kept();
    EXPECT_EQ(adaKept.name, "Ada Client");
    EXPECT_EQ(adaKept.id.size(), 64u) << "a SHA-256 fingerprint";
    struct Case {
        const char* why;
        bool kept;          // the keyring holds Ada's certificate and the sheet uses it
        bool remember;      // else the file, remembered or not
        bool refusing;      // the keyring refuses to keep it
        std::size_t items;  // what the keyring holds after
    };
    const Case cases[] = {
        {"a kept certificate", true, false, false, 1},
        {"a file remembered", false, true, false, 1},
        {"a file not remembered", false, false, false, 0},
        {"a file the keyring refuses, used again", false, true, true, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        // The distance from the first row gives the row's number, so each server writes to a log
        // of its own.
        auto log = file(std::string("sheet-") + std::to_string(&each - cases) + ".log");
        CertificateAskingServer site(server, clients.certificate, log);
        ASSERT_GT(site.port(), 0) << testing::readFile(log);
        WebKitNetworkSession* session = trustingSession();
        auto store = std::make_shared<MemoryCertificateStore>();
        if (each.kept) store->items[adaKept.id] = {adaKept.name, ada.pem()};
        store->refusing = each.refusing;
        CertificateKeyring keyring(store);
        Window window(1, BrowsingMode::normal, session);
        gtk_window_present(window.host);
        auto tab = window.tab(0);
        tab->load(site.url(), VisitTransition::typed);
        GtkWindow* sheet = nullptr;
        window.page(0)->signIns().presentCertificate = [&](GtkWindow* parent, const SignInRequest& request,
                                                           SignIns::Answer answer) {
            sheet = presentCertificateSheet(parent, request, std::move(answer), keyring);
            // Sets the variable to null when the sheet is destroyed. That is how the test sees it
            // close, and why the variable is checked before it is used in the waits.
            g_object_add_weak_pointer(G_OBJECT(sheet), reinterpret_cast<gpointer*>(&sheet));
            return sheet;
        };
        window.page(0)->presentNextSignIn();
        ASSERT_TRUE(testing::runUntil([&] { return sheet && gtk_widget_get_mapped(GTK_WIDGET(sheet)); }, 20000));
        GtkWidget* fromKeyring = checkLabelled(GTK_WIDGET(sheet), "From the keyring");
        GtkWidget* use = buttonLabelled(GTK_WIDGET(sheet), "Use Certificate");
        if (each.kept) {
            // The keyring answers after the sheet is up, so this waits for the choice to appear.
            // It is chosen already and the button is on, without a file or a passphrase.
            ASSERT_TRUE(testing::runUntil([&] {
                return gtk_widget_get_visible(fromKeyring) &&
                       gtk_check_button_get_active(GTK_CHECK_BUTTON(fromKeyring)) && gtk_widget_get_sensitive(use);
            })) << "the keyring's certificate is offered first";
        } else {
            chooseInSheet(sheet, file("ada.p12"));
            gtk_editable_set_text(
                GTK_EDITABLE(
                    widgetWhere(GTK_WIDGET(sheet), [](GtkWidget* widget) { return GTK_IS_PASSWORD_ENTRY(widget); })),
                "sesame");
            gtk_check_button_set_active(GTK_CHECK_BUTTON(checkLabelled(GTK_WIDGET(sheet), "Remember in the keyring")),
                                        each.remember);
        }
        g_signal_emit_by_name(use, "clicked");
        // The first click finds the keyring refusing. The sheet stays and says so, and the second
        // click uses the certificate without keeping it, so the store is still empty at the end.
        if (each.refusing) {
            ASSERT_TRUE(testing::runUntil([&] { return sheet && gtk_widget_get_sensitive(use); }))
                << "the sheet stays to say the keyring did not keep it";
            EXPECT_TRUE(widgetWhere(GTK_WIDGET(sheet), [](GtkWidget* widget) {
                return GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget) &&
                       std::string(gtk_label_get_text(GTK_LABEL(widget))).find("not kept in the keyring") !=
                           std::string::npos;
            }));
            g_signal_emit_by_name(use, "clicked");
        }
        ASSERT_TRUE(testing::runUntil([&] { return !tab->loading.get() && tab->url.get() == site.url(); }, 20000))
            << (sheet ? "the sheet still shows: " + shownText(GTK_WIDGET(sheet)) : "no sheet")
            << "\nthe server's log:\n"
            << testing::readFile(log);
        auto text = window.run(0, "return document.body.innerText;");
        ASSERT_TRUE(text && text->is_string());
        EXPECT_NE(text->get<std::string>().find("Subject: CN=Ada Client"), std::string::npos)
            << text->get<std::string>();
        EXPECT_EQ(sheet, nullptr) << "the sheet closes once the certificate is used";
        ASSERT_EQ(store->items.size(), each.items);
        if (each.items) {
            EXPECT_EQ(store->items.begin()->first, adaKept.id);
            EXPECT_EQ(store->items.begin()->second.first, "Ada Client");
            std::string kept = store->items.begin()->second.second;
            // Opening the kept text again shows that the key was stored with the certificate,
            // since one without the other is refused.
            EXPECT_TRUE(ClientCertificate::fromPem("Ada Client", kept).certificate) << "the kept PEM opens again";
        }
        g_object_unref(session);
    }
}

// A certificate without its key, a text that is no certificate and an empty one all get the same
// sentence, which names the item the user knows.
TEST_F(ClientCertificates, AKeyringItemWithoutAKeyOrCertificateSaysSo) {
    std::string passphrase = "sesame";
    auto ada = ClientCertificate::fromPkcs12(file("ada.p12"), passphrase);
    std::string whole = ada.pem();
    // The search for a second block starts at position 1, past the beginning of the first. What
    // stands before it is the certificate alone.
    std::string certificateOnly = whole.substr(0, whole.find("-----BEGIN", 1));
    ASSERT_NE(certificateOnly, whole) << "the key is in the PEM";
    // Taken by value, because the function empties the text it is given, and that is checked for
    // the failures here.
    for (std::string pem : {certificateOnly, std::string("not a certificate"), std::string()}) {
        auto opened = ClientCertificate::fromPem("Ada Client", pem);
        EXPECT_EQ(opened.certificate, nullptr);
        EXPECT_EQ(opened.error, "The keyring\u2019s item for Ada Client does not hold a certificate and its key.");
        EXPECT_TRUE(pem.empty()) << "wiped";
    }
}

// Keeping a certificate needs two things: a window that may remember and a keyring that answers.
// When either is lacking the check button is hidden, though it is still in the sheet, so it is
// asked for its visibility.
TEST_F(ClientCertificates, RememberIsOfferedOnlyOutsidePrivateWindowsWithAKeyring) {
    struct Case {
        const char* why;
        bool mayRemember;
        bool absent;
        bool offered;
    };
    const Case cases[] = {
        {"a normal window with a keyring", true, false, true},
        {"a private window", false, false, false},
        {"no keyring answers", true, true, false},
    };
    GtkWindow* parent = GTK_WINDOW(gtk_window_new());
    gtk_window_present(parent);
    SignInRequest request{"bank.example", std::nullopt, true, false, std::nullopt, true};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        auto store = std::make_shared<MemoryCertificateStore>();
        store->absent = each.absent;
        CertificateKeyring keyring(store);
        bool listed = false;
        GtkWindow* sheet = presentCertificateSheet(
            parent, request, [](std::optional<Credentials>) {}, keyring, each.mayRemember);
        // The keyring answers in order: once a later call is answered, so was the sheet's.
        keyring.list([&](auto) { listed = true; });
        ASSERT_TRUE(testing::runUntil([&] { return listed && gtk_widget_get_mapped(GTK_WIDGET(sheet)); }));
        GtkWidget* remember = checkLabelled(GTK_WIDGET(sheet), "Remember in the keyring");
        ASSERT_TRUE(remember);
        EXPECT_EQ(gtk_widget_get_visible(remember), each.offered);
        EXPECT_FALSE(gtk_widget_get_visible(checkLabelled(GTK_WIDGET(sheet), "From the keyring")))
            << "the keyring holds none";
        // Closed before the keyring of this round goes, since the sheet was made with it.
        gtk_window_destroy(sheet);
    }
    gtk_window_destroy(parent);
}

}  // namespace
}  // namespace vesk::web
