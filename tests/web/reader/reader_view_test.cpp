#include <thread>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/library_paths.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using namespace web;
using testing::LocalServer;
using testing::ServerResponse;

ServerResponse html(const std::string& body) { return ServerResponse{200, "text/html; charset=utf-8", body, {}}; }

std::string paragraphs(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "<p>Paragraph " + std::to_string(i) +
                " of the essay: the harbour town kept its lamps lit through the long winter, and the ferrymen "
                "counted the nights by the oil they burned, writing each tally on the wall of the old customs "
                "house where anyone could read it.</p>";
    }
    return text;
}

// A page that reads as an article, with its own style, a script's state and parts around it.
const std::string kArticle =
    "<html><head><title>The Harbour Lamps</title><style>body{font-family:monospace;font-size:11px}</style></head>"
    "<body><nav id=menu><a href=/a>Home</a> <a href=/b>News</a></nav><div id=comments>12 comments</div>"
    "<article><h1>The Harbour Lamps</h1>" +
    paragraphs(8) +
    "</article>"
    "<script>window.pageState = 42;</script></body></html>";

// The look the window passes, with colours in the form the engine reports them.
ReaderLook readerLook(double textScale) {
    return {textScale,
            {"rgb(250, 248, 242)", "rgb(240, 236, 228)", "rgb(34, 29, 22)", "rgb(92, 84, 71)", "rgb(200, 200, 200)",
             "rgb(0, 80, 160)"},
            {"rgb(21, 25, 31)", "rgb(16, 19, 24)", "rgb(230, 235, 241)", "rgb(170, 179, 191)", "rgb(60, 60, 60)",
             "rgb(120, 170, 255)"}};
}

Preferences& preferences() {
    static Preferences store(library_paths::support() / "reader-preferences.json");
    return store;
}

// A window of one real tab.
class Window {
public:
    Window() {
        host = GTK_WINDOW(gtk_window_new());
        g_object_ref_sink(host);
        context.hostWindow = [this] { return host; };
        context.didVisit = [this](BrowserTab&, const PageContext&, std::optional<VisitTransition>) { ++visits; };
        BrowserModel::Options options;
        options.preferences = &preferences();
        options.session = BrowserSession::make(
            BrowserSession::Contents{.file = {library_paths::support() / "reader-session.json"}, .saves = false});
        SavedWindow saved = SavedWindow::fresh();
        saved.tabs = {SavedTab::fresh()};
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        options.pageViews = [this](BrowserTab& tab) -> std::shared_ptr<PageView> { return WebTab::make(tab, context); };
        model = BrowserModel::make(std::move(options));
    }
    ~Window() {
        model->closeWindow();
        model.reset();
        gtk_window_destroy(host);
        g_object_unref(host);
    }
    TabPointer tab() const { return model->tabs.get().at(0); }
    std::shared_ptr<WebTab> page() const { return WebTab::of(*tab()); }

    void open(const std::string& url) {
        auto shown = tab();
        shown->load(url, VisitTransition::typed);
        ASSERT_TRUE(testing::runUntil(
            [&] { return shown->url.get() == url && !shown->loading.get() && !shown->requestedURL.get(); }, 20000))
            << url;
    }
    // A function body in the page's own world, or in `world`.
    Json run(const std::string& body, const char* world = nullptr) {
        Json result;
        bool done = false;
        bounded_script::call(page()->view(), body, Json::object(), world, 5, [&](ScriptAnswer answer) {
            if (answer && *answer) result = **answer;
            done = true;
        });
        EXPECT_TRUE(testing::runUntil([&] { return done; }));
        return result;
    }

    GtkWindow* host;
    int visits = 0;
    WebTabContext context;
    std::shared_ptr<BrowserModel> model;
};

