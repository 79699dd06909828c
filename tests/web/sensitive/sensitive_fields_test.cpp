/*
 * Loads pages from a local server into live WebKit views, collects what the sensitive-field watch
 * reports, and feeds the flagged sites to the model input filter. LocalPages serves one map of
 * pages on two ports; Tab loads one address and turns each report into flags on a detector that
 * the test's tabs share. Reports arrive through the main loop, so the checks come after a wait on
 * the collected lists. The last two tests need no view: they check how a report's JSON is read and
 * what selector and script text the tokens give.
 */
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <map>

#include "core/intelligence/model_input_filter.h"
#include "support/testing.h"
#include "support/web_testing.h"
#include "web/sensitive/sensitive_fields.h"

namespace vesk {
namespace {

using Signal = SensitivePageDetector::Signal;
using web::SensitiveFieldReport;

// Pages served on two local ports, so that a frame of one is of another origin than the other.
class LocalPages {
public:
    // Both listeners belong to one server with one handler, registered without a path and so
    // called for each path, which makes all pages available on both ports. Port 0 lets the system
    // pick a free one; the real numbers are read back from the server's addresses, and ports_
    // keeps the order of that list.
    explicit LocalPages(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, &LocalPages::serve, this, nullptr);
        for (int i = 0; i < 2; ++i) {
            GError* error = nullptr;
            EXPECT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
            if (error) g_error_free(error);
        }
        GSList* uris = soup_server_get_uris(server_);
        for (GSList* item = uris; item; item = item->next) ports_.push_back(g_uri_get_port(static_cast<GUri*>(item->data)));
        // The list and its addresses belong to the caller, so both are released here once the
        // ports are copied out.
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    // The server is disconnected before the members go, because its handler holds a plain pointer
    // to this object and reads pages_.
    ~LocalPages() {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    std::string url(const std::string& path, int which = 0) const {
        // A listener that failed leaves ports_ short, and at() then throws instead of giving an
        // address with a wrong port.
        return "http://127.0.0.1:" + std::to_string(ports_.at(which)) + path;
    }
    int port(int which) const { return ports_.at(which); }
    // Adds a page after construction, which a page needs when its markup names one of the server's
    // own ports, as /frame-outer does.
    void set(const std::string& path, std::string page) { pages_[path] = std::move(page); }

private:
    static void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        auto* self = static_cast<LocalPages*>(data);
        auto found = self->pages_.find(path);
        if (found == self->pages_.end()) {
            soup_server_message_set_status(message, 404, nullptr);
            return;
        }
        soup_server_message_set_status(message, 200, nullptr);
        // The body is copied into the message, so a later set() for the same path cannot change an
        // answer that is still being sent.
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, found->second.data(), found->second.size());
    }

    std::map<std::string, std::string> pages_;
    SoupServer* server_ = nullptr;
    std::vector<int> ports_;
};

// One web view with its own content manager, standing in for a tab: it applies the tab's rule
// to each report (flag the frame's origin, or the page's when the frame has none; a subframe's
// report flags the page's origin too).
struct Tab {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    WebKitWebView* view = nullptr;
    std::vector<SensitiveFieldReport> reports;
    std::string pageURL;

    // The watch is installed in the content manager before the view exists, so it is there for the
    // first document. The callback keeps this object's address and a reference to the detector: a
    // Tab must stay where it was made, which the tests do by holding it in a unique_ptr or a
    // local, and the detector must outlive it.
    Tab(const std::string& url, SensitivePageDetector& detector) : pageURL(url) {
        web::sensitive_fields::install(manager, [this, &detector](const SensitiveFieldReport& report) {
            reports.push_back(report);
            auto page = SiteOrigin::fromURL(pageURL);
            auto origin = report.frameOrigin ? report.frameOrigin : page;
            if (origin) detector.flag(*origin, report.signal);
            // For /frame-outer the flag above goes to the second port, where the frame lives, and
            // this one to the first port, so the outer address counts as sensitive as well.
            if (!report.isMainFrame && page) detector.flag(*page, report.signal);
        });
        view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
        // A new widget comes with a floating reference. Sinking it gives the Tab a reference of
        // its own, since no container holds this view.
        g_object_ref_sink(view);
        webkit_web_view_load_uri(view, url.c_str());
    }
    ~Tab() {
        g_object_unref(view);
        g_object_unref(manager);
    }

    // Evaluates an expression in the browser's script world and answers its string value.
    std::string evaluate(const std::string& expression, bool inScriptWorld = true) {
        // A null world name evaluates in the page's own world, which is how a test looks at what
        // the page itself can see.
        auto text = testing::evaluate(view, expression, inScriptWorld ? "vesk" : nullptr);
        EXPECT_TRUE(text.has_value()) << expression;
        return text.value_or("");
    }

