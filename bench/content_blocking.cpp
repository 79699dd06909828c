// Ad and tracker filters at work: the same page load (100 images and scripts from a local server,
// none of them listed) in a view with an EasyList-sized filter and in a view without one, in
// turns; and loading the compiled filter from the store as a launch does. Anchor: the view
// without a filter. Reports medians in ms and the ratio of the loads.
// The filter is made here: 30,000 rules shaped like EasyList's (host blocks and element hiding),
// the size of its content blocker build; tests and benchmarks never reach the internet.
// Needs a display: xvfb-run build/bench/bench_content_blocking

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include "core/base/main_loop.h"
#include "web/contentblocking/content_filters.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;

constexpr int kRules = 30000;
constexpr int kLoadsEach = 31;

std::string easyListShapedRules() {
    std::string rules = "[";
    for (int i = 0; i < kRules; ++i) {
        if (i) rules += ",";
        if (i % 3 == 2) {
            rules += R"({"trigger":{"url-filter":".*","if-domain":["*site)" + std::to_string(i) +
                     R"(.example"]},"action":{"type":"css-display-none","selector":".ad-banner-)" + std::to_string(i) +
                     "\"}}";
        } else {
            rules += R"({"trigger":{"url-filter":"^[^:]+:(//)?([^/]+\\.)?adhost)" + std::to_string(i) +
                     R"(\\.example[/:]","load-type":["third-party"]},"action":{"type":"block"}})";
        }
    }
    return rules + "]";
}

// A page server on its own thread: "/page" asks for 100 resources of its own, none cached.
class PageServer {
public:
    PageServer() {
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] { serve(ready); });
        ready.get_future().wait();
    }
    ~PageServer() {
        g_main_context_invoke(
            context_,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
    }
    std::string url(int serial) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/page?" + std::to_string(serial);
    }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
        std::string body;
        std::string type = "text/html";
        if (std::string_view(path) == "/page") {
            body = "<!doctype html><body>";
            for (int i = 0; i < 300; ++i)
                body += "<div class='row r" + std::to_string(i) + "'>item " + std::to_string(i) + "</div>";
            for (int i = 0; i < 80; ++i) body += "<img src='/img" + std::to_string(i) + ".png'>";
            for (int i = 0; i < 20; ++i) body += "<script src='/s" + std::to_string(i) + ".js'></script>";
            body += "</body>";
        } else {
            type = std::string_view(path).ends_with(".js") ? "text/javascript" : "image/png";
            body = type == "text/javascript" ? "var x = 1;" : "x";
        }
        soup_server_message_set_status(message, 200, nullptr);
        soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control", "no-store");
        soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
    }
    void serve(std::promise<void>& ready) {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        SoupServer* server = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server, nullptr, handle, nullptr, nullptr);
        soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
        GSList* uris = soup_server_get_uris(server);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        ready.set_value();
        g_main_loop_run(loop_);
        g_object_unref(server);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    int port_ = 0;
};

struct View {
    WebKitWebView* view;
    explicit View(WebKitUserContentManager* manager) {
        view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
        gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
    }
    // Milliseconds from asking for the page to its load event.
    double load(const std::string& url) {
        bool finished = false;
        gulong handler = g_signal_connect(view, "load-changed",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                              if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                          }),
                                          &finished);
        auto start = Clock::now();
        webkit_web_view_load_uri(view, url.c_str());
        main_loop::runUntil([&] { return finished; }, 60000);
        g_signal_handler_disconnect(view, handler);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

// Both views side by side in one shown window, so neither is covered.
GtkWindow* showSideBySide(View& left, View& right) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1600, 900);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
    gtk_box_append(GTK_BOX(row), GTK_WIDGET(left.view));
    gtk_box_append(GTK_BOX(row), GTK_WIDGET(right.view));
    gtk_window_set_child(window, row);
    gtk_window_present(window);
    return window;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::filesystem::path storeFolder() {
    static auto folder = std::filesystem::temp_directory_path() / ("vesk-bench-filters-" + std::to_string(::getpid()));
    return folder;
}

// Compiles the filter once into the store, prepared as downloaded lists are; the engine compiles
// on a thread of its own.
std::shared_ptr<web::ContentFilters> compiledFilters() {
    static auto filters = [] {
        auto made = std::make_shared<web::ContentFilters>(storeFolder());
        bool done = false;
        auto rules = filter_lists::prepare(easyListShapedRules()).rules;
        made->compile("list-bench", std::make_shared<const std::string>(std::move(rules)), [&](auto error) {
            if (error) std::fprintf(stderr, "compile failed: %s\n", error->c_str());
            done = true;
        });
        main_loop::runUntil([&] { return done; }, 300000);
        return made;
    }();
    return filters;
}

void PageLoadWithFilter(benchmark::State& state) {
    PageServer server;
    auto filters = compiledFilters();
    WebKitUserContentManager* filtered = webkit_user_content_manager_new();
    filters->attach(filtered);
    WebKitUserContentManager* plain = webkit_user_content_manager_new();
    View with(filtered), without(plain);
    GtkWindow* window = showSideBySide(with, without);
    int serial = 0;
    with.load(server.url(serial++));
    without.load(server.url(serial++));
    std::vector<double> withTimes, withoutTimes;
    for (auto _ : state) {
        for (int i = 0; i < kLoadsEach; ++i) {
            // Each pair starts with the other view, so a busy machine weighs on both alike.
            bool filteredFirst = i % 2 == 0;
            View& first = filteredFirst ? with : without;
            View& second = filteredFirst ? without : with;
            (filteredFirst ? withTimes : withoutTimes).push_back(first.load(server.url(serial++)));
            (filteredFirst ? withoutTimes : withTimes).push_back(second.load(server.url(serial++)));
        }
    }
    gtk_window_destroy(window);
    double ours = median(withTimes), anchor = median(withoutTimes);
    state.counters["filtered_ms"] = ours;
    state.counters["plain_ms"] = anchor;
    state.counters["ratio"] = anchor > 0 ? ours / anchor : 0;
}
BENCHMARK(PageLoadWithFilter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadCompiledFilter(benchmark::State& state) {
    compiledFilters();
    std::vector<double> times;
    for (auto _ : state) {
        web::ContentFilters launch(storeFolder());
        auto start = Clock::now();
        launch.load({"list-bench"});
        main_loop::runUntil([&] { return !launch.identifiers().empty(); }, 10000);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["median_ms"] = median(times);
}
BENCHMARK(LoadCompiledFilter)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    gtk_init();
    main_loop::markMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(storeFolder(), ignored);
    return 0;
}
