// One `point.at` probe through the point kit on a page of 10,000 elements, beside a kit call that
// does nothing and a bare `document.elementFromPoint` in the same world: median round trips in ms.
// Repetitions interleave, so a busy machine weighs on each alike.
// Needs a display: xvfb-run build/bench/bench_pointing

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/base/main_loop.h"
#include "web/page/bounded_script.h"
#include "web/pointing/web_point_page.h"
#include "web/runtime/page_scripts.h"

namespace {

using namespace vesk;

// One window and one loaded page serve all three benchmarks, so their round trips differ only in
// the script they send.
struct Page {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::unique_ptr<web::WebPointPage> point;

    Page() {
        gtk_init();
        main_loop::markMainThread();
        window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_default_size(window, 1280, 900);
        view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_window_set_child(window, GTK_WIDGET(view));
        gtk_window_present(window);
        std::string html = "<!doctype html><body>";
        for (int i = 0; i < 10000; ++i)
            html += "<div class=\"row r" + std::to_string(i) + "\"><span>item " + std::to_string(i) + "</span></div>";
        html += "</body>";
        bool loaded = false;
        // The plus sign turns the lambda, which captures nothing, into a plain function pointer
        // that G_CALLBACK can cast; the flag travels as user data instead.
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                             if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                         }),
                         &loaded);
        webkit_web_view_load_html(view, html.c_str(), "http://localhost/");
        // Loading is asynchronous, so the main loop has to run here for the signal to arrive; the
        // wait gives up after 60,000 ms.
        main_loop::runUntil([&] { return loaded; }, 60000);
        // The flag is a local of this constructor. The handler must go before it does, or a later
        // load event would write through a dead pointer.
        g_signal_handlers_disconnect_by_data(view, &loaded);
        point = std::make_unique<web::WebPointPage>(view);
    }
    // Built on first use, which falls inside a benchmark but before its timed loop, so page
    // loading is never counted.
    static Page& shared() {
        static Page page;
        return page;
    }
};

void BM_PointAt(benchmark::State& state) {
    Page& page = Page::shared();
    // The probe moves down a point each call, from y = 10 to 809 and then back to 10, which stays
    // inside the 900-point window and keeps the calls from all asking about one spot.
    int y = 0;
    for (auto _ : state) {
        bool done = false;
        page.point->runKit("return point.at(x, y);", Json{{"x", 40}, {"y", 10 + (y++ % 800)}}, [&](std::optional<Json>) { done = true; });
        // The answer comes back through the main loop, so each iteration runs it until the
        // callback has set the flag, for at most 10 s.
        main_loop::runUntil([&] { return done; }, 10000);
    }
}
// Real time is used because the script runs in WebKit's web process, whose work this process's CPU
// time would miss.
BENCHMARK(BM_PointAt)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

void BM_KitCallAlone(benchmark::State& state) {
    Page& page = Page::shared();
    for (auto _ : state) {
        bool done = false;
        // Takes the same path as the probe with a trivial body, so subtracting this time from the
        // probe's leaves the cost of the lookup itself.
        page.point->runKit("return 1;", Json::object(), [&](std::optional<Json>) { done = true; });
        main_loop::runUntil([&] { return done; }, 10000);
    }
}
BENCHMARK(BM_KitCallAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ElementFromPointAlone(benchmark::State& state) {
    Page& page = Page::shared();
    int y = 0;
    for (auto _ : state) {
        bool done = false;
        // A DOM element cannot travel back as JSON, so the script returns its tag name, or null
        // where nothing was hit.
        web::callScript(page.view, "const el = document.elementFromPoint(x, y); return el ? el.tagName : null;",
                        Json{{"x", 40}, {"y", 10 + (y++ % 800)}}, web::kScriptWorld,
                        [&](std::optional<Json>, std::optional<std::string>) { done = true; });
        main_loop::runUntil([&] { return done; }, 10000);
    }
}
BENCHMARK(BM_ElementFromPointAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Goes right after the program name and before the caller's own flags, so the same flag given
    // on the command line is parsed later and wins.
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
