// Round trip of one "tabs" tool call: client → tool server → private socket → browser (main loop)
// and back, beside the same line echoed by `cat` (the pipes and the main loop's wake-up alone).
// Reports the median and the 99th percentile in microseconds.
// Needs no display: run build/bench/bench_browser_tools (under xvfb-run only if GTK asks for one).

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "web/agentbrowser/background_browser.h"

namespace {

using vesk::web::BackgroundBrowser;

// The tool server as the agent's tool runs it: a child with pipes on standard input and output.
struct ToolServer {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string buffer;

    explicit ToolServer(std::vector<const char*> command) {
        command.push_back(nullptr);
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) std::abort();
        pid = ::fork();
        if (pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::execvp(command[0], const_cast<char* const*>(command.data()));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        in = input[1];
        out = output[0];
        ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
    }
    ~ToolServer() {
        ::close(in);
        ::close(out);
        ::waitpid(pid, nullptr, 0);
    }

    // Writes one line and runs the main loop until the reply line is back.
    std::string roundTrip(const std::string& line) {
        if (::write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
        bool ready = false;
        guint watch = g_unix_fd_add(out, G_IO_IN, [](gint, GIOCondition, gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        }, &ready);
        std::size_t end;
        while (true) {
            char piece[65536];
            ssize_t got;
            while ((got = ::read(out, piece, sizeof piece)) > 0) buffer.append(piece, static_cast<std::size_t>(got));
            if ((end = buffer.find('\n')) != std::string::npos) break;
            if (got == 0) std::abort();
            ready = false;
            while (!ready) g_main_context_iteration(nullptr, TRUE);
            watch = g_unix_fd_add(out, G_IO_IN, [](gint, GIOCondition, gpointer data) -> gboolean {
                *static_cast<bool*>(data) = true;
                return G_SOURCE_REMOVE;
            }, &ready);
        }
        g_source_remove(watch);
        std::string reply = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        return reply;
    }
};

void reportRoundTrips(benchmark::State& state, ToolServer& tool, const std::string& call) {
    std::vector<double> micros;
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tool.roundTrip(call));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

const std::string kTabsCall =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tabs","arguments":{}}})"
    "\n";

void BM_TabsRoundTrip(benchmark::State& state) {
    auto browser = std::make_shared<BackgroundBrowser>();
    auto connection = browser->connection("Bench", std::nullopt, std::nullopt, false, std::string(VESK_TOOL_SERVER));
    browser->setRootProcess(::getpid(), connection.id);
    {
        std::string capabilities = browser->capabilities().at(connection.id).file.string();
        ToolServer tool({VESK_TOOL_SERVER, "--connection", capabilities.c_str()});
        tool.roundTrip(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})" "\n");
        if (tool.roundTrip(kTabsCall).find(R"(\"tabs\":[])") == std::string::npos) {
            state.SkipWithError("the tabs call did not succeed");
            browser->shutdown();
            return;
        }
        reportRoundTrips(state, tool, kTabsCall);
    }
    browser->shutdown();
}
BENCHMARK(BM_TabsRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// The anchor: the same line through a child that echoes it.
void BM_CatRoundTrip(benchmark::State& state) {
    ToolServer tool({"cat"});
    reportRoundTrips(state, tool, kTabsCall);
}
BENCHMARK(BM_CatRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    vesk::main_loop::markMainThread();
    // Keeps the socket folder out of the user's own folders.
    vesk::library_paths::markTestRun();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(vesk::library_paths::testSupport(), ignored);
    return 0;
}
