/*
 * Reads pages for a comparison, from a tab's live view or a hidden one, and shows source quotes
 * through the tab's highlighter. A hidden read runs from read() to loaded(), then through the
 * extractor script to extracted() and end(), which drops the view before it answers. The owner
 * must keep the returned reader until then: destroying it stops the read without calling its
 * `done`. Calls on a tab without a web page or highlighter answer at once with an empty result.
 */
#include "web/comparison/web_comparison_pages.h"

#include "core/base/lifetime.h"
#include "core/base/main_loop.h"
#include "core/base/timer.h"
#include "web/page/bounded_script.h"
#include "web/page/page_highlighter.h"
#include "web/page/web_configuration.h"
#include "web/runtime/page_scripts.h"
#include "web/sensitive/sensitive_fields.h"
#include "web/tab/web_tab.h"

namespace vesk::web {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 900;

// One hidden read: a never-shown web view in a realized window, loading one address with the
// given site data; the first of the load's end, its failure and the time limit decides. The view
// goes as soon as the read ends or its owner lets go of it.
class HiddenPageReader : public ComparisonPages::HiddenRead {
public:
    HiddenPageReader(WebKitNetworkSession* session, SensitivePageDetector& detector) : detector_(detector) {
        view_ = web_configuration::newView(WebViewRole::utility, session,
                                           web_configuration::settings(WebViewRole::utility));
        host_ = web_configuration::hostUnseen(view_, kWidth, kHeight);
    }

    ~HiddenPageReader() override {
        // Ends the lifetime first, so that guarded callbacks still under way no longer reach a
        // reader being torn down.
        life_.end();
        release();
    }

    // Meant for one call per reader, since the decision and the view are used up by it. The
    // handlers and the time limit are set before the load starts, so no early report is lost.
    void read(const std::string& url, double limit, ComparisonPages::Extracted done) {
        done_ = std::move(done);
        url_ = url;
        sensitive_fields::install(webkit_web_view_get_user_content_manager(view_),
                                  life_.guard([this](const SensitiveFieldReport& report) { reported(report); }));
        // WebKit also reports a finished load after a failed one; loaded() heeds the first report
        // alone.
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_FINISHED) static_cast<HiddenPageReader*>(self)->loaded(true);
                         }),
                         this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer self) {
                             static_cast<HiddenPageReader*>(self)->loaded(false);
                             // FALSE lets the signal's other handlers and the default handling
                             // run.
                             return FALSE;
                         }),
                         this);
        // WebKitGTK has no request time limit; the load limit stands for it.
        limit_.once(std::chrono::milliseconds(static_cast<int>(limit * 1000)), life_.guard([this] { loaded(false); }));
        webkit_web_view_load_uri(view_, url.c_str());
    }

private:
    void reported(const SensitiveFieldReport& report) {
        // The first signal stands for the page in extracted(). Each report with a frame origin is
        // flagged at once, so it counts even if the read fails later.
        if (!signal_) signal_ = report.signal;
        if (report.frameOrigin) detector_.flag(*report.frameOrigin, report.signal);
    }

    void loaded(bool finished) {
        // The end of the load, its failure and the time limit all arrive here, and whichever is
        // first wins.
        if (decided_) return;
        decided_ = true;
        // From here the script's own limit applies. With 8 seconds for the load and 3 for the
        // script, a read can take about 11 seconds.
        limit_.cancel();
        if (!finished) return end(std::nullopt);
        compare_extract::run(view_, WebComparisonPages::kScriptLimit,
                             life_.guard([this](std::optional<tab_comparison::Extract> page) { extracted(std::move(page)); }));
    }

    void extracted(std::optional<tab_comparison::Extract> page) {
        if (page) {
            // What the extractor found itself takes precedence; a report from the page fills in
            // when it found nothing.
            if (!page->sensitive && signal_) page->sensitive = std::string(SensitivePageDetector::rawValue(*signal_));
            auto signal = page->sensitive ? SensitivePageDetector::signal(*page->sensitive) : std::nullopt;
            // The page's own address comes first because a redirect may have led away from the one
            // asked for, and the flag belongs to the site that was really read.
            auto origin = SiteOrigin::fromURL(page->url.empty() ? url_ : page->url);
            if (signal && origin) detector_.flag(*origin, *signal);
        }
        end(std::move(page));
    }

    // `done` is moved into a local and called last: it runs at most once, and it may destroy this
    // reader, because no member is touched afterwards.
    void end(std::optional<tab_comparison::Extract> page) {
        release();
        if (auto done = std::exchange(done_, nullptr)) done(std::move(page));
    }

    // Stops the load at once; the view and its window go on the next turn, since this may run
    // inside one of the view's own signals.
    void release() {
        limit_.cancel();
        // end() and the destructor both come here; the second time the view is already null.
        if (!view_) return;
        // Disconnected before the stop, which can itself make the view report a failed load and
        // would lead back into loaded().
        g_signal_handlers_disconnect_by_data(view_, this);
        webkit_web_view_stop_loading(view_);
        // The task holds the two pointers and not `this`, so the reader may be gone when it runs.
        main_loop::post([view = std::exchange(view_, nullptr), host = std::exchange(host_, nullptr)] {
            gtk_window_destroy(GTK_WINDOW(host));
            g_object_unref(view);
        });
    }

    SensitivePageDetector& detector_;
    WebKitWebView* view_ = nullptr;
    GtkWidget* host_ = nullptr;
    std::string url_;
    ComparisonPages::Extracted done_;
    OwnedTimer limit_;
    bool decided_ = false;
    std::optional<SensitivePageDetector::Signal> signal_;
    Lifetime life_;
};

}  // namespace