constexpr const char* kShownLook = R"(
  const body = getComputedStyle(document.body);
  const main = document.querySelector("main");
  return {root: document.documentElement.className, family: body.fontFamily, size: body.fontSize,
          background: body.backgroundColor, measure: main ? getComputedStyle(main).maxWidth : "",
          title: (document.querySelector(".vesk-reader-title") || {}).textContent || "",
          text: (document.querySelector("article") || {}).textContent || "",
          menu: !!document.getElementById("menu"), comments: !!document.getElementById("comments"),
          state: window.pageState === undefined ? null : window.pageState};)";

TEST(ReaderView, AnArticleShowsInTheReaderTypeAndTheSameCommandBringsThePageBack) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    // A page whose policy refuses inline styles still gets the reader's type.
    const Case cases[] = {
        {"a plain page", {}},
        {"a page refusing inline styles",
         {{"Content-Security-Policy", "style-src 'self'; script-src 'unsafe-inline'"}}},
    };
    LocalServer server;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "/essay" + std::to_string(index++);
        server.route(path, ServerResponse{200, "text/html; charset=utf-8", kArticle, c.headers});
        Window window;
        window.open(server.url(path));
        auto tab = window.tab();
        ASSERT_TRUE(testing::runUntil([&] { return tab->isReadable.get() && window.visits == 1; }, 10000));
        EXPECT_FALSE(tab->showsReader.get());
        Json before = window.run(kShownLook);
        // The page's own style, unless its policy refused it.
        EXPECT_EQ(before["family"] == "monospace", c.headers.empty()) << before["family"];

        window.page()->toggleReader(readerLook(1.25));
        ASSERT_TRUE(testing::runUntil([&] { return tab->showsReader.get(); }, 10000));
        Json shown = window.run(kShownLook);
        EXPECT_EQ(shown["root"], "vesk-reader");
        EXPECT_NE(shown["family"].get<std::string>().find("serif"), std::string::npos) << shown["family"];
        EXPECT_EQ(shown["family"].get<std::string>().find("monospace"), std::string::npos) << shown["family"];
        EXPECT_EQ(shown["size"], "23.75px");     // 19 px at the text size 1.25
        EXPECT_EQ(shown["measure"], "807.5px");  // 34 em
        EXPECT_EQ(shown["background"], readerLook(1).light.paper);
        EXPECT_EQ(shown["title"], "The Harbour Lamps");
        EXPECT_NE(shown["text"].get<std::string>().find("Paragraph 7 of the essay"), std::string::npos);
        EXPECT_FALSE(shown["menu"]);
        EXPECT_FALSE(shown["comments"]);
        EXPECT_EQ(shown["state"], nullptr);  // a document of its own: nothing of the page's scripts
        EXPECT_EQ(tab->url.get(), server.url(path));
        EXPECT_FALSE(tab->canGoBack.get());  // the reader takes the page's place, not a step of its own

        // Leaving loads the page again, as it was.
        window.page()->toggleReader(readerLook(1.25));
        ASSERT_TRUE(testing::runUntil([&] { return !tab->showsReader.get() && !tab->loading.get(); }, 10000));
        EXPECT_EQ(window.run(kShownLook), before);
        EXPECT_TRUE(tab->isReadable.get());
        EXPECT_FALSE(tab->canGoBack.get());
        EXPECT_EQ(server.hits(path), 2);
        EXPECT_FALSE(testing::runUntil([&] { return window.visits > 1; }, 1500))
            << "the reader came and went as a visit";
    }
}