    bool loaded() const { return !webkit_web_view_is_loading(view); }
};

std::string page(const std::string& body) { return "<!doctype html><html><head><title>Page</title></head><body>" + body + "</body></html>"; }

// The ten tabs load together and share one detector. Their pages sit on the same two origins, so
// the detector cannot tell them apart: /plain is on a flagged site too, and only its empty list of
// reports shows that its own page raised nothing.
TEST(SensitiveFields, FlagsPagesWithSensitiveFieldsInRealPages) {
    // The pages vary how a field is written and when it appears: mixed case, one token among
    // several, custom elements, a frame, fields added after the load and fields in open shadow
    // roots. /order holds two sensitive tokens and is expected to give oneTimeCode although
    // new-password stands first in its attribute, which agrees with the order of the token list.
    LocalPages pages({
        {"/password", page("<p>Sign in</p><input type='PassWord'>")},
        {"/card", page("<input autocomplete='shipping cc-number'><input autocomplete='CC-CSC'>")},
        {"/month", page("<input autocomplete='cc-exp-month'>")},
        {"/order", page("<input autocomplete='new-password one-time-code'>")},
        {"/custom", page("<div type='password'></div><x-secret type='password'></x-secret>")},
        {"/frame-inner", page("<input autocomplete='one-time-code'>")},
        {"/added", page("<script>setTimeout(() => { document.body.append(Object.assign(document.createElement('input'), {type: 'password'}));"
                        " setTimeout(() => document.body.append(Object.assign(document.createElement('input'), {autocomplete: 'cc-number'})), 200); }, 200);</script>")},
        {"/late-shadow", page("<card-form></card-form><script>setTimeout(() => {"
                              " const root = document.querySelector('card-form').attachShadow({mode: 'open'});"
                              " root.innerHTML = '<input autocomplete=\"cc-csc\">'; }, 500);</script>")},
        {"/shadow-field", page("<pay-box></pay-box><script>"
                               "const root = document.querySelector('pay-box').attachShadow({mode: 'open'});"
                               "root.innerHTML = '<label>Amount</label>';"
                               "window.addEventListener('load', () => setTimeout(() => {"
                               " root.append(Object.assign(document.createElement('input'), {autocomplete: 'cc-exp'})); }, 1300));</script>")},
        {"/plain", page("<p>Nothing to hide</p><input type='text' autocomplete='email'>")},
    });
    pages.set("/frame-outer", page("<p>Checkout</p><iframe src='" + pages.url("/frame-inner", 1) + "'></iframe>"));

    SensitivePageDetector detector;
    struct Expectation {
        std::string path;
        std::optional<Signal> signal;
    };
    std::vector<Expectation> expected = {
        {"/password", Signal::password},     {"/card", Signal::ccNumber},        {"/month", Signal::ccExpMonth},
        {"/order", Signal::oneTimeCode},     {"/custom", Signal::password},      {"/frame-outer", Signal::oneTimeCode},
        {"/added", Signal::password},        {"/late-shadow", Signal::ccCSC},    {"/shadow-field", Signal::ccExp},
        {"/plain", std::nullopt},
    };
    std::vector<std::unique_ptr<Tab>> tabs;
    for (const auto& expectation : expected) tabs.push_back(std::make_unique<Tab>(pages.url(expectation.path), detector));

    ASSERT_TRUE(testing::runUntil([&] {
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (expected[i].signal && tabs[i]->reports.empty()) return false;
        return true;
    }, 30000));
    // The second field of /added comes 200 ms after its first, well inside this wait, so a watch
    // that reported twice would show in the counts below.
    testing::spin(1500);  // room for a second report, or a false one

    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const auto& path = expected[i].path;
        if (!expected[i].signal) {
            EXPECT_TRUE(tabs[i]->reports.empty()) << path;
            continue;
        }
        // An assertion and not an expectation, because the next check reads the first element.
        ASSERT_EQ(tabs[i]->reports.size(), 1u) << path << ": one report per frame";
        EXPECT_EQ(tabs[i]->reports[0].signal, *expected[i].signal) << path;
        EXPECT_TRUE(detector.isSensitive(pages.url(path))) << path;
    }

    // One sensitive page makes its whole site sensitive: both local origins are flagged.
    EXPECT_EQ(detector.origins().size(), 2u);

    // The subframe reported its own origin, which is another port than the page's.
    const auto& frameReport = tabs[5]->reports.at(0);
    EXPECT_FALSE(frameReport.isMainFrame);
    EXPECT_EQ(frameReport.frameOrigin, SiteOrigin("http", "127.0.0.1", pages.port(1)));
    EXPECT_TRUE(tabs[0]->reports.at(0).isMainFrame);
    EXPECT_EQ(tabs[0]->reports.at(0).frameOrigin, SiteOrigin("http", "127.0.0.1", pages.port(0)));