namespace compare_extract {

const std::string& script() {
    // The script resource is left open at its end: the probe expression supplies the last value
    // and " };" closes it. A change to the end of the resource has to fit this.
    static const std::string text = scriptSource("compare_extract.js") + " " + sensitive_fields::probeExpression() + " };";
    return text;
}

void run(WebKitWebView* view, double timeout, ComparisonPages::Extracted done) {
    bounded_script::call(view, script(), Json::object(), kScriptWorld, timeout, [done = std::move(done)](ScriptAnswer answer) {
        // Both a failed or timed-out call and a script that returned nothing become an empty
        // extract.
        done(answer && *answer ? tab_comparison::extract(**answer) : std::nullopt);
    });
}

}  // namespace compare_extract

WebComparisonPages::WebComparisonPages(std::function<WebKitNetworkSession*()> session, SensitivePageDetector& detector)
    : session_(std::move(session)), detector_(detector) {}

// Unlike a hidden read, this hands the extract on without flagging its site in the detector.
void WebComparisonPages::readTab(const TabPointer& tab, Extracted done) {
    auto page = tab ? WebTab::of(*tab) : nullptr;
    if (!page) return done(std::nullopt);
    compare_extract::run(page->view(), kScriptLimit, std::move(done));
}

std::unique_ptr<ComparisonPages::HiddenRead> WebComparisonPages::readAddress(const std::string& url, Extracted done) {
    // The session is asked for at each read and not stored, so a read uses the one current at that
    // time.
    auto reader = std::make_unique<HiddenPageReader>(session_(), detector_);
    reader->read(url, kLoadLimit, std::move(done));
    return reader;
}

void WebComparisonPages::backgroundLuminance(const TabPointer& tab, std::function<void(std::optional<double>)> done) {
    auto page = tab ? WebTab::of(*tab) : nullptr;
    auto highlighter = page ? page->pageHighlighter() : nullptr;
    if (!highlighter) return done(std::nullopt);
    // The error text is dropped; callers see a missing value.
    highlighter->backgroundLuminance([done = std::move(done)](std::optional<double> value, std::optional<std::string>) { done(value); });
}

void WebComparisonPages::highlightSource(const TabPointer& tab, const std::string& quote, VeskRGBA background,
                                         std::function<void()> done) {
    auto page = tab ? WebTab::of(*tab) : nullptr;
    auto highlighter = page ? page->pageHighlighter() : nullptr;
    if (!highlighter) return done();
    HighlightStyle style{RGBA{background.red, background.green, background.blue, background.alpha}, std::nullopt, 2, 3};
    TextQuote wanted{.exact = quote, .caseInsensitive = true};
    // The callback holds the highlighter weakly, so waiting for an answer does not keep it alive.
    // If it is gone by then, `done` is still called.
    std::weak_ptr<PageHighlighter> weak = highlighter;
    highlighter->highlight({wanted}, HighlightPurpose::source, style, [weak, done = std::move(done)](auto, auto) {
        auto painter = weak.lock();
        if (!painter) return done();
        // Scrolling to the first match is attempted whatever highlight() answered, and `done`
        // follows whether or not it worked.
        painter->reveal(HighlightPurpose::source, 0, [done](bool) { done(); });
    });
}

void WebComparisonPages::clearSource(const TabPointer& tab) {
    auto page = tab ? WebTab::of(*tab) : nullptr;
    // Clears the source highlights alone; those with another purpose stay.
    if (auto highlighter = page ? page->pageHighlighter() : nullptr) highlighter->clear(HighlightPurpose::source);
}

}  // namespace vesk::web