// The article is drawn from inert markup: its handlers do not run again as the reader draws it,
// and its forms and script addresses are gone.
TEST(ReaderView, TheArticlesMarkupRunsNothing) {
    LocalServer server;
    server.route("/essay", html("<title>The Harbour Lamps</title><article><h1>The Harbour Lamps</h1>" + paragraphs(8) +
                                "<p><img src=/missing.png onerror=\"fetch('/onerror')\"> <a id=run "
                                "href=\" JavaScript:fetch('/link')\">run</a> <svg><a href=\"javascript:fetch('/svg')\">"
                                "<text>svg</text></a></svg></p><form action=/sent><input name=q value=x></form>"
                                "<img src=/drawn.png></article>"));
    server.route("/missing.png", ServerResponse{404, "text/plain", "missing", {}});
    server.route("/drawn.png", ServerResponse{200, "image/png", "x", {}});
    Window window;
    window.open(server.url("/essay"));
    auto tab = window.tab();
    ASSERT_TRUE(testing::runUntil([&] { return tab->isReadable.get() && server.hits("/onerror") == 1; }, 10000))
        << "the page's own handler runs";
    int drawn = server.hits("/drawn.png");

    window.page()->toggleReader(readerLook(1));
    ASSERT_TRUE(testing::runUntil([&] { return tab->showsReader.get(); }, 10000));
    Json markup = window.run(R"(const article = document.querySelector("article");
        const links = [...article.querySelectorAll("a")].map(a => a.getAttribute("href") || a.getAttribute("xlink:href") || "");
        return {handlers: article.querySelectorAll("[onerror]").length,
                forms: article.querySelectorAll("form, input").length,
                scriptLinks: links.filter(href => href.trim().toLowerCase().startsWith("javascript:")).length,
                text: article.textContent.includes("Paragraph 7")};)",
                             kScriptWorld);
    EXPECT_EQ(markup, Json({{"handlers", 0}, {"forms", 0}, {"scriptLinks", 0}, {"text", true}}));
    // The article's images are asked for again as it draws; the handler does not run with them.
    ASSERT_TRUE(testing::runUntil([&] { return server.hits("/drawn.png") > drawn && server.hits("/missing.png") >= 2; },
                                  10000));
    window.run("return document.querySelector('article img').complete;", kScriptWorld);
    EXPECT_EQ(server.hits("/onerror"), 1) << "the article's handler ran as the reader drew";
    EXPECT_EQ(server.hits("/link") + server.hits("/svg") + server.hits("/sent"), 0);
}

// The page's scripts stop with its document: its timer writes nothing under the reader, and starts
// again with the page.
TEST(ReaderView, ThePagesScriptsStopUnderTheReader) {
    LocalServer server;
    server.route("/essay",
                 html("<title>The Harbour Lamps</title><article><h1>The Harbour Lamps</h1>" + paragraphs(8) +
                      "<p><img src=/missing.png onerror=\"fetch('/onerror')\"></p></article><script>"
                      "window.pageState = 42;"
                      "setInterval(() => { fetch('/tick'); document.body.dataset.ticked = 'yes'; }, 20);</script>"));
    server.route("/missing.png", ServerResponse{404, "text/plain", "missing", {}});
    server.route("/tick", ServerResponse{200, "text/plain", "tick", {}});
    Window window;
    window.open(server.url("/essay"));
    auto tab = window.tab();
    // Shown, so that the engine does not slow the timers of a page nobody sees.
    gtk_window_set_child(window.host, GTK_WIDGET(window.page()->view()));
    gtk_window_present(window.host);
    ASSERT_TRUE(testing::runUntil(
        [&] { return tab->isReadable.get() && server.hits("/tick") > 5 && server.hits("/onerror") == 1; }, 10000))
        << "the page's own timer and handler run";

    window.page()->toggleReader(readerLook(1));
    ASSERT_TRUE(testing::runUntil([&] { return tab->showsReader.get() && !tab->loading.get(); }, 10000));
    ASSERT_TRUE(testing::runUntil([&] { return server.hits("/missing.png") >= 2; }, 10000)) << "the reader draws";
    int ticks = server.hits("/tick");
    EXPECT_FALSE(testing::runUntil([&] { return server.hits("/tick") > ticks + 1; }, 1500))
        << "the page's timer fired under the reader";
    EXPECT_EQ(server.hits("/onerror"), 1) << "the article's handler ran as the reader drew";
    EXPECT_EQ(window.run("return [window.pageState === undefined, document.body.dataset.ticked === undefined];"),
              Json({true, true}));

    window.page()->toggleReader(readerLook(1));
    ASSERT_TRUE(testing::runUntil([&] { return !tab->showsReader.get() && server.hits("/tick") > ticks + 5; }, 10000));
}

