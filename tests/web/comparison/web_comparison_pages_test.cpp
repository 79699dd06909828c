/*
 * Exercises the page extractor and the hidden page reader against local servers, using real web
 * views. One path loads a page in a view the test owns and runs the extractor on it directly; the
 * other gives an address to the reader, which loads it out of sight in the fixture's session. Both
 * report through a callback that writes to locals, so the helpers spin the main loop until it has
 * fired before they return. The tests check what is extracted, how a password field marks its
 * origins as sensitive, that session cookies are sent and that a slow load is abandoned.
 */
#include <webkit/webkit.h>

#include <chrono>
#include <thread>

#include "support/local_server.h"
#include "support/testing.h"
#include "web/comparison/web_comparison_pages.h"

namespace vesk {
namespace {

using Kind = tab_comparison::Extract::Kind;
using testing::LocalServer;
using testing::runUntil;

// Each part of this page feeds one expectation. The product in the graph gives name and offer
// lines, the microdata adds brand and sku, and the WebSite entry and the image add nothing. The
// script with broken JSON must not spoil the valid one before it. The nav and the aria-hidden
// paragraph hold words that must not appear as blocks.
constexpr const char* kShop = R"(<!doctype html><html><head><title>UltraBook 13 – Shop</title>
<script type="application/ld+json">{"@context": "https://schema.org", "@graph": [
  {"@type": "WebSite", "name": "Shop"},
  {"@type": "https://schema.org/Product", "name": "UltraBook 13", "image": "u.png",
   "offers": {"@type": "Offer", "price": "899", "priceCurrency": "USD"}}]}</script>
<script type="application/ld+json">{ not json</script></head>
<body><nav>Home Deals</nav><main>
<h1>UltraBook 13</h1>
<div itemscope itemtype="https://schema.org/Product"><span itemprop="brand">Acme</span>
  <meta itemprop="sku" content="UB-13"></div>
<table><tr><th>Price</th><td>$899</td></tr><tr><th>Colour</th><td>Silver</td></tr></table>
<dl><dt>Ports</dt><dd>Two USB-C</dd></dl>
<p aria-hidden="true">Hidden words</p>
<p>Light and <b>quiet</b>.</p>
</main></body></html>)";

// A plain web view standing in for an open tab.
struct ShownPage {
    // A new widget has a floating reference; sinking it makes this struct the owner, and the
    // destructor releases it.
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
    explicit ShownPage(const std::string& url) {
        bool finished = false;
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                             if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                         }),
                         &finished);
        webkit_web_view_load_uri(view, url.c_str());
        EXPECT_TRUE(runUntil([&] { return finished; }, 30000));
        // The handler holds the address of a local, so it must be gone before the constructor
        // returns. A later load in this view would otherwise write to a dead stack slot.
        g_signal_handlers_disconnect_by_data(view, &finished);
    }
    ~ShownPage() { g_object_unref(view); }
};

std::optional<tab_comparison::Extract> extractOf(WebKitWebView* view) {
    std::optional<tab_comparison::Extract> got;
    bool done = false;
    web::compare_extract::run(view, 10, [&](std::optional<tab_comparison::Extract> page) {
        got = std::move(page);
        done = true;
    });
    // The callback writes to this function's locals, so the wait has to come before the return. An
    // empty result can mean that the extractor gave nothing or that the wait ran out, but the
    // latter also fails the test here.
    EXPECT_TRUE(runUntil([&] { return done; }, 15000));
    return got;
}

class HiddenReads : public ::testing::Test {
protected:
    std::optional<tab_comparison::Extract> readHidden(const std::string& url) {
        std::optional<tab_comparison::Extract> got;
        bool done = false;
        // The returned value is kept in a local so that it lives until the wait below is over.
        auto read = pages.readAddress(url, [&](std::optional<tab_comparison::Extract> page) {
            got = std::move(page);
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }, 30000));
        return got;
    }

    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    SensitivePageDetector detector;
    // The reader asks for the session through this callback, so it uses the same session, and so
    // the same cookies, as a view the test creates with it.
    web::WebComparisonPages pages{[this] { return session; }, detector};
    ~HiddenReads() override { g_object_unref(session); }
};

