// Page memory's scan of a 10,000-paragraph page in a real web view, beside reading
// `document.body.innerText` of the same page through the same runner. Reports median ms.
// Needs a display: xvfb-run -a build/bench/bench_memory_scan --benchmark_repetitions=9

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "web/memory/memory_kit.h"
#include "web/page/page_kit.h"

namespace {

std::string page() {
    std::string html = "<title>Long</title><main>";
    for (int i = 0; i < 10000; ++i) {
        html += "<p>Paragraph " + std::to_string(i) +
                " holds enough words to count as a readable block of the page, posted 3 hours ago.</p>";
    }
    return html + "</main>";
}

// Loads the page once and hands the same view to both benchmarks, so they measure the same
// document. Sinking the floating reference keeps the view alive without a parent window.
WebKitWebView* view() {
    static WebKitWebView* shared = [] {
        auto* made = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
        bool finished = false;
        g_signal_connect(made, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, bool* done) {
                             // The signal fires at several stages of a load, and only the last one
                             // means the whole page is there.
                             if (event == WEBKIT_LOAD_FINISHED) *done = true;
                         }),
                         &finished);
        webkit_web_view_load_html(made, page().c_str(), "http://localhost/");
        while (!finished) g_main_context_iteration(nullptr, TRUE);
        return made;
    }();
    return shared;
}

// Runs one call and waits for its answer; the time is the round trip.
template <class Call>
void measure(benchmark::State& state, Call call) {
    // Fetched ahead of the loop, so the first caller's page load isn't timed.
    WebKitWebView* shown = view();
    for (auto _ : state) {
        bool done = false;
        bool failed = false;
        auto start = std::chrono::steady_clock::now();
        // The callback writes to locals by reference, so the loop below must wait for it even when
        // the call fails.
        call(shown, [&](std::optional<vesk::Json>, std::optional<std::string> error) {
            failed = error.has_value();
            done = true;
        });
        while (!done) g_main_context_iteration(nullptr, TRUE);
        if (failed) return state.SkipWithError("the page call failed");
        // Takes seconds, so a round trip of 12.5 ms is passed as 0.0125. UseManualTime needs this
        // call in each completed round.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_MemoryScan(benchmark::State& state) {
    measure(state, [](WebKitWebView* shown, auto done) {
        // Returns only the number of blocks, so the cost of sending their contents back stays out
        // of the time.
        vesk::web::memory_kit::run(shown, "const scan = memory.scan('', ''); return scan.blocks.length;",
                                   vesk::Json::object(), done);
    });
}

void BM_InnerText(benchmark::State& state) {
    measure(state, [](WebKitWebView* shown, auto done) {
        vesk::web::page_kit::run(shown, "return document.body.innerText.length;", vesk::Json::object(), done);
    });
}

// Manual time, because the script runs in WebKit's web process, outside this process's CPU time.
BENCHMARK(BM_MemoryScan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InnerText)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    vesk::main_loop::markMainThread();
    vesk::library_paths::markTestRun();
    // Has to come before the benchmarks run, since the first of them creates the web view.
    gtk_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