// A port that takes connections and never answers: a picture from it keeps its page loading.
class SilentPort {
public:
    SilentPort() : listener_(g_socket_listener_new()) {
        port = g_socket_listener_add_any_inet_port(listener_, nullptr, nullptr);
    }
    ~SilentPort() {
        g_socket_listener_close(listener_);
        g_object_unref(listener_);
    }
    guint16 port = 0;

private:
    GSocketListener* listener_;
};

TEST(ReaderView, AnArticleStillLoadingShowsInTheReader) {
    SilentPort silent;
    LocalServer server;
    server.route("/essay",
                 html(kArticle + "<img src='http://localhost:" + std::to_string(silent.port) + "/slow.png'>"));
    Window window;
    auto tab = window.tab();
    tab->load(server.url("/essay"), VisitTransition::typed);
    ASSERT_TRUE(testing::runUntil([&] { return tab->isReadable.get(); }, 10000));
    ASSERT_TRUE(tab->loading.get());

    window.page()->toggleReader(readerLook(1));
    ASSERT_TRUE(testing::runUntil([&] { return tab->showsReader.get() && !tab->loading.get(); }, 10000));
    Json shown = window.run(kShownLook);
    EXPECT_EQ(shown["root"], "vesk-reader");
    EXPECT_EQ(shown["background"], readerLook(1).light.paper);
}

TEST(ReaderView, PagesThatAreNotArticlesOrHoldAPasswordAreNeverRewritten) {
    struct Case {
        const char* name;
        std::string page;
        const char* notice;
    };
    const Case cases[] = {
        {"a sign-in page",
         "<title>Sign in</title><article><h1>Welcome back</h1>" + paragraphs(8) +
             "</article><form><input name=user><input type=password name=secret></form>",
         "Reader View leaves pages with a password field as they are."},
        {"a password field typed in upper case",
         "<title>Sign in</title><article>" + paragraphs(8) + "</article><input type=PASSWORD>",
         "Reader View leaves pages with a password field as they are."},
        {"a short page", "<title>Short</title><p>Just one line.</p>",
         "This page has no article to show in Reader View."},
        {"a list of links", "<title>Links</title><ul><li><a href=/1>One</a><li><a href=/2>Two</a></ul>",
         "This page has no article to show in Reader View."},
    };
    LocalServer server;
    Window window;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "/page" + std::to_string(index++);
        server.route(path, html(c.page));
        window.open(server.url(path));
        auto tab = window.tab();
        std::string before = window.run("return document.documentElement.outerHTML;").get<std::string>();
        window.page()->toggleReader(readerLook(1));
        ASSERT_TRUE(testing::runUntil([&] { return tab->notice.get().has_value(); }, 10000));
        EXPECT_EQ(tab->notice.get()->message, c.notice);
        // The document's readable reports were sent before the command's answer.
        EXPECT_FALSE(tab->isReadable.get());
        EXPECT_FALSE(tab->showsReader.get());
        EXPECT_EQ(window.run("return document.documentElement.outerHTML;"), before);
        tab->notice.set(std::nullopt);
    }
}

TEST(ReaderView, ANewPageLeavesTheReaderAndIsCheckedAfresh) {
    LocalServer server;
    server.route("/essay", html(kArticle));
    server.route("/short", html("<title>Short</title><p>Nothing much.</p>"));
    Window window;
    window.open(server.url("/essay"));
    auto tab = window.tab();
    ASSERT_TRUE(testing::runUntil([&] { return tab->isReadable.get(); }, 10000));
    window.page()->toggleReader(readerLook(1));
    ASSERT_TRUE(testing::runUntil([&] { return tab->showsReader.get(); }, 10000));

    window.open(server.url("/short"));
    EXPECT_FALSE(tab->showsReader.get());
    EXPECT_FALSE(tab->isReadable.get());
    // Back on the article: it is readable again and shows as the page.
    webkit_web_view_go_back(window.page()->view());
    ASSERT_TRUE(
        testing::runUntil([&] { return tab->url.get() == server.url("/essay") && tab->isReadable.get(); }, 10000));
    EXPECT_FALSE(tab->showsReader.get());
    EXPECT_EQ(window.run(kShownLook)["root"], "");
}

