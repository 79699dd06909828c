/*
 * Runs the memory features inside real WebKit tabs: keeping a passage, finding and drawing it
 * again, withholding it, telling what is new since the last visit, and scanning a page for text
 * blocks. A local server supplies the pages, and a helper window ties a browser with one tab to a
 * passages model over a temporary library. Tests load a page, act through scripts or model calls,
 * then read back model state, recorded overlay boxes and written files. Answers arrive on the main
 * loop, so each wait has to come before the checks that depend on it.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/library_paths.h"
#include "core/memory/kept_passages_model.h"
#include "core/memory/since_visit_model.h"
#include "support/local_server.h"
#include "support/testing.h"
#include "web/memory/memory_kit.h"
#include "web/page/bounded_script.h"
#include "web/page/page_kit.h"
#include "web/tab/web_tab.h"

namespace vesk {
namespace {

using namespace web;
namespace fs = std::filesystem;
using testing::LocalServer;
using testing::ServerResponse;

ServerResponse html(const std::string& body) { return ServerResponse{200, "text/html; charset=utf-8", body}; }

// Built on first use and then shared by the tests of the process, so a preference changed in one
// is seen by the next.
Preferences& preferences() {
    static Preferences store(library_paths::support() / "memory-preferences.json");
    return store;
}

// Records the boxes the highlighter asks the card's overlay to draw.
class RecordingOverlay : public PageOverlay {
public:
    // A call replaces the group's boxes, so the map holds the latest drawing, while fades grows by
    // one entry per call.
    void setBoxes(const std::string& group, std::vector<OverlayBox> boxes, bool fade) override {
        groups[group] = std::move(boxes);
        fades.push_back(fade);
    }
    std::map<std::string, std::vector<OverlayBox>> groups;
    std::vector<bool> fades;
};

// One normal window of real tabs, followed by a kept-passages model over a fresh library.
class MemoryWindow {
public:
    MemoryWindow() {
        host = GTK_WINDOW(gtk_window_new());
        // Takes a reference of its own, so the pointer stays valid past gtk_window_destroy until
        // the destructor's final unref.
        g_object_ref_sink(host);
        gtk_window_set_default_size(host, 900, 700);
        context.hostWindow = [this] { return host; };
        // A tab's page scripts can answer after the window is gone; the overlay must not outlive it.
        context.overlay = [alive = std::weak_ptr<RecordingOverlay>(overlay)](WebKitWebView*, bool) -> PageOverlay* {
            // Null once the overlay is gone. The raw pointer outlives this temporary lock because
            // the window's member still owns the overlay.
            return alive.lock().get();
        };
        BrowserModel::Options options;
        options.preferences = &preferences();
        options.session = BrowserSession::make(
            BrowserSession::Contents{.file = {library_paths::support() / "memory-session.json"}, .saves = false});
        SavedWindow saved = SavedWindow::fresh();
        saved.tabs.push_back(SavedTab::fresh());
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        options.pageViews = [this](BrowserTab& tab) -> std::shared_ptr<PageView> { return WebTab::make(tab, context); };
        browser = BrowserModel::make(std::move(options));
        makeModel();
    }
    // The order matters: the model goes before the browser it is attached to, and the browser with
    // its tabs before the host window, which the hostWindow callback hands out until then.
    ~MemoryWindow() {
        model.reset();
        browser->closeWindow();
        browser.reset();
        gtk_window_destroy(host);
        g_object_unref(host);
    }
    // The browser must exist already, as the model attaches to it. The callbacks are set before
    // attach and start, so none is missing when work begins; start finishes later, hence the wait.
    void makeModel() {
        model = std::make_unique<KeptPassagesModel>(std::make_unique<KeptPassages>(library.path() / "Library"),
                                                    ModelInputFilter::shared(), preferences(), Calendar::utc());
        model->pageOf = [](BrowserTab& tab) -> std::shared_ptr<MemoryPage> {
            auto page = WebTab::of(tab);
            return page ? page->memoryPage() : nullptr;
        };
        model->notify = [this](const std::string& text) { notices.push_back(text); };
        model->attach(browser);
        bool started = false;
        model->start([&] { started = true; });
        EXPECT_TRUE(testing::runUntil([&] { return started; }));
    }
    TabPointer tab() const { return browser->tabs.get().at(0); }
    WebKitWebView* view() const { return WebTab::of(*tab())->view(); }
    // The address must be spelled exactly as the tab reports it, query and fragment included, or
    // the wait runs out. A matching address is not enough by itself, since the page may still be
    // loading.
    void open(const std::string& url) {
        tab()->load(url, VisitTransition::typed);
        EXPECT_TRUE(testing::runUntil(
            [&] { return tab()->url.get() == url && !tab()->loading.get() && !tab()->requestedURL.get(); }, 20000));
        // Holds only on the first open. The view needs a place in the window and a real width
        // before box sizes and scroll positions mean anything.
        if (!gtk_widget_get_parent(GTK_WIDGET(view()))) {
            gtk_window_set_child(host, GTK_WIDGET(view()));
            gtk_window_present(host);
            EXPECT_TRUE(testing::runUntil([&] { return gtk_widget_get_width(GTK_WIDGET(view())) > 0; }));
        }
    }
    // Turns the asynchronous script call into a return value. A script that fails or yields no
    // value gives a null Json.
    Json run(const std::string& body) {
        Json result;
        bool done = false;
        bounded_script::call(view(), body, Json::object(), nullptr, 5, [&](ScriptAnswer answer) {
            if (answer && *answer) result = **answer;
            done = true;
        });
        EXPECT_TRUE(testing::runUntil([&] { return done; }));
        return result;
    }
    // The flush lets callers read the marks file right after this returns. A failed ASSERT leaves
    // only this method, and the calling test goes on.
    void keep() {
        bool done = false;
        model->keep(tab(), [&] { done = true; });
        ASSERT_TRUE(testing::runUntil([&] { return done; }, 10000));
        model->flush();
    }
    std::string fact() const {
        for (const auto& f : tab()->addressFacts.get()) {
            if (f.kind == AddressChipFact::Kind::keptPassages) return f.label;
        }
        return "";
    }
    std::string marks(const std::string& folder) const {
        std::string month = kept_lines::month(vesk::now());
        return testing::readFile(library.path() / folder / "marks" / (month + ".jsonl"));
    }

    // Declared first, so the folder is destroyed after all the other members.
    testing::TempFolder library;
    GtkWindow* host;
    WebTabContext context;
    std::shared_ptr<RecordingOverlay> overlay = std::make_shared<RecordingOverlay>();
    std::shared_ptr<BrowserModel> browser;
    std::unique_ptr<KeptPassagesModel> model;
    std::vector<std::string> notices;
};

// The 2400px block pushes the passage far below the 700px window, so goTo has to scroll, and a
// position above 1000 shows that it did.
const char* kArticle =
    "<title>Essay</title><body style='margin:0'><div style='height:2400px'>Top of the essay</div>"
    "<p id=kept>Rivers carry their sediment all the way down to the delta.</p><p>Closing words.</p>";

TEST(KeptPassagesInAWebTab, KeepFindAgainAfterTheContentIsReplacedAndGoTo) {
    LocalServer server;
    server.route("/essay", [](const testing::ServerRequest& request) {
        std::string page = kArticle;
        if (request.query.find("utm_source") != std::string::npos) {
            // A page that rebuilds its paragraph a second after loading.
            page += "<script>setTimeout(() => { const p = document.getElementById('kept'); const q = "
                    "document.createElement('p'); q.textContent = p.textContent; p.replaceWith(q); }, 1000);</script>";
        }
        return html(page);
    });
    MemoryWindow window;
    window.open(server.url("/essay"));

    window.keep();
    EXPECT_EQ(window.notices, std::vector<std::string>{"Select text, then press Shift+Ctrl+H to keep it."});
    EXPECT_TRUE(window.model->passages.get().empty());

    window.run("const p = document.getElementById('kept'); window.getSelection().selectAllChildren(p); return true;");
    window.keep();
    ASSERT_EQ(window.model->passages.get().size(), 1u);
    KeptPassage passage = window.model->passages.get()[0];
    EXPECT_EQ(passage.quote, "Rivers carry their sediment all the way down to the delta.");
    EXPECT_EQ(passage.url, server.url("/essay"));
    EXPECT_EQ(window.marks("Library"), kept_lines::encode(passage) + "\n");
    EXPECT_EQ(window.fact(), "1 kept");

    // A tracking parameter and a fragment set this address apart from the kept one, yet it must
    // lead to the same passage. The query also makes the server send the page that replaces its
    // paragraph.
    window.open(server.url("/essay?utm_source=x#frag"));
    ASSERT_TRUE(testing::runUntil([&] {
        auto pages = window.model->pages.get();
        return pages.contains(window.tab()->id()) && pages.at(window.tab()->id()).found == std::vector<std::string>{passage.id};
    }, 10000));
    EXPECT_EQ(window.fact(), "1 kept");
    ASSERT_EQ(window.overlay->groups["kept"].size(), 1u);
    const OverlayBox& box = window.overlay->groups["kept"][0];
    EXPECT_GT(box.width, 100);
    EXPECT_TRUE(box.mark);
    ASSERT_TRUE(box.underline);
    EXPECT_NEAR(box.underline->alpha, 0.35, 0.001);

    // After the page replaced the paragraph, the passage is found and drawn again.
    testing::spin(1800);
    EXPECT_TRUE(window.run("return document.getElementById('kept') === null;").get<bool>());
    // The kit marked the new paragraph again: its kept range lies in the live document.
    std::optional<Json> rects;
    // Here 'kept' names the kit's group of ranges, not the element id, which the replacement
    // paragraph does not carry.
    page_kit::run(window.view(), "return kit.rects('kept').length;", Json::object(), [&](auto value, auto) { rects = value.value_or(Json()); });
    ASSERT_TRUE(testing::runUntil([&] { return rects.has_value(); }));
    EXPECT_EQ(*rects, 1);
    Json check = Json::array({passage.quote});
    bool checked = false;
    window.model->check(window.tab(), [&] { checked = true; });
    ASSERT_TRUE(testing::runUntil([&] { return checked; }));
    EXPECT_EQ(window.model->pages.get().at(window.tab()->id()).found, std::vector<std::string>{passage.id});
    EXPECT_EQ(window.overlay->groups["kept"].size(), 1u);

    bool went = false;
    window.model->goTo(passage, window.tab(), [&] { went = true; });
    ASSERT_TRUE(testing::runUntil([&] { return went; }));
    EXPECT_TRUE(testing::runUntil([&] { return window.run("return window.scrollY;").get<double>() > 1000; }, 5000));
}

TEST(KeptPassagesInAWebTab, APasswordPageWithholdsThisRunsPassagesOfItsOrigin) {
    LocalServer server;
    server.route("/notes", html("<title>Notes</title><p id=kept>Account numbers belong somewhere safe, not here.</p>"));
    // Shares the origin of /notes but not its path; the password field here is what turns the
    // passage kept there sensitive.
    server.route("/login", html("<title>Sign in</title><form><input type=password name=pw></form>"));
    MemoryWindow window;
    window.open(server.url("/notes"));
    window.run("window.getSelection().selectAllChildren(document.getElementById('kept')); return true;");
    window.keep();
    ASSERT_NE(window.marks("Library").find("Account numbers"), std::string::npos);

    window.open(server.url("/login"));
    ASSERT_TRUE(testing::runUntil([&] { return window.model->passages.get().at(0).isSensitive(); }, 10000));
    window.model->flush();
    ASSERT_TRUE(testing::runUntilIdle());
    // Takes in work queued while the loop ran, before the two files are compared.
    window.model->flush();
    EXPECT_EQ(window.marks("Library"), "");
    EXPECT_NE(window.marks("Withheld").find("Account numbers"), std::string::npos);

    // The origin stays known (also across launches): a new passage goes straight to the withheld folder.
    window.open(server.url("/notes"));
    // Selects characters 0 to 15, 'Account numbers' (7 + 1 + 7), so this quote is shorter than the
    // first one.
    window.run("const p = document.getElementById('kept'); const r = document.createRange(); "
               "r.setStart(p.firstChild, 0); r.setEnd(p.firstChild, 15); window.getSelection().removeAllRanges(); "
               "window.getSelection().addRange(r); return true;");
    window.keep();
    EXPECT_EQ(window.marks("Library"), "");
    // The closing quote mark matters: the first passage continues with ' belong', so only the new,
    // shorter quote can match.
    EXPECT_NE(window.marks("Withheld").find("Account numbers\""), std::string::npos);
}

TEST(SinceVisitInAWebTab, AReturnSevenHoursLaterTellsOfTheNewPosts) {
    LocalServer server;
    // The route captures this by reference, so raising it changes what the next load of the same
    // address returns.
    int posts = 2;
    server.route("/t/rivers/7", [&](const testing::ServerRequest&) {
        std::string page = "<title>Topic</title><main><h1>Rivers and their deltas</h1>";
        for (int i = 1; i <= posts; ++i) {
            // At 600px or more each, two old posts put the third over 1200px down, which the later
            // scroll check relies on.
            page += "<article style='min-height:600px' data-post-id=\"" + std::to_string(i) +
                    "\"><span class=username>ann</span><p>Post number " +
                    std::to_string(i) + " talks about sediment and the slow growth of the delta.</p></article>";
        }
        return html(page + "</main>");
    });
    MemoryWindow window;
    Date clock = vesk::now();
    // Takes the time from the lambda, so moving clock forward replaces hours of waiting. Being
    // declared after window, the model is destroyed before the browser it attaches to.
    SinceVisitModel since(std::make_unique<PageFingerprints>(window.library.path() / "Library"), ModelInputFilter::shared(),
                          Calendar::utc(), [&] { return clock; });
    since.readsLocalPages = true;
    since.readDelay = std::chrono::milliseconds(50);
    since.pageOf = window.model->pageOf;
    since.attach(window.browser);
    bool started = false;
    since.start([&] { started = true; });
    ASSERT_TRUE(testing::runUntil([&] { return started; }));

    window.open(server.url("/t/rivers/7"));
    fs::path file = window.library.path() / "Library" / "history" / "pages" /
                    (PageFingerprints::key(KeptPassages::normalizedURL(server.url("/t/rivers/7"))) + ".json");
    ASSERT_TRUE(testing::runUntil([&] { return fs::exists(file); }, 30000)) << "the page is read and its fingerprint written";
    std::string sorted;
    // With -S jq sorts the keys and with -c it drops the spacing; it also ends its output with a
    // newline, which the file lacks. If jq cannot run, the text stays empty and the comparison
    // fails.
    if (FILE* pipe = popen(("jq -S -c . '" + file.string() + "'").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) sorted.append(buffer, n);
        pclose(pipe);
    }
    EXPECT_EQ(sorted, testing::readFile(file) + "\n") << "the page file is jq's sorted compact form";
    EXPECT_TRUE(since.pages.get().empty());

    // Time and posts both change before the reload, so the second read finds 5 posts against the
    // stored 2, which makes 3 new.
    clock += std::chrono::hours(7);
    posts = 5;
    window.tab()->reload();
    ASSERT_TRUE(testing::runUntil([&] { return since.pages.get().contains(window.tab()->id()); }, 10000));
    EXPECT_EQ(since.pages.get().at(window.tab()->id()).change.count, 3);
    std::string label;
    for (const auto& fact : window.tab()->addressFacts.get()) {
        if (fact.kind == AddressChipFact::Kind::sinceVisit) label = fact.label;
    }
    EXPECT_EQ(label.rfind("3 new posts since ", 0), 0u) << label;

    // Next New Part paints the three new posts, scrolls to the first, and the tint goes after 4 s.
    auto painted = [&] {
        std::optional<Json> count;
        page_kit::run(window.view(), "return kit.rangesOf('fresh').length;", Json::object(),
                      [&](auto value, auto) { count = value.value_or(Json()); });
        EXPECT_TRUE(testing::runUntil([&] { return count.has_value(); }));
        return count->is_number() ? count->get<int>() : -1;
    };
    auto stepped = std::chrono::steady_clock::now();
    since.stepActive(1);
    ASSERT_TRUE(testing::runUntil([&] { return since.pages.get().at(window.tab()->id()).cursor == 0; }, 5000));
    EXPECT_EQ(painted(), 3);
    EXPECT_TRUE(since.pages.get().at(window.tab()->id()).tinting);
    EXPECT_TRUE(testing::runUntil([&] { return window.run("return window.scrollY;").get<double>() > 900; }, 5000));
    // The scroll's end reads the page again (the same change): the tint task runs on.
    ASSERT_TRUE(testing::runUntil([&] { return painted() == 0; }, 8000));
    // Timed from before the step, with 100 ms of slack under the 4 s. A tint cut short by the
    // second read would end sooner and fail here.
    EXPECT_GE(std::chrono::steady_clock::now() - stepped, std::chrono::milliseconds(3900));
}

TEST(MemoryKit, ScanKeepsOutermostReadableBlocksWithSteadyText) {
    LocalServer server;
    std::string longText(45, 'a');
    // The nav, footer and aria-hidden texts are long enough but sit in excluded places. 39 letters
    // are too few and 40 are enough. The list item counts once, its two inner paragraphs joined by
    // a single space.
    server.route("/scan", html("<title>Scan</title><nav><p>" + longText + " nav</p></nav><main>"
                               "<h2>Posted 3 hours ago · 12 points and a heading long enough</h2>"
                               "<li><p>first inner paragraph of the item that is long</p>\n<p>second inner</p></li>"
                               "<p>" + std::string(39, 'b') + "</p><p>" + std::string(40, 'c') + "</p>"
                               "<p aria-hidden=true>" + longText + " hidden</p><footer><p>" + longText + "</p></footer>"
                               "</main>"));
    MemoryWindow window;
    window.open(server.url("/scan"));
    bool done = false;
    Json answer;
    memory_kit::run(window.view(), "return memory.scan('', '');", Json::object(), [&](auto value, auto error) {
        EXPECT_FALSE(error);
        answer = value.value_or(Json());
        done = true;
    });
    ASSERT_TRUE(testing::runUntil([&] { return done; }));
    // Wording that changes by itself is evened out: '3 hours ago' is dropped and 12 becomes #, so
    // a later scan with other numbers gives the same text.
    EXPECT_EQ(answer["blocks"], Json::array({"Posted · # points and a heading long enough",
                                              "first inner paragraph of the item that is long second inner",
                                              std::string(40, 'c')}));
    EXPECT_EQ(answer["headings"][0]["n"], "Posted · # points and a heading long enough");
    EXPECT_EQ(answer["units"], Json());
    EXPECT_FALSE(answer["truncated"].get<bool>());
}

}  // namespace
}  // namespace vesk