TEST(CompareExtract, ReadsStructuredDataAndClassifiedBlocks) {
    LocalServer server;
    server.route("/", testing::ServerResponse{.body = kShop});
    ShownPage page(server.url("/"));
    auto extract = extractOf(page.view);
    ASSERT_TRUE(extract);
    EXPECT_EQ(extract->title, "UltraBook 13 – Shop");
    EXPECT_EQ(extract->url, server.url("/"));
    // Nested objects become dotted keys, so the price inside offers reads offers.price. JSON-LD
    // lines come first and microdata lines follow.
    EXPECT_EQ(extract->structured, "name: UltraBook 13\noffers.price: 899\noffers.priceCurrency: USD\nbrand: Acme\nsku: UB-13");
    EXPECT_FALSE(extract->sensitive);
    // Matches the whole text of a block and gives nothing when none has it, so the same lookup
    // also proves that hidden and navigation text was left out.
    auto blockOf = [&](const std::string& text) -> std::optional<Kind> {
        for (const auto& block : extract->blocks)
            if (block.text == text) return block.kind;
        return std::nullopt;
    };
    EXPECT_EQ(blockOf("UltraBook 13"), Kind::heading);
    EXPECT_EQ(blockOf("Price $899"), Kind::number) << "a price row";
    EXPECT_EQ(blockOf("Colour Silver"), Kind::table);
    EXPECT_EQ(blockOf("Two USB-C"), Kind::pair);
    // The paragraph has three text pieces, "Light and", "quiet" and ".", joined with single
    // spaces, which is why a space stands before the full stop.
    EXPECT_EQ(blockOf("Light and quiet ."), Kind::other) << "inline text joins its block";
    EXPECT_FALSE(blockOf("Hidden words"));
    EXPECT_FALSE(blockOf("Home Deals"));
}

TEST_F(HiddenReads, APasswordFieldInAFrameOfAnotherOriginFlagsBothOrigins) {
    LocalServer frames;
    frames.route("/login", testing::ServerResponse{.body = "<form><input type=password></form>"});
    LocalServer server;
    server.route("/", testing::ServerResponse{.body = "<title>Shop</title><p>Price $5</p><iframe src=\"" +
                                                      frames.url("/login", "127.0.0.1") + "\"></iframe>"});
    auto extract = readHidden(server.url("/"));
    ASSERT_TRUE(extract);
    EXPECT_EQ(extract->title, "Shop");
    EXPECT_EQ(extract->sensitive, "password");
    EXPECT_TRUE(detector.isSensitive(server.url("/")));
    // The frame's origin may be flagged after the extract has arrived, so this one is polled while
    // the page's own origin is checked at once.
    EXPECT_TRUE(runUntil([&] { return detector.isSensitive(frames.url("/", "127.0.0.1")); }));
}

TEST_F(HiddenReads, SendsTheSessionsCookiesAndGivesUpOnASlowPage) {
    LocalServer server;
    server.route("/set", testing::ServerResponse{.body = "<p>set</p>", .headers = {{"Set-Cookie", "visit=yes; Path=/"}}});
    server.route("/", testing::ServerResponse{.body = "<p>Price $5</p>"});
    // The handler holds its answer back for 10 seconds, so a read that ends sooner cannot have
    // received it.
    server.route("/slow", [](const testing::ServerRequest&) {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        return testing::ServerResponse{.body = "<p>late</p>"};
    });
    {
        WebKitWebView* shown = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)));
        webkit_web_view_load_uri(shown, server.url("/set").c_str());
        // A hit is counted when the request reaches the server, which can be before the view has
        // handled the response. Waiting for the load to end as well gives the cookie time to be
        // stored.
        EXPECT_TRUE(runUntil([&] { return server.hits("/set") == 1 && !webkit_web_view_is_loading(shown); }, 30000));
        g_object_unref(shown);
    }
    ASSERT_TRUE(readHidden(server.url("/")));
    auto requests = server.requests("/");
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().headers["cookie"].find("visit=yes"), std::string::npos);

    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(readHidden(server.url("/slow")));
    // The helper would wait up to 30 seconds, so finishing in under 10 shows that the reader gave
    // up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "the load limit ended it";
}

}  // namespace
}  // namespace vesk