TEST(ReaderView, TheArticleFollowsTheDarkAppearance) {
    LocalServer server;
    server.route("/essay", html(kArticle));
    Window window;
    window.open(server.url("/essay"));
    auto tab = window.tab();
    ASSERT_TRUE(testing::runUntil([&] { return tab->isReadable.get(); }, 10000));
    // Shown, as the engine takes the appearance from the view's toolkit settings.
    gtk_window_set_child(window.host, GTK_WIDGET(window.page()->view()));
    gtk_window_present(window.host);
    window.page()->toggleReader(readerLook(1));
    ASSERT_TRUE(testing::runUntil([&] { return tab->showsReader.get(); }, 10000));
    std::string light = window.run(kShownLook)["background"];
    EXPECT_EQ(light, readerLook(1).light.paper) << "light";

    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    std::string dark = readerLook(1).dark.paper;
    EXPECT_TRUE(testing::runUntil([&] { return window.run(kShownLook)["background"] == dark; }, 10000))
        << window.run(kShownLook)["background"];
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    EXPECT_TRUE(testing::runUntil([&] { return window.run(kShownLook)["background"] == light; }, 10000));
}

// What the window shows, not only the document: the swapped document is drawn, on its paper with its ink,
// also for a page with no style sheet of its own.
TEST(ReaderView, TheArticleIsDrawnInTheWindow) {
    LocalServer server;
    server.route("/essay", html("<title>The Harbour Lamps</title><article><h1>The Harbour Lamps</h1>" + paragraphs(3) +
                                "</article>"));
    server.route("/short", html("<title>Short</title><p>Nothing much.</p>"));
    Window window;
    window.open(server.url("/short"));
    gtk_window_set_default_size(window.host, 800, 600);
    gtk_window_set_child(window.host, GTK_WIDGET(window.page()->view()));
    gtk_window_present(window.host);
    window.open(server.url("/essay"));
    auto tab = window.tab();
    ASSERT_TRUE(testing::runUntil([&] { return tab->isReadable.get(); }, 10000));
    window.page()->toggleReader(readerLook(1));
    ASSERT_TRUE(testing::runUntil([&] { return tab->showsReader.get(); }, 10000));

    const std::array<int, 4> paper{250, 248, 242, 255};  // readerLook's light paper
    Gtk::Widget& view = *Glib::wrap(GTK_WIDGET(window.page()->view()));
    int onPaper = 0, ink = 0, all = 0;
    auto count = [&] {
        testing::Rendered shown = testing::render(view, testing::screenshotPath("reader-view-drawn.png"));
        onPaper = ink = 0;
        all = shown.width * shown.height;
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                auto pixel = shown.premultiplied(x, y);
                if (testing::close(pixel, paper, 2)) ++onPaper;
                if (pixel[0] < 110 && pixel[1] < 110 && pixel[2] < 110) ++ink;
            }
        }
        return all > 0 && onPaper > all / 2 && ink > 1000;
    };
    EXPECT_TRUE(testing::runUntil(count, 10000)) << onPaper << " of " << all << " on paper, " << ink << " ink";
}

// The pinned library is compiled in with its licence.
TEST(ReaderView, ReadabilityShipsWithItsLicence) {
    EXPECT_NE(scriptSource("readability/LICENSE.md").find("Apache License"), std::string::npos);
    EXPECT_NE(scriptSource("readability/Readability.js").find("function Readability("), std::string::npos);
    EXPECT_NE(scriptSource("readability/Readability-readerable.js").find("function isProbablyReaderable("),
              std::string::npos);
}

}  // namespace
}  // namespace vesk