    // Nothing of a flagged page passes the filter; the refusal is counted.
    ModelInputFilter filter(detector);
    // These are /password, /frame-outer and /shadow-field: a field in the page itself, one in a
    // frame of another origin, and one inside a shadow root.
    for (std::size_t i : {0u, 5u, 8u}) {
        // The query is added so that the address differs from the loaded one; the filter is
        // expected to give it back without the query.
        PageContext context{tabs[i]->pageURL + "?session=1", "Page", tabs[i]->evaluate("document.body.innerText", false), ""};
        auto gated = filter.page(context, ModelInputSite::taskContext);
        ASSERT_TRUE(gated);
        EXPECT_EQ(gated->text, "") << expected[i].path;
        EXPECT_EQ(gated->url, tabs[i]->pageURL);
        EXPECT_EQ(gated->textWithheld, true);
    }
    // The loop made three calls and the text was withheld in all three, hence 3 in both figures
    // and in the total.
    EXPECT_EQ(filter.counts(ModelInputSite::taskContext), (ModelInputFilter::Ledger{3, 3}));
    EXPECT_EQ(filter.filteredCount(), 3);
}

// The wait for a report comes first because it proves the watch is running. Without it,
// "undefined" in the page's world could just mean that nothing had been installed yet.
TEST(SensitiveFields, ThePageCannotSeeTheWatchAndTheProbeFindsFields) {
    LocalPages pages({{"/p", page("<input autocomplete='cc-number'>")}});
    SensitivePageDetector detector;
    Tab tab(pages.url("/p"), detector);
    ASSERT_TRUE(testing::runUntil([&] { return !tab.reports.empty(); }, 30000));
    EXPECT_EQ(tab.evaluate("String(globalThis.__veskSensitiveWatch)", false), "undefined");
    EXPECT_EQ(tab.evaluate("String(window.webkit?.messageHandlers?.veskSensitive)", false), "undefined");
    EXPECT_EQ(tab.evaluate(web::sensitive_fields::probeExpression(), false), "cc-number");
    // The Tab's constructor already installed the watch in this manager, so a second install is
    // refused and answers false.
    EXPECT_FALSE(web::sensitive_fields::install(tab.manager, [](const SensitiveFieldReport&) {}));
}

// An unknown signal name, a signal that is no string and a body that is no object each give no
// report at all. A frame that cannot be turned into an origin costs the report only its origin.
TEST(SensitiveFields, ReadsReportsStrictlyAndFramesLeniently) {
    using web::sensitive_fields::report;
    EXPECT_FALSE(report(Json::parse(R"({"signal":"cc-name"})")));
    EXPECT_FALSE(report(Json::parse(R"({"signal":1})")));
    EXPECT_FALSE(report(Json::parse(R"(["password"])")));
    auto fromFile = report(Json::parse(R"({"signal":"password","frame":{"protocol":"file:","host":"","port":""},"isMainFrame":true})"));
    ASSERT_TRUE(fromFile);
    EXPECT_FALSE(fromFile->frameOrigin) << "a frame that is not http or https reaches the tab without origin";
    auto https = report(Json::parse(R"({"signal":"cc-csc","frame":{"protocol":"HTTPS:","host":"Pay.Example","port":"443"}})"));
    ASSERT_TRUE(https);
    // Scheme and host are lowered, and 443, the standard port of https, compares equal to port 0.
    // An address with and without its default port therefore names the same origin.
    EXPECT_EQ(https->frameOrigin, SiteOrigin("https", "pay.example", 0));
    // The message has no isMainFrame entry, which counts as a subframe.
    EXPECT_FALSE(https->isMainFrame);
    auto ipv6 = report(Json::parse(R"({"signal":"password","frame":{"protocol":"http:","host":"[::1]","port":"8080"}})"));
    // The brackets a URL puts around an IPv6 address are dropped, while 8080 is kept because it is
    // not the default of http.
    EXPECT_EQ(ipv6->frameOrigin, SiteOrigin("http", "::1", 8080));
}

// The operator ~= matches a whole word of a space-separated attribute, so "cc-exp" does not match
// "cc-exp-month", and the trailing i ignores case. Both texts are compared exactly, so adding or
// moving a token changes this test as well.
TEST(SensitiveFields, BuildsTheSelectorFromTheTokens) {
    EXPECT_EQ(web::sensitive_fields::selector(),
              "[autocomplete~=\"cc-number\" i],[autocomplete~=\"cc-csc\" i],[autocomplete~=\"cc-exp\" i],"
              "[autocomplete~=\"cc-exp-month\" i],[autocomplete~=\"cc-exp-year\" i],[autocomplete~=\"one-time-code\" i],"
              "[autocomplete~=\"current-password\" i],[autocomplete~=\"new-password\" i],input[type=\"password\" i]");
    EXPECT_TRUE(web::sensitive_fields::functions().starts_with(
        "const tokens = [\"cc-number\",\"cc-csc\",\"cc-exp\",\"cc-exp-month\",\"cc-exp-year\",\"one-time-code\","
        "\"current-password\",\"new-password\"];\nconst selector = '[autocomplete~="));
}

}  // namespace
}  // namespace vesk
