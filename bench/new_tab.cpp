// Ctrl+T over one of 46 loaded tabs: the median time from the key event to the first frame painted
// with the new tab's start page, in a Vesk window beside a `Gtk::Stack` of 46 web views whose
// Ctrl+T adds a blank web view and shows it. Both run in this process on a display of their own;
// keys come from xdotool.

#include <benchmark/benchmark.h>

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>

#include "support/browser_runs.h"
#include "support/in_process_browser.h"
#include "support/key_frame_clock.h"
#include "support/stack_window.h"

namespace {

using namespace vesk::bench;

constexpr int kTabs = 46;
constexpr int kOpens = 15;

void NewTab(benchmark::State& state) {
    Harness harness("new-tab");
    std::vector<std::string> addresses, stackAddresses;
    for (int page = 0; page < kTabs; ++page) {
        addresses.push_back(harness.server().url(0, page));
        stackAddresses.push_back(harness.server().url(1, page));
    }

    InProcessBrowser browser(harness, "app.vesk.NewTabBench", addresses);
    auto& model = browser.model();
    // The baseline: Ctrl+T shows a new blank web view; going back to a page removes it.
    WebKitWebView* opened = nullptr;
    StackWindow baseline(stackAddresses, GDK_KEY_t, [&] {
        opened = baseline.add("about:blank");
        baseline.show(opened);
    });
    auto closeOpened = [&](int page) {
        baseline.show(baseline.views[page]);
        if (opened) baseline.stack.remove(*Glib::wrap(GTK_WIDGET(opened)));
        opened = nullptr;
    };
    auto allLoaded = [&](int run) {
        return harness.server().waitForLoads(run, kTabs, std::chrono::seconds(0)).size() == kTabs;
    };
    bool ready = false;
    runUntil(
        [&] {
            ready = allLoaded(0) && allLoaded(1) && baseline.loaded();
            return ready;
        },
        std::chrono::seconds(120));

    KeyFrameClock veskClock(browser.window(), GDK_KEY_t, "ctrl+t");
    KeyFrameClock stackClock(GTK_WIDGET(baseline.window.gobj()), GDK_KEY_t, "ctrl+t");
    const auto pages = model.tabs.get();
    auto settle = [] { runUntil([] { return false; }, std::chrono::seconds(1)); };
    std::vector<double> vesk, stack;
    for (auto _ : state) {
        for (int i = 0; i < kOpens; ++i) {
            const int page = (i * 7) % kTabs;
            model.setSelected(pages[page]->id());
            closeOpened(page);
            settle();
            vesk.push_back(veskClock.measure([&] {
                auto shown = model.active();
                return shown && shown->isEmptyStartTab();
            }));
            stack.push_back(stackClock.measure([&] { return opened != nullptr; }));
            if (auto startTab = model.active(); startTab && startTab->isEmptyStartTab()) model.close(startTab);
        }
    }
    double ours = median(vesk), bare = median(stack);
    std::fprintf(stderr, "new tab: vesk %.1f ms, stack %.1f ms (%s)\n", ours, bare,
                 ready ? "all loaded" : "not all loaded");
    state.counters["vesk_ms"] = ours;
    state.counters["stack_ms"] = bare;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    state.counters["all_loaded"] = ready ? 1 : 0;
}
BENCHMARK(NewTab)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
