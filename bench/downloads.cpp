// One 1 GiB download from a local server through a real web view into the downloads folder,
// beside `curl -o` of the same address. Reports MB/s of each.
// Needs a display: xvfb-run -a build/bench/bench_downloads

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "support/stream_server.h"
#include "web/downloads/engine_download.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSize = 1ull << 30;

struct Fixture {
    vesk::testing::StreamServer server;
    fs::path folder = vesk::library_paths::testSupport() / "bench-downloads";
    Fixture() {
        // Clears what an interrupted earlier run may have left, so the sizes checked later belong
        // to files of this run.
        fs::remove_all(folder);
        fs::create_directories(folder);
        server.route("/big.bin", vesk::testing::StreamResponse{
                                     .headers = {{"Content-Type", "application/octet-stream"},
                                                 {"Content-Disposition", "attachment; filename=\"big.bin\""}},
                                     .length = kSize});
    }
    ~Fixture() { fs::remove_all(folder); }
};

// Built at the first call from a benchmark, which comes after main has marked the test run. The
// server and folder are then shared until the program exits.
Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void report(benchmark::State& state, double seconds) {
    // Gives the library the measured duration, which it uses because the benchmarks are registered
    // with UseManualTime. Checks and deletions done after the clock was read therefore cost
    // nothing in the result.
    state.SetIterationTime(seconds);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(kSize) / 1e6 / seconds, benchmark::Counter::kAvgIterations);
}

void BM_Curl(benchmark::State& state) {
    auto& shared = fixture();
    std::string target = (shared.folder / "curl.bin").string();
    std::string url = shared.server.url("/big.bin");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const char* argv[] = {"curl", "-s", "-o", target.c_str(), url.c_str(), nullptr};
        int status = 0;
        // g_spawn_sync blocks this thread until curl exits and does not run the main loop
        // meanwhile, so the server has to answer without it. The file's size is looked at only if
        // the spawn worked, and it must match the full gigabyte.
        if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                          nullptr, &status, nullptr) ||
            fs::file_size(target) != kSize) {
            state.SkipWithError("curl failed");
            return;
        }
        report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        fs::remove(target);
    }
}

void BM_WebViewDownload(benchmark::State& state) {
    auto& shared = fixture();
    vesk::Preferences preferences(shared.folder / "preferences.json");
    auto downloads = vesk::DownloadsModel::make(shared.folder / "Downloads", preferences, std::nullopt);
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    // A new widget has a floating reference. As this view is never put in a window, ref_sink turns
    // that into an owned one, which the unref at the end releases. The session is passed at
    // construction because it cannot be changed later.
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)));
    // The signal handler is a plain function pointer and can capture nothing, so it gets the model
    // and the place for the resulting item through this struct. It lives on the stack and must
    // stay in place while downloads can start.
    struct Adopted {
        vesk::DownloadsModel* downloads;
        vesk::DownloadItemPointer item;
    } adopted{downloads.get(), nullptr};
    auto& item = adopted.item;
    g_signal_connect(session, "download-started", G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, Adopted* into) {
                         into->item = vesk::web::adoptDownload(*into->downloads, download, std::nullopt, std::nullopt, false);
                     }),
                     &adopted);
    for (auto _ : state) {
        // Without the reset, the finished item of the previous iteration would meet the wait
        // condition below at once.
        item.reset();
        auto start = std::chrono::steady_clock::now();
        // The call returns a reference of its own, dropped here because this function follows the
        // download through `item`, which the download-started handler fills.
        g_object_unref(webkit_web_view_download_uri(view, shared.server.url("/big.bin").c_str()));
        // `item` is null until the handler has run, hence the test for it before isActive.
        bool done = vesk::main_loop::runUntil([&] { return item && !item->isActive(); }, 600000);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A download can stop being active without having succeeded, so the state must be Finished
        // and the size complete. The order matters: the destination is dereferenced only once the
        // state is known to be Finished.
        if (!done || !std::holds_alternative<vesk::DownloadItem::Finished>(item->state.get()) ||
            fs::file_size(*item->destination.get()) != kSize) {
            state.SkipWithError("the download did not finish");
            // Leaves the loop and not the function, so the view and session are still released
            // below.
            break;
        }
        report(state, seconds);
        // Deleting the file lets the next download find the folder as the first one did, with the
        // name big.bin free.
        fs::remove(*item->destination.get());
    }
    g_object_unref(view);
    g_object_unref(session);
}

// The engine alone, writing straight to a file: what the downloads list adds is the rest.
void BM_BareEngineDownload(benchmark::State& state) {
    auto& shared = fixture();
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)));
    std::string target = (shared.folder / "bare.bin").string();
    for (auto _ : state) {
        bool done = false;
        auto start = std::chrono::steady_clock::now();
        WebKitDownload* download = webkit_web_view_download_uri(view, shared.server.url("/big.bin").c_str());
        // The destination is set and the handler connected before the main loop turns again, so
        // the download cannot finish unnoticed. `done` belongs to this iteration, and its address
        // is what the handler writes through.
        webkit_download_set_destination(download, target.c_str());
        g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, bool* finished) { *finished = true; }), &done);
        vesk::main_loop::runUntil([&] { return done; }, 600000);
        report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Releases the reference returned by webkit_web_view_download_uri, held until now because
        // the download was still being configured and awaited.
        g_object_unref(download);
        fs::remove(target);
    }
    g_object_unref(view);
    g_object_unref(session);
}

BENCHMARK(BM_BareEngineDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Curl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WebViewDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // BENCHMARK_MAIN has no place for these calls, so main is written out. They must come before
    // any benchmark runs: the fixture asks for the test folder, and a web view needs GTK
    // initialized.
    vesk::main_loop::markMainThread();
    vesk::library_paths::markTestRun();
    gtk_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
