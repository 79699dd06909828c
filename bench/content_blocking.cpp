// Ad and tracker filters at work: the same page load in a view with a filter and in a view without
// one, in turns; and loading the compiled filter from the store as a launch does. Anchor: the view
// without a filter. Reports medians in ms and the ratio of the loads.
// Two filters. 30,000 rules made here in EasyList's shape (host blocks, element hiding limited to
// sites other than the page's), on a page of 100 images and scripts from a local server, none of
// them listed. And EasyList itself as Debian ships it with uBlock Origin
// (webext-ublock-origin-firefox), each filter written as a rule in the engine's format and the whole
// prepared as a downloaded list is, so its generic element hiding applies to every page: on the
// same page, and on an article of about 50 KB of text with three images. Where the package is
// missing those rows are skipped and say so. Tests and benchmarks never reach the internet.
// Needs a display: xvfb-run build/bench/bench_content_blocking
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include "core/base/json.h"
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

// EasyList as Debian's uBlock Origin packages ship it.
const std::filesystem::path kEasyList =
    "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/uBlock0@raymondhill.net/assets/"
    "thirdparties/easylist/easylist.txt";

// An address pattern of a filter as the engine's regular expression; nothing for what the engine's
// expressions cannot say (regular expression filters, text beyond ASCII).
std::optional<std::string> urlFilter(std::string_view pattern) {
    if (pattern.empty() || (pattern.size() > 1 && pattern.front() == '/' && pattern.back() == '/')) return std::nullopt;
    std::string out;
    if (pattern.starts_with("||")) {
        out = "^[^:]+:(//)?([^/]+\\.)?";
        pattern.remove_prefix(2);
    } else if (pattern.starts_with("|")) {
        out = "^";
        pattern.remove_prefix(1);
    }
    bool anchoredEnd = pattern.ends_with("|");
    if (anchoredEnd) pattern.remove_suffix(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        if (c == '*') {
            if (!out.ends_with(".*")) out += ".*";
        } else if (c == '^') {
            out += i + 1 == pattern.size() ? "([^a-zA-Z0-9_.%-].*)?$" : "[^a-zA-Z0-9_.%-]";
        } else if (std::string_view(".+?$(){}[]\\|").find(c) != std::string_view::npos) {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    if (anchoredEnd) out += "$";
    return out.empty() || out == "^" ? ".*" : out;
}

// Domains of a filter ("a.example|~b.example" or "a.example,b.example") into the engine's
// if-domain or unless-domain; false for a mix, which one rule cannot say.
bool addDomains(Json& trigger, std::string_view list, char separator) {
    Json included = Json::array(), excluded = Json::array();
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = std::min(list.find(separator, start), list.size());
        std::string_view domain = list.substr(start, end - start);
        if (!domain.empty()) {
            bool negated = domain.front() == '~';
            if (negated) domain.remove_prefix(1);
            (negated ? excluded : included).push_back("*" + std::string(domain));
        }
        start = end + 1;
    }
    if (!included.empty() && !excluded.empty()) return false;
    if (!included.empty()) trigger["if-domain"] = included;
    if (!excluded.empty()) trigger["unless-domain"] = excluded;
    return true;
}

// One blocking or exception filter as a rule; nothing for options the engine has no words for.
std::optional<Json> networkRule(std::string_view line) {
    bool exception = line.starts_with("@@");
    if (exception) line.remove_prefix(2);
    Json trigger = Json::object();
    Json types = Json::array();
    if (auto dollar = line.rfind('$'); dollar != std::string_view::npos) {
        std::string_view options = line.substr(dollar + 1);
        line = line.substr(0, dollar);
        std::size_t start = 0;
        while (start <= options.size()) {
            std::size_t end = std::min(options.find(',', start), options.size());
            std::string_view option = options.substr(start, end - start);
            start = end + 1;
            static const std::pair<std::string_view, std::string_view> kTypes[] = {{"script", "script"},
                                                                                   {"image", "image"},
                                                                                   {"stylesheet", "style-sheet"},
                                                                                   {"subdocument", "document"},
                                                                                   {"xmlhttprequest", "raw"},
                                                                                   {"media", "media"},
                                                                                   {"font", "font"},
                                                                                   {"popup", "popup"},
                                                                                   {"websocket", "raw"},
                                                                                   {"ping", "raw"},
                                                                                   {"other", "raw"}};
            auto type = std::find_if(std::begin(kTypes), std::end(kTypes),
                                     [&](const auto& each) { return each.first == option; });
            if (type != std::end(kTypes)) {
                types.push_back(type->second);
            } else if (option == "third-party" || option == "3p") {
                trigger["load-type"] = Json::array({"third-party"});
            } else if (option == "~third-party" || option == "1p") {
                trigger["load-type"] = Json::array({"first-party"});
            } else if (option.starts_with("domain=")) {
                if (!addDomains(trigger, option.substr(7), '|')) return std::nullopt;
            } else if (option != "match-case") {
                return std::nullopt;
            }
        }
    }
    auto filter = urlFilter(line);
    if (!filter) return std::nullopt;
    trigger["url-filter"] = *filter;
    if (!types.empty()) trigger["resource-type"] = types;
    return Json{{"trigger", trigger}, {"action", {{"type", exception ? "ignore-previous-rules" : "block"}}}};
}

// An element hiding filter ("##.ad", "a.example,b.example##.ad") as a rule; exceptions and the
// extended syntaxes ("#@#", "#?#", "#$#") have no rule of their own.
std::optional<Json> hidingRule(std::string_view line, std::size_t marker) {
    std::string_view selector = line.substr(marker + 2);
    if (selector.empty()) return std::nullopt;
    Json trigger{{"url-filter", ".*"}};
    if (!addDomains(trigger, line.substr(0, marker), ',')) return std::nullopt;
    return Json{{"trigger", trigger}, {"action", {{"type", "css-display-none"}, {"selector", std::string(selector)}}}};
}

// EasyList's filters as the engine's rules, in their order, each filter a rule.
std::string easyListRules(std::istream& list) {
    Json rules = Json::array();
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '!' || line.front() == '[') continue;
        if (line.find("#@#") != std::string::npos || line.find("#?#") != std::string::npos ||
            line.find("#$#") != std::string::npos)
            continue;
        auto marker = line.find("##");
        auto rule = marker != std::string::npos ? hidingRule(line, marker) : networkRule(line);
        if (rule) rules.push_back(std::move(*rule));
    }
    return json::dump(rules);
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
    // "/page": 100 images and scripts; "/article": text and three images.
    std::string url(const char* page, int serial) const {
        return "http://127.0.0.1:" + std::to_string(port_) + page + "?" + std::to_string(serial);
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
        } else if (std::string_view(path) == "/article") {
            // About 50 KB of text in paragraphs of their own classes, and three images.
            body = "<!doctype html><body><article>";
            for (int i = 0; i < 600; ++i)
                body += "<p class='para p" + std::to_string(i) + "'>Paragraph " + std::to_string(i) +
                        " of the article, a line of words to read.</p>";
            for (int i = 0; i < 3; ++i) body += "<img src='/img" + std::to_string(i) + ".png'>";
            body += "</article></body>";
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

// Compiles `rules` into the store under `identifier`, prepared as downloaded lists are; the engine
// compiles on a thread of its own.
std::shared_ptr<web::ContentFilters> compileFilters(const std::string& identifier, std::string_view rules) {
    auto made = std::make_shared<web::ContentFilters>(storeFolder());
    bool done = false;
    auto prepared = filter_lists::prepare(rules);
    if (prepared.refusal) std::fprintf(stderr, "%s: %s\n", identifier.c_str(), prepared.refusal->c_str());
    made->compile(identifier, std::make_shared<const std::string>(std::move(prepared.rules)), [&](auto error) {
        if (error) std::fprintf(stderr, "%s: compile failed: %s\n", identifier.c_str(), error->c_str());
        done = true;
    });
    main_loop::runUntil([&] { return done; }, 300000);
    return made;
}

std::shared_ptr<web::ContentFilters> compiledFilters() {
    static auto filters = compileFilters("list-bench", easyListShapedRules());
    return filters;
}

// The same page loaded in turns in a view with `filters` and in one without.
void comparePageLoads(benchmark::State& state, web::ContentFilters& filters, const char* page) {
    PageServer server;
    WebKitUserContentManager* filtered = webkit_user_content_manager_new();
    filters.attach(filtered);
    WebKitUserContentManager* plain = webkit_user_content_manager_new();
    View with(filtered), without(plain);
    GtkWindow* window = showSideBySide(with, without);
    int serial = 0;
    with.load(server.url(page, serial++));
    without.load(server.url(page, serial++));
    std::vector<double> withTimes, withoutTimes;
    for (auto _ : state) {
        for (int i = 0; i < kLoadsEach; ++i) {
            // Each pair starts with the other view, so a busy machine weighs on both alike.
            bool filteredFirst = i % 2 == 0;
            View& first = filteredFirst ? with : without;
            View& second = filteredFirst ? without : with;
            (filteredFirst ? withTimes : withoutTimes).push_back(first.load(server.url(page, serial++)));
            (filteredFirst ? withoutTimes : withTimes).push_back(second.load(server.url(page, serial++)));
        }
    }
    gtk_window_destroy(window);
    double ours = median(withTimes), anchor = median(withoutTimes);
    state.counters["filtered_ms"] = ours;
    state.counters["plain_ms"] = anchor;
    state.counters["ratio"] = anchor > 0 ? ours / anchor : 0;
}

void PageLoadWithFilter(benchmark::State& state) { comparePageLoads(state, *compiledFilters(), "/page"); }
BENCHMARK(PageLoadWithFilter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// EasyList compiled once; nothing, with the reason in `missing`, where the package is not installed.
std::shared_ptr<web::ContentFilters> easyListFilters(std::string& missing) {
    static std::shared_ptr<web::ContentFilters> filters;
    if (filters) return filters;
    std::ifstream list(kEasyList);
    if (!list) {
        missing = "no EasyList at " + kEasyList.string() + ": apt-get install webext-ublock-origin-firefox";
        return nullptr;
    }
    filters = compileFilters("list-easylist", easyListRules(list));
    return filters;
}

void PageLoadWithEasyList(benchmark::State& state, const char* page) {
    std::string missing;
    auto filters = easyListFilters(missing);
    if (!filters) {
        state.SkipWithError(missing.c_str());
        return;
    }
    comparePageLoads(state, *filters, page);
}
BENCHMARK_CAPTURE(PageLoadWithEasyList, resources, "/page")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PageLoadWithEasyList, article, "/article")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
